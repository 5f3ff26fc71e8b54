// The run lock on Linux: flock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "store/run_lock.h"

namespace tirabel::store {

// The lock file is never written: it only carries the lock. It is kept out of every program
// this one starts (O_CLOEXEC): a document viewer inheriting it would hold the folder after we
// end. A symbolic link in its place is not followed.
std::intptr_t RunLock::open_lock_file(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // A folder we may not write to can still hold the file from an earlier run: a lock does
    // not need write access.
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd < 0 ? -1 : fd;
}

RunLock::Try RunLock::try_lock(std::intptr_t handle) {
    if (::flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) == 0) return Try::locked;
    return errno == EWOULDBLOCK || errno == EINTR ? Try::busy : Try::failed;
}

// Closing the only descriptor drops the lock.
void RunLock::close_lock_file(std::intptr_t handle) { ::close(static_cast<int>(handle)); }

}  // namespace tirabel::store
