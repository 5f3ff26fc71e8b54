/*
 * Makes permission tests bind when the test program runs as root. It reruns the current gtest test
 * as nobody: a private /tmp folder gets a copy of the running program and is handed to nobody. A
 * forked child drops groups, group and user, points TMPDIR and HOME at the folder and execs the
 * copy with a filter naming only this test. Its output goes to a file in that folder. The parent
 * waits, reads the output, removes the folder and records a failure unless the child passed.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "unprivileged.h"

namespace tirabel::testing {

namespace {

// nobody and nogroup on Debian.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

}  // namespace

bool run_unprivileged_when_root(bool also_as_root) {
    // Not root: permission bits already bind, so the caller runs the body itself.
    if (::geteuid() != 0) return true;

    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite RunLock with test Foo gives --gtest_filter=RunLock.Foo, so the child runs only the
    // test that called this.
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();

    // A folder of nobody's own holds a copy of this test program (the build tree may lie where
    // nobody cannot reach) and is the child's temporary folder.
    std::string pattern = "/tmp/tirabel-nobody-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return false;
    }
    const std::filesystem::path home = pattern;
    const std::filesystem::path program = home / "tests";
    const std::filesystem::path output = home / "output.txt";
    std::error_code ec;
    // /proc/self/exe is the running test binary, copied while still root.
    std::filesystem::copy_file("/proc/self/exe", program, ec);
    const bool prepared =
        !ec && ::chmod(program.c_str(), 0755) == 0 && ::chown(home.c_str(), kNobody, kNoGroup) == 0;
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (!prepared || out < 0) {
        ADD_FAILURE() << "cannot prepare " << home << ": " << (ec ? ec.message() : std::strerror(errno));
        if (out >= 0) ::close(out);
        std::filesystem::remove_all(home, ec);
        return false;
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        // setgroups and setgid must come before setuid, because once root is dropped the process
        // can no longer change them. A leftover euid of 0 exits 97 rather than running the test as
        // root. A failed exec exits 98. Both statuses fail the parent's check.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0 ||
            ::geteuid() == 0) {
            ::_exit(97);
        }
        ::setenv("TMPDIR", home.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(98);
    }
    ::close(out);
    int status = -1;
    if (pid > 0) {
        // waitpid is retried when a signal interrupts it.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    const std::string report = read_bytes(output);
    std::filesystem::remove_all(home, ec);

    // The run must have passed exactly this test, not skipped it or matched nothing.
    const bool passed = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                        report.find("[  PASSED  ] 1 test.") != std::string::npos &&
                        report.find("[  SKIPPED ]") == std::string::npos;
    EXPECT_TRUE(passed) << "run as nobody (" << filter << "), exit status " << status << ":\n" << report;
    // The child's result is already recorded through EXPECT_TRUE; the return value only says
    // whether root runs the body as well.
    return also_as_root;
}

}  // namespace tirabel::testing
