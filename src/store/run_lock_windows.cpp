// The run lock on Windows: LockFileEx on the lock file.
#include <windows.h>

#include <algorithm>
#include <thread>

#include "store/run_lock.h"

namespace tirabel::store {

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

// The lock file is never written: it only carries the lock. Others may open it (a backup
// program, an explorer window) without taking the folder from us; the lock is on its bytes.
// The handle is not inherited by programs this one starts, which would hold the folder after
// we end.
HANDLE open_lock_file(const std::filesystem::path& file) {
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    // A folder we may not write to can still hold the file from an earlier run: a lock does
    // not need write access.
    if (h == INVALID_HANDLE_VALUE)
        h = ::CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h;
}

}  // namespace

RunLock::~RunLock() { release(); }

RunLock::Result RunLock::acquire(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
    release();
    const HANDLE h = open_lock_file(folder / kRunLockFileName);
    if (h == INVALID_HANDLE_VALUE) return Result::unavailable;
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        OVERLAPPED at{};
        if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            handle_ = reinterpret_cast<std::intptr_t>(h);
            return Result::held;
        }
        if (::GetLastError() != ERROR_LOCK_VIOLATION && ::GetLastError() != ERROR_IO_PENDING) {
            ::CloseHandle(h);
            return Result::unavailable;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollInterval, end - now));
    }
    ::CloseHandle(h);
    return Result::busy;
}

void RunLock::release() {
    if (handle_ == -1) return;
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));  // closing the only handle drops the lock
    handle_ = -1;
}

}  // namespace tirabel::store
