#include "draw/results_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "disk_room.h"
#include "store/file_io.h"
#include "temp_dir.h"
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
using testing::TempDir;
using testing::write_bytes;
using text::gbk;

constexpr const char* kStamp = "20240101-120000";

class ResultsLogTest : public ::testing::Test {
protected:
    ResultsLogTest() { fs::create_directory(run_); }

    ResultsLog make_log() const {
        return ResultsLog(file_, [] { return std::string(kStamp); });
    }

    TempDir dir_;
    fs::path run_ = dir_ / "run";
    fs::path file_ = run_ / kResultsFileName;
    fs::path backups_ = run_ / kResultsBackupFolder;
};

TEST_F(ResultsLogTest, LinesAreWrittenByteForByte) {
    ResultsLog log = make_log();
    log.append_winner("A1", gbk("一等奖"));
    log.append_forfeit();
    log.append_winner(gbk("张三"), gbk("特等奖"));
    log.write_results_file();

    const std::string expected = "A1  ------  " + gbk("一等奖") + "\r\n" + std::string(24, ' ') +
                                 gbk("(上一个中奖人放弃)") + "\r\n" + gbk("张三") + "  ------  " +
                                 gbk("特等奖") + "\r\n";
    EXPECT_EQ(log.text(), expected);
    EXPECT_EQ(read_bytes(file_), expected);
    EXPECT_THAT(names_in(run_), ElementsAre(kResultsFileName));  // no temporary file left behind
}

TEST_F(ResultsLogTest, LaterWritesAppendToTheFileTheFirstWriteMade) {
    ResultsLog log = make_log();
    log.append_winner("P1", "L");
    log.write_results_file();
    struct stat first {};
    ASSERT_EQ(::stat(file_.c_str(), &first), 0);

    for (int i = 2; i <= 50; ++i) {
        log.append_winner("P" + std::to_string(i), "L");
        if (i % 7 == 0) log.append_forfeit();
        log.write_results_file();
        ASSERT_EQ(read_bytes(file_), log.text()) << i;
    }
    struct stat last {};
    ASSERT_EQ(::stat(file_.c_str(), &last), 0);
    EXPECT_EQ(last.st_ino, first.st_ino);  // appended in place, not replaced per line
    log.write_results_file();              // nothing new: nothing to do
    EXPECT_EQ(read_bytes(file_), log.text());
}

struct OutsideChange {
    const char* what;
    std::function<void(const fs::path&)> change;
};
void PrintTo(const OutsideChange& c, std::ostream* os) { *os << c.what; }

class OutsideChangeTest : public ResultsLogTest, public ::testing::WithParamInterface<OutsideChange> {};

TEST_P(OutsideChangeTest, NextWriteRewritesTheWholeFile) {
    ResultsLog log = make_log();
    log.append_winner("A1", "L");
    log.append_winner("B2", "L");
    log.write_results_file();

    GetParam().change(file_);
    log.append_winner("C3", "L");
    log.write_results_file();

    EXPECT_EQ(read_bytes(file_), log.text());
    log.append_winner("D4", "L");
    log.write_results_file();
    EXPECT_EQ(read_bytes(file_), log.text());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutsideChangeTest,
    ::testing::Values(
        OutsideChange{"truncated", [](const fs::path& f) { fs::resize_file(f, 0); }},
        OutsideChange{"shortened", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); }},
        OutsideChange{"deleted", [](const fs::path& f) { fs::remove(f); }},
        OutsideChange{"extended", [](const fs::path& f) { write_bytes(f, read_bytes(f) + "edited\r\n"); }},
        OutsideChange{"replaced_by_same_size_file",
                      [](const fs::path& f) {
                          const fs::path other = f.string() + ".other";
                          write_bytes(other, std::string(fs::file_size(f), 'x'));
                          fs::rename(other, f);
                      }}),
    [](const auto& info) { return std::string(info.param.what); });

struct Obstacle {
    const char* what;
    std::function<void(const fs::path& run, const fs::path& file)> place;
    std::function<void(const fs::path& run, const fs::path& file)> clear;
    bool needs_permissions;  // root writes through permission bits: run as nobody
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
    EXPECT_TRUE(log.take_failure_notice());
    EXPECT_FALSE(log.take_failure_notice()) << "told once per stretch of failures";
    o.clear(run_, file_);

    log.append_winner("C3", "L");
    log.write_results_file();
    EXPECT_TRUE(log.file_complete());
    EXPECT_FALSE(log.take_failure_notice());
    EXPECT_EQ(read_bytes(file_), "A1  ------  L\r\nB2  ------  L\r\n" + std::string(24, ' ') +
                                     gbk("(上一个中奖人放弃)") + "\r\n" + "C3  ------  L\r\n");
    EXPECT_THAT(names_in(run_), ElementsAre(kResultsFileName));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWriteTest,
    ::testing::Values(Obstacle{
                          "folder_gone", [](const fs::path& run, const fs::path&) { fs::remove_all(run); },
                          [](const fs::path& run, const fs::path&) { fs::create_directory(run); }, false},
                      Obstacle{"folder_at_the_file_name",
                               [](const fs::path&, const fs::path& file) {
                                   fs::remove(file);
                                   fs::create_directory(file);
                               },
                               [](const fs::path&, const fs::path& file) { fs::remove(file); }, false},
                      Obstacle{"read_only_folder_and_file",
                               [](const fs::path& run, const fs::path& file) {
                                   fs::permissions(file, fs::perms::owner_read);
                                   fs::permissions(run, fs::perms::owner_read | fs::perms::owner_exec);
                               },
                               [](const fs::path& run, const fs::path& file) {
                                   fs::permissions(run, fs::perms::owner_all);
                                   fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
                               },
                               true}),
    [](const auto& info) { return std::string(info.param.what); });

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

// A write killed half way (a kill -9, the machine switched off during a batch) leaves its
// temporary file behind; the next start's clean-up knows it by its name and removes it once its
// program has gone.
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

TEST_F(ResultsLogTest, ReadOnlyFileIsLeftAloneAndTheOperatorIsTold) {
    // An operator cannot write the file; root could, but a read-only file is not ours either.
    TIRABEL_ALSO_RUN_UNPRIVILEGED();
    const std::string previous = "X9  ------  L\r\n";
    write_bytes(file_, previous);
    fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct stat before {};
    ASSERT_EQ(::stat(file_.c_str(), &before), 0);

    ResultsLog log = make_log();
    for (const char* winner : {"A1", "B2", "C3"}) {
        log.append_winner(winner, "L");
        log.write_results_file();
    }
    struct stat after {};
    ASSERT_EQ(::stat(file_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the read-only file was replaced";
    EXPECT_EQ(read_bytes(file_), previous);
    EXPECT_TRUE(log.take_failure_notice());

    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    log.append_winner("D4", "L");
    log.write_results_file();
    EXPECT_EQ(read_bytes(file_), log.text());
}

// ---------------------------------------------------------------------------------------------
// The previous run's file

struct PreviousRun {
    const char* what;
    std::optional<std::string> file;  // nullopt: no file
    bool backed_up;
};
void PrintTo(const PreviousRun& c, std::ostream* os) { *os << c.what; }

class PreviousRunTest : public ResultsLogTest, public ::testing::WithParamInterface<PreviousRun> {};

TEST_P(PreviousRunTest, FirstWriteReplacesItAfterCopyingAnythingItHeld) {
    const PreviousRun& p = GetParam();
    if (p.file) write_bytes(file_, *p.file);

    ResultsLog log = make_log();
    log.append_winner("A1", "L");
    log.write_results_file();
    log.append_winner("B2", "L");
    log.write_results_file();

    EXPECT_EQ(read_bytes(file_), log.text());
    if (p.backed_up) {
        const std::string copy = std::string("抽奖结果-") + kStamp + ".txt";
        EXPECT_THAT(names_in(backups_), ElementsAre(copy));  // once per run, not per write
        EXPECT_EQ(read_bytes(backups_ / copy), *p.file);
    } else {
        EXPECT_FALSE(fs::exists(backups_));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviousRunTest,
                         ::testing::Values(PreviousRun{"missing", std::nullopt, false},
                                           PreviousRun{"empty", std::string(), false},
                                           PreviousRun{"with_winners", "X9  ------  L\r\n", true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ResultsLogTest, BackupNeverOverwritesAnEarlierCopy) {
    // Three runs within the same second, each finding the previous run's results.
    for (const char* previous : {"run one\r\n", "run two\r\n", "run three\r\n"}) {
        write_bytes(file_, previous);
        ResultsLog log = make_log();
        log.append_winner("A1", "L");
        log.write_results_file();
    }
    const std::string stem = std::string("抽奖结果-") + kStamp;
    EXPECT_THAT(names_in(backups_), ElementsAre(stem + "-1.txt", stem + "-2.txt", stem + ".txt"));
    EXPECT_EQ(read_bytes(backups_ / (stem + ".txt")), "run one\r\n");
    EXPECT_EQ(read_bytes(backups_ / (stem + "-1.txt")), "run two\r\n");
    EXPECT_EQ(read_bytes(backups_ / (stem + "-2.txt")), "run three\r\n");
}

TEST_F(ResultsLogTest, DefaultBackupNameCarriesTheLocalTime) {
    write_bytes(file_, "old\r\n");
    ResultsLog log(file_);
    log.append_winner("A1", "L");
    log.write_results_file();
    const auto names = names_in(backups_);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex("抽奖结果-[0-9]{8}-[0-9]{6}\\.txt"))) << names[0];
}

TEST_F(ResultsLogTest, FailedBackupDoesNotHoldBackTheResults) {
    write_bytes(file_, "old\r\n");
    write_bytes(backups_, "a file where the backup folder should be");
    ResultsLog log = make_log();
    log.append_winner("A1", "L");
    log.write_results_file();
    EXPECT_EQ(read_bytes(file_), log.text());
}

TEST(ResultsPageText, ShowsTheFileUpToItsFirstZeroByteAsUtf8) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string file;
        std::string shown;
    } cases[] = {
        {"empty file", "", ""},
        {"winner lines", gbk("张三  ------  一等奖\r\n"), "张三  ------  一等奖\r\n"},
        {"zero byte ends the text", "A1\r\n\0B2\r\n"s, "A1\r\n"},
        {"zero byte first", "\0A1"s, ""},
        {"bytes that are not GBK are marked", "\xFF" + gbk("李四") + "\x81", "\uFFFD李四\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(results_page_text(c.file), c.shown) << c.what;
}

}  // namespace
}  // namespace tirabel::draw
