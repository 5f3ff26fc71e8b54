// The run lock on Windows: LockFileEx on the lock file.
#include <windows.h>

#include "store/run_lock.h"
#include "text/long_path.h"

namespace tirabel::store {

// The lock file is never written: it only carries the lock. Others may open it (a backup
// program, an explorer window) without taking the folder from us; the lock is on its bytes.
// The handle is not inherited by programs this one starts, which would hold the folder after
// we end.
std::intptr_t RunLock::open_lock_file(const std::filesystem::path& file) {
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const std::filesystem::path name = text::long_path(file);
    HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    // A folder we may not write to can still hold the file from an earlier run: a lock does
    // not need write access.
    if (h == INVALID_HANDLE_VALUE)
        h = ::CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(h);
}

RunLock::Try RunLock::try_lock(std::intptr_t handle) {
    OVERLAPPED at{};
    if (::LockFileEx(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     1, 0, &at))
        return Try::locked;
    const DWORD error = ::GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Try::busy : Try::failed;
}

// Closing the only handle drops the lock.
void RunLock::close_lock_file(std::intptr_t handle) { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }

}  // namespace tirabel::store
