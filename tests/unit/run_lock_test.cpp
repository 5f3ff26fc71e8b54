// The run lock as every system gives it: one holder per folder, the wait, the lock let go.
#include "store/run_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace tirabel::store {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Result = RunLock::Result;
using testing::TempDir;

TEST(RunLock, SecondProgramInTheFolderIsRefusedAfterItsWait) {
    TempDir dir;
    RunLock first, second;
    ASSERT_EQ(first.acquire(dir.path(), 0ms), Result::held);

    const auto t0 = Clock::now();
    EXPECT_EQ(second.acquire(dir.path(), 300ms), Result::busy);
    EXPECT_GE(Clock::now() - t0, 300ms) << "gave up before its wait was over";

    TempDir other;
    EXPECT_EQ(second.acquire(other.path(), 0ms), Result::held) << "another folder is free";

    first.release();
    RunLock third;
    EXPECT_EQ(third.acquire(dir.path(), 0ms), Result::held);
}

TEST(RunLock, LockLetGoDuringTheWaitIsTaken) {
    // A restart: the new program starts while the old one is still ending.
    TempDir dir;
    RunLock old_program, new_program;
    ASSERT_EQ(old_program.acquire(dir.path(), 0ms), Result::held);
    std::thread ending([&] {
        std::this_thread::sleep_for(200ms);
        old_program.release();
    });
    const auto t0 = Clock::now();
    EXPECT_EQ(new_program.acquire(dir.path(), 3000ms), Result::held);
    EXPECT_LT(Clock::now() - t0, 2000ms);
    ending.join();
}

}  // namespace
}  // namespace tirabel::store
