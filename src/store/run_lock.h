#pragma once
// One program per run folder. Two copies started in the same folder would draw from separate
// pools (a person could win twice) and overwrite each other's results file. The program holds
// an exclusive lock on a small file in the folder for its whole run (flock on Linux, LockFileEx
// on Windows); the system drops it when the process ends, however it ends, so a crash never
// leaves a stale lock.
#include <chrono>
#include <cstdint>
#include <filesystem>

namespace tirabel::store {

inline constexpr const char* kRunLockFileName = ".tirabel.lock";

class RunLock {
public:
    enum class Result {
        held,         // this program has the folder
        busy,         // another program kept the folder for the whole wait
        unavailable,  // no lock file can be opened or locked here (a read-only folder): go on
    };

    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the lock of `folder`, waiting up to `wait` for a program that is about to end (a
    // restart starts the new program before the old one has gone).
    Result acquire(const std::filesystem::path& folder, std::chrono::milliseconds wait);
    // Lets the folder go (the end of the process does the same).
    void release();

private:
    // The system's side (run_lock_posix.cpp, run_lock_windows.cpp).
    enum class Try { locked, busy, failed };
    static std::intptr_t open_lock_file(const std::filesystem::path& file);  // -1 when it cannot
    static Try try_lock(std::intptr_t handle);
    static void close_lock_file(std::intptr_t handle);  // drops the lock with it

    std::intptr_t handle_ = -1;  // the lock file's descriptor (Linux) or HANDLE (Windows); -1 for none
};

}  // namespace tirabel::store
