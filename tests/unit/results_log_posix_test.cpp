// The results file where only POSIX systems can make it fail: a file size limit standing for a
// full disk, folders without write permission, a write killed half way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "disk_room.h"
#include "results_log_fixture.h"
#include "store/file_io.h"
#include "support/temp_dir.h"
#include "text/codec.h"
#include "unprivileged.h"

namespace tirabel::draw {
namespace {

namespace fs = std::filesystem;
using testing::DiskRoom;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::names_in;
using testing::read_bytes;
using testing::write_bytes;
using text::gbk;

struct Obstacle {
    const char* what;
    std::function<void(const fs::path& run, const fs::path& file)> place;
    std::function<void(const fs::path& run, const fs::path& file)> clear;
    bool needs_permissions;  // root writes through permission bits: run as nobody
    WriteFault fault;        // the cause the operator is told
};
void PrintTo(const Obstacle& c, std::ostream* os) { *os << c.what; }

class FailedWriteTest : public ResultsLogTest, public ::testing::WithParamInterface<Obstacle> {};

TEST_P(FailedWriteTest, FailureIsSilentAndALaterWriteCatchesUp) {
    const Obstacle& o = GetParam();
    if (o.needs_permissions) TIRABEL_RUN_UNPRIVILEGED();

    ResultsLog log = make_log();
    log.append_winner("A1", "L");
    log.write_results_file();

    o.place(run_, file_);
    log.append_winner("B2", "L");
    EXPECT_NO_THROW(log.write_results_file());
    log.append_forfeit();
    EXPECT_NO_THROW(log.write_results_file());
    EXPECT_FALSE(log.file_complete());
    EXPECT_EQ(log.fault(), o.fault);
    EXPECT_STREQ(not_written_message(log.fault()), not_written_message(o.fault));
    EXPECT_EQ(log.lines_behind(), 2u);
    EXPECT_TRUE(log.take_failure_notice());
    EXPECT_FALSE(log.take_failure_notice()) << "told once per stretch of failures";
    o.clear(run_, file_);

    log.append_winner("C3", "L");
    log.write_results_file();
    EXPECT_TRUE(log.file_complete());
    EXPECT_EQ(log.fault(), WriteFault::none);
    EXPECT_EQ(log.lines_behind(), 0u);
    EXPECT_FALSE(log.take_failure_notice());
    EXPECT_EQ(read_bytes(file_), "A1  ------  L\r\nB2  ------  L\r\n" + std::string(24, ' ') +
                                     gbk("(上一个中奖人放弃)") + "\r\n" + "C3  ------  L\r\n");
    EXPECT_THAT(names_in(run_), ElementsAre(kResultsFileName));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWriteTest,
    ::testing::Values(
        Obstacle{"folder_gone", [](const fs::path& run, const fs::path&) { fs::remove_all(run); },
                 [](const fs::path& run, const fs::path&) { fs::create_directory(run); }, false,
                 WriteFault::other},
        Obstacle{"folder_at_the_file_name",
                 [](const fs::path&, const fs::path& file) {
                     fs::remove(file);
                     fs::create_directory(file);
                 },
                 [](const fs::path&, const fs::path& file) { fs::remove(file); }, false, WriteFault::other},
        Obstacle{"read_only_folder_and_file",
                 [](const fs::path& run, const fs::path& file) {
                     fs::permissions(file, fs::perms::owner_read);
                     fs::permissions(run, fs::perms::owner_read | fs::perms::owner_exec);
                 },
                 [](const fs::path& run, const fs::path& file) {
                     fs::permissions(run, fs::perms::owner_all);
                     fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
                 },
                 true, WriteFault::read_only},
        Obstacle{"read_only_file",
                 [](const fs::path&, const fs::path& file) { fs::permissions(file, fs::perms::owner_read); },
                 [](const fs::path&, const fs::path& file) {
                     fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
                 },
                 true, WriteFault::read_only}),
    [](const auto& info) { return std::string(info.param.what); });

// A note put in before lines the file already holds cannot be appended: the file is written
// whole. While it cannot be, the operator is asked about the note alone, the one line that never
// reached the disk.
TEST_F(ResultsLogTest, ANoteBeforeWrittenLinesWaitsAsOneLineUntilTheFileIsWrittenWhole) {
    ResultsLog log = make_log();
    for (const char* winner : {"A1", "B2", "C3"}) log.append_winner(winner, "L");
    log.write_results_file();
    fs::remove(file_);
    fs::create_directory(file_);

    log.note_forfeit(0);
    log.write_results_file();
    EXPECT_FALSE(log.file_complete());
    EXPECT_EQ(log.lines_behind(), 1u);

    fs::remove(file_);
    log.write_results_file();
    EXPECT_TRUE(log.file_complete());
    EXPECT_EQ(log.lines_behind(), 0u);
    EXPECT_EQ(read_bytes(file_), "A1  ------  L\r\n" + std::string(24, ' ') + gbk("(上一个中奖人放弃)") +
                                     "\r\nB2  ------  L\r\nC3  ------  L\r\n");
}

// Each winner line of these is 18 bytes: "P0001  ------  L\r\n".
std::string line(int n) { return "P000" + std::to_string(n) + "  ------  L\r\n"; }

TEST_F(ResultsLogTest, FullDiskKeepsWholeLinesAndALaterWriteCatchesUp) {
    ResultsLog log = make_log();
    log.append_winner("P0001", "L");
    log.write_results_file();
    ASSERT_EQ(read_bytes(file_), line(1));

    {
        DiskRoom room(18 + 10);  // room for ten bytes of the next line
        for (int n = 2; n <= 4; ++n) {
            log.append_winner("P000" + std::to_string(n), "L");
            log.write_results_file();
            EXPECT_EQ(read_bytes(file_), line(1)) << "winner " << n;
        }
        EXPECT_FALSE(log.file_complete());
        EXPECT_EQ(log.fault(), WriteFault::disk_full);
        EXPECT_STREQ(not_written_message(log.fault()), kResultsDiskFullMessage);
        EXPECT_EQ(log.lines_behind(), 3u);
        EXPECT_TRUE(log.take_failure_notice());
        EXPECT_FALSE(log.take_failure_notice());
    }
    {
        // Some room again, for one and a half of the three lines waiting: the whole one stays.
        DiskRoom room(18 * 2 + 9);
        log.append_winner("P0005", "L");
        log.write_results_file();
        EXPECT_EQ(read_bytes(file_), line(1) + line(2));
        EXPECT_FALSE(log.take_failure_notice()) << "no write was complete in between";
    }

    log.append_forfeit();
    log.write_results_file();
    EXPECT_EQ(read_bytes(file_), log.text());
    EXPECT_TRUE(log.file_complete());
    EXPECT_FALSE(log.take_failure_notice());

    // Once the file was complete again, the next failure is told again.
    DiskRoom room(0);
    log.append_winner("P0006", "L");
    log.write_results_file();
    EXPECT_TRUE(log.take_failure_notice());
}

TEST_F(ResultsLogTest, FullDiskBeforeTheFirstWriteLeavesThePreviousRunAlone) {
    write_bytes(file_, "X9  ------  L\r\n");
    ResultsLog log = make_log();
    {
        DiskRoom room(5);
        log.append_winner("P0001", "L");
        log.write_results_file();
        EXPECT_EQ(read_bytes(file_), "X9  ------  L\r\n");
        EXPECT_THAT(names_in(run_), ElementsAre(kResultsFileName, kResultsBackupFolder));
        EXPECT_THAT(names_in(backups_), IsEmpty()) << "a backup cut short is no backup";
        EXPECT_TRUE(log.take_failure_notice());
    }
    log.write_results_file();
    EXPECT_EQ(read_bytes(file_), log.text());
}

TEST_F(ResultsLogTest, WriteKilledHalfWayLeavesOnlyWhatTheNextStartRemoves) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file may grow to 10 bytes: writing beyond kills the process in the middle of its
        // write (the default action of SIGXFSZ).
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 10;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ResultsLog log = make_log();
        log.append_winner(gbk("A001\t张三\t销售部"), gbk("一等奖"));
        log.write_results_file();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write was not killed";
    ASSERT_EQ(names_in(run_).size(), 1u) << "the killed write left no temporary file";
    EXPECT_FALSE(fs::exists(file_));

    store::remove_leftover_temporaries(run_);
    EXPECT_THAT(names_in(run_), IsEmpty());
}

}  // namespace
}  // namespace tirabel::draw
