/*
 * Tests ResultsLog on one results file in the fixture's run folder. append_winner, append_forfeit
 * and note_forfeit build the lines in memory, and text() returns them. write_results_file brings
 * the file up to the same bytes, and later writes append to the file the first write made. A
 * change made to the file from outside, or a note put in before lines already written, leads to a
 * whole rewrite. The first write of a run copies a non-empty previous file into the backup folder.
 * results_page_text is checked apart from the log, on raw file bytes.
 */
#include "draw/results_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "draw/results_file.h"
#include "results_log_fixture.h"
#include "support/temp_dir.h"
#include "text/codec.h"
#include "unprivileged.h"

namespace tirabel::draw {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::names_in;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;
using text::gbk;

TEST_F(ResultsLogTest, LinesAreWrittenByteForByte) {
    ResultsLog log = make_log();
    log.append_winner("A1", gbk("一等奖"));
    log.append_forfeit();
    log.append_winner(gbk("张三"), gbk("特等奖"));
    log.write_results_file();

    // A winner line is the name, two spaces, six dashes, two spaces and the level, then CRLF. A
    // forfeit note is 24 spaces and the note text. GBK bytes go into the file unchanged, with no
    // re-encoding.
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
    // The file's identity after the first write is the reference for the inode check once all the
    // appends are done.
    results_file::Identity first;
    ASSERT_TRUE(results_file::identify(file_, first));

    for (int i = 2; i <= 50; ++i) {
        log.append_winner("P" + std::to_string(i), "L");
        // A note at the end after every seventh winner (7, 14, … 49) puts note lines between the
        // appended winner lines.
        if (i % 7 == 0) log.append_forfeit();
        log.write_results_file();
        ASSERT_EQ(read_bytes(file_), log.text()) << i;
    }
    results_file::Identity last;
    ASSERT_TRUE(results_file::identify(file_, last));
    EXPECT_EQ(last.inode, first.inode);  // appended in place, not replaced per line
    log.write_results_file();              // nothing new: nothing to do
    EXPECT_EQ(read_bytes(file_), log.text());
}

// A forfeit's note goes right after the line of the winner who gave the prize up. Steps: a
// winner ("P" + its number, level L), a note after winner k (note_forfeit), or a note at the
// end (append_forfeit); the file is brought up to date after every step, so a note put in
// before lines the file already has is seen to reach it too.
struct ForfeitNoteCase {
    const char* what;
    std::vector<int> steps;          // n >= 0: note after winner n; -1: a winner; -2: a note at the end
    std::vector<std::string> lines;  // "N" for the note
};

TEST_F(ResultsLogTest, AForfeitsNoteFollowsTheWinnerWhoGaveUp) {
    // Both markers are negative, so they cannot be taken for a winner index, which note_forfeit
    // counts from 0.
    constexpr int W = -1, END = -2;
    // In "twice in a row", the note after winner 2 comes first and the note after winner 1 still
    // lands right after P1. The index counts winners, not lines, so an earlier note does not shift
    // it. An index past the last winner puts the note at the end.
    const ForfeitNoteCase cases[] = {
        {"the last winner", {W, W, 1}, {"P0", "P1", "N"}},
        {"an earlier winner", {W, W, 0}, {"P0", "N", "P1"}},
        {"the first of many", {W, W, W, W, 0}, {"P0", "N", "P1", "P2", "P3"}},
        {"twice in a row, the later winner first", {W, W, W, 2, 1}, {"P0", "P1", "N", "P2", "N"}},
        {"before a note at the end", {W, W, END, 0}, {"P0", "N", "P1", "N"}},
        {"a winner drawn after an earlier note", {W, W, 0, W, 2}, {"P0", "N", "P1", "P2", "N"}},
        {"a winner this run never had", {W, 5}, {"P0", "N"}},
    };
    const std::string note = std::string(24, ' ') + gbk("(上一个中奖人放弃)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file_);
        ResultsLog log = make_log();
        int winners = 0;
        for (const int step : c.steps) {
            // This snapshot checks that note_forfeit leaves every byte before its insertion point
            // as it was.
            const std::string before = log.text();
            if (step == W) {
                // append_winner returns the new winner's index: the first is 0, the second 1.
                EXPECT_EQ(log.append_winner("P" + std::to_string(winners), "L"),
                          static_cast<std::size_t>(winners));
                ++winners;
            } else if (step == END) {
                log.append_forfeit();
            } else {
                // note_forfeit returns the byte offset where the note goes. In "an earlier
                // winner", note_forfeit(0) after P0 and P1 returns 15, the length of "P0  ------
                // L\r\n" (2+2+6+2+1+2 bytes).
                const std::size_t at = log.note_forfeit(static_cast<std::size_t>(step));
                EXPECT_EQ(log.text().substr(0, at), before.substr(0, at));
                EXPECT_EQ(log.text().substr(at, note.size() + 2), note + "\r\n");
            }
            log.write_results_file();
            // Checking the file after every step shows that a note put in before written lines
            // also reaches the disk, not only the in-memory text.
            ASSERT_EQ(read_bytes(file_), log.text());
            EXPECT_TRUE(log.file_complete());
        }
        std::string expected;
        for (const std::string& line : c.lines)
            expected += (line == "N" ? note : line + "  ------  L") + "\r\n";
        EXPECT_EQ(log.text(), expected);
    }
}

TEST_F(ResultsLogTest, ANoteAfterTheLastWinnerIsTheSameBytesAsAnAppendedOne) {
    ResultsLog noted = make_log();
    // This log is never written. It uses another file name and the constructor without a stamp
    // function, only so that its text can be compared.
    ResultsLog appended(run_ / "other.txt");
    for (const char* winner : {"A1", "B2"}) {
        noted.append_winner(winner, gbk("一等奖"));
        appended.append_winner(winner, gbk("一等奖"));
    }
    // A note after the last winner goes at the end, so its offset equals the length of the text
    // before the appended note.
    EXPECT_EQ(noted.note_forfeit(1), appended.text().size());
    appended.append_forfeit();
    EXPECT_EQ(noted.text(), appended.text());
    EXPECT_EQ(noted.text(), "A1  ------  " + gbk("一等奖") + "\r\nB2  ------  " + gbk("一等奖") + "\r\n" +
                                std::string(24, ' ') + gbk("(上一个中奖人放弃)") + "\r\n");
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

    // The change comes after a completed write, so the next write has to notice that the file no
    // longer matches what it wrote and write it whole.
    GetParam().change(file_);
    log.append_winner("C3", "L");
    log.write_results_file();

    EXPECT_EQ(read_bytes(file_), log.text());
    log.append_winner("D4", "L");
    // A second winner after the rewrite checks that writing goes on from the rewritten file.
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
                          // The renamed file has a new inode but the same size, with 'x' bytes.
                          // Size alone would therefore not show the change.
                          const fs::path other = f.string() + ".other";
                          write_bytes(other, std::string(fs::file_size(f), 'x'));
                          fs::rename(other, f);
                      }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ResultsLogTest, ReadOnlyFileIsLeftAloneAndTheOperatorIsTold) {
    // An operator cannot write the file; root could, but a read-only file is not ours either.
    TIRABEL_ALSO_RUN_UNPRIVILEGED();
    const std::string previous = "X9  ------  L\r\n";
    write_bytes(file_, previous);
    fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    results_file::Identity before;
    ASSERT_TRUE(results_file::identify(file_, before));

    ResultsLog log = make_log();
    for (const char* winner : {"A1", "B2", "C3"}) {
        log.append_winner(winner, "L");
        log.write_results_file();
    }
    results_file::Identity after;
    ASSERT_TRUE(results_file::identify(file_, after));
    // An unchanged inode shows that the log did not get round the read-only file by putting a new
    // file in its place.
    EXPECT_EQ(after.inode, before.inode) << "the read-only file was replaced";
    EXPECT_EQ(read_bytes(file_), previous);
    EXPECT_TRUE(log.take_failure_notice());

    // Once the file is writable again, one write brings it up to all four winners, not only D4.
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
    // True when the first write must copy the previous file into the backup folder.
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
    // A second write checks that the backup is made once per run and not once per write.
    log.write_results_file();

    EXPECT_EQ(read_bytes(file_), log.text());
    if (p.backed_up) {
        // A backup is named from a fixed prefix, a dash, the fixture's stamp and ".txt".
        const std::string copy = std::string("抽奖结果-") + kStamp + ".txt";
        EXPECT_THAT(names_in(backups_), ElementsAre(copy));  // once per run, not per write
        EXPECT_EQ(read_bytes(backups_ / text::utf8_path(copy)), *p.file);
    } else {
        // A missing or empty previous file has nothing to keep, so not even the backup folder is
        // made.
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
        // Each pass is a new run with the same stamp, so the backup names collide. The first copy
        // keeps the plain name, and the later ones get -1 and -2.
        write_bytes(file_, previous);
        ResultsLog log = make_log();
        log.append_winner("A1", "L");
        log.write_results_file();
    }
    const std::string stem = std::string("抽奖结果-") + kStamp;
    EXPECT_THAT(names_in(backups_), ElementsAre(stem + "-1.txt", stem + "-2.txt", stem + ".txt"));
    EXPECT_EQ(read_bytes(backups_ / text::utf8_path(stem + ".txt")), "run one\r\n");
    EXPECT_EQ(read_bytes(backups_ / text::utf8_path(stem + "-1.txt")), "run two\r\n");
    EXPECT_EQ(read_bytes(backups_ / text::utf8_path(stem + "-2.txt")), "run three\r\n");
}

TEST_F(ResultsLogTest, DefaultBackupNameCarriesTheLocalTime) {
    write_bytes(file_, "old\r\n");
    // Without a stamp function the log stamps the backup itself. The regex expects eight digits, a
    // dash and six digits.
    ResultsLog log(file_);
    log.append_winner("A1", "L");
    log.write_results_file();
    const auto names = names_in(backups_);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex("抽奖结果-[0-9]{8}-[0-9]{6}\\.txt"))) << names[0];
}

TEST_F(ResultsLogTest, FailedBackupDoesNotHoldBackTheResults) {
    write_bytes(file_, "old\r\n");
    // A regular file at the backup folder's path keeps the backup from being made, yet the results
    // are still written.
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
    // results_page_text stops at the first zero byte and turns GBK bytes into UTF-8, with U+FFFD
    // for each byte it cannot decode. A lone trailing 0x81 has no second byte, so it is marked
    // too.
    for (const auto& c : cases) EXPECT_EQ(results_page_text(c.file), c.shown) << c.what;
}

}  // namespace
}  // namespace tirabel::draw
