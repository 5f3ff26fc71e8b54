// The run lock on Linux: flock.
#include "store/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace tirabel::store {

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

// The lock file is never written: it only carries the lock. It is kept out of every program
// this one starts (O_CLOEXEC): a document viewer inheriting it would hold the folder after we
// end. A symbolic link in its place is not followed.
int open_lock_file(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // A folder we may not write to can still hold the file from an earlier run: a lock does
    // not need write access.
    if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd;
}

}  // namespace

RunLock::~RunLock() { release(); }

RunLock::Result RunLock::acquire(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
    release();
    const int fd = open_lock_file(folder / kRunLockFileName);
    if (fd < 0) return Result::unavailable;
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            handle_ = fd;
            return Result::held;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return Result::unavailable;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollInterval, end - now));
    }
    ::close(fd);
    return Result::busy;
}

void RunLock::release() {
    if (handle_ < 0) return;
    ::close(static_cast<int>(handle_));  // closing the only descriptor drops the lock
    handle_ = -1;
}

}  // namespace tirabel::store
