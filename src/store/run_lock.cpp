/*
 * Takes a folder's run lock by opening its lock file and trying the system lock repeatedly until
 * it is held, refused or the wait runs out; the handle is kept only once locked, and release or
 * the destructor closes it.
 */
#include "store/run_lock.h"

#include <algorithm>
#include <thread>

namespace tirabel::store {

namespace {
constexpr std::chrono::milliseconds kPollInterval{50};
}

RunLock::~RunLock() { release(); }

RunLock::Result RunLock::acquire(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
    // Drops any lock held from an earlier call, so its handle is not lost.
    release();
    const std::intptr_t handle = open_lock_file(folder / kRunLockFileName);
    if (handle == -1) return Result::unavailable;
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        switch (try_lock(handle)) {
            case Try::locked:
                handle_ = handle;
                return Result::held;
            case Try::failed:
                close_lock_file(handle);
                return Result::unavailable;
            case Try::busy:
                break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        // The last sleep is cut to what remains: with 30 ms left it sleeps 30, not 50.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollInterval, end - now));
    }
    // On timeout the handle is closed and handle_ stays -1.
    close_lock_file(handle);
    return Result::busy;
}

void RunLock::release() {
    if (handle_ == -1) return;
    close_lock_file(handle_);
    handle_ = -1;
}

}  // namespace tirabel::store
