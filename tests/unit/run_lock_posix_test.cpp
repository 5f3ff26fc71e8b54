// The run lock between processes, and where only POSIX systems can put obstacles: folders
// without write permission, symbolic links.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "store/run_lock.h"
#include "support/temp_dir.h"
#include "unprivileged.h"

extern char** environ;

namespace tirabel::store {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Result = RunLock::Result;
using testing::TempDir;

TEST(RunLock, KilledProgramLeavesNoLockBehind) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        RunLock lock;
        const char held = lock.acquire(dir.path(), 0ms) == Result::held ? 'y' : 'n';
        [[maybe_unused]] auto n = ::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(held, 'y');

    RunLock lock;
    EXPECT_EQ(lock.acquire(dir.path(), 0ms), Result::busy);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(lock.acquire(dir.path(), 0ms), Result::held);
}

TEST(RunLock, ProgramsStartedFromTheRunDoNotInheritIt) {
    // Opening a document starts a viewer that may outlive us; it must not keep the folder.
    TempDir dir;
    RunLock lock;
    ASSERT_EQ(lock.acquire(dir.path(), 0ms), Result::held);
    pid_t viewer = -1;
    char sleep_path[] = "/bin/sleep", seconds[] = "30";
    char* argv[] = {sleep_path, seconds, nullptr};
    ASSERT_EQ(::posix_spawn(&viewer, sleep_path, nullptr, nullptr, argv, environ), 0);
    lock.release();

    RunLock next;
    EXPECT_EQ(next.acquire(dir.path(), 0ms), Result::held);
    ::kill(viewer, SIGKILL);
    ::waitpid(viewer, nullptr, 0);
}

TEST(RunLock, ReadOnlyFolder) {
    TIRABEL_RUN_UNPRIVILEGED();
    TempDir dir;
    const auto read_only = std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec;

    // Without a lock file there is nothing to lock: the program goes on unguarded.
    std::filesystem::permissions(dir.path(), read_only);
    RunLock lock;
    EXPECT_EQ(lock.acquire(dir.path(), 0ms), Result::unavailable);

    // A lock file left by an earlier run still guards the folder.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    testing::write_bytes(dir / kRunLockFileName, "");
    std::filesystem::permissions(dir / kRunLockFileName, std::filesystem::perms::owner_read);
    std::filesystem::permissions(dir.path(), read_only);
    RunLock first, second;
    EXPECT_EQ(first.acquire(dir.path(), 0ms), Result::held);
    EXPECT_EQ(second.acquire(dir.path(), 0ms), Result::busy);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
}

TEST(RunLock, SymbolicLinkInPlaceOfTheLockFileIsNotFollowed) {
    TempDir dir;
    const auto target = dir / "elsewhere";
    std::filesystem::create_symlink(target, dir / kRunLockFileName);
    RunLock lock;
    EXPECT_EQ(lock.acquire(dir.path(), 0ms), Result::unavailable);
    EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace tirabel::store
