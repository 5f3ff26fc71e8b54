// The results file while the office has it open in a spreadsheet program, which lets nobody
// else write it (tirabel_hold_file.exe holds it as such a program does): the operator is told
// why the winners are not in it, they are written once it is let go with no draw in between,
// and the exit does not end with winners only on the screen.
#include <fstream>

#include "windows_fixture.h"

namespace tirabel::e2e {
namespace {

constexpr const char* kUnwrittenCaption = "抽奖结果未写入";

class HeldResultsFileTest : public WindowsProgramTest {
protected:
    // Starts holding the results file; true once it is held.
    bool hold_results() {
        std::error_code ec;
        fs::remove(ready_, ec);
        fs::remove(release_, ec);
        holder_ = session_.start_beside(
            {"wine", TIRABEL_HOLD_FILE, (session_.run_directory() / kResultsFileName).string(),
             ready_.string(), release_.string()},
            session_.run_directory());
        return Session::wait_until([&] { return fs::exists(ready_); }, 20s);
    }
    // Lets go of it, as the office closing the sheet.
    void release_results() { std::ofstream(release_) << "let go"; }

    // One draw of the level by Start and Stop.
    void draw() {
        ASSERT_TRUE(session_.click(kStartX, kStartY));
        Session::sleep_ms(800);  // a roll
        ASSERT_TRUE(session_.click(kStartX, kStartY));
    }

    fs::path ready_ = session_.temp_root() / "held.flag";
    fs::path release_ = session_.temp_root() / "let-go.flag";
    pid_t holder_ = -1;
};

TEST_F(HeldResultsFileTest, WinnersAreToldHeldWrittenOnceFreeAndSettledAtTheExit) {
    std::string config = event_config();
    const std::string quota = text::gbk(std::string(kLevelName) + "人数=5");
    ASSERT_NE(config.find(quota), std::string::npos);
    config.replace(config.find(quota), quota.size(), text::gbk(std::string(kLevelName) + "人数=9"));
    ASSERT_NO_FATAL_FAILURE(start_windows(config));
    ASSERT_NO_FATAL_FAILURE(choose_level());
    ASSERT_NO_FATAL_FAILURE(draw());
    const std::string first = wait_for_results(kBatchSize);
    ASSERT_NO_FATAL_FAILURE(expect_winners(first, kBatchSize));

    // Held while the next batch is drawn: the operator hears why, the file is left alone.
    ASSERT_TRUE(hold_results()) << "the file could not be held";
    ASSERT_NO_FATAL_FAILURE(draw());
    ASSERT_FALSE(wait_for_message_box(kDefaultCaption).empty()) << "no word of the held file";
    shot_for_review("windows-results-held");
    ASSERT_TRUE(session_.press_keys({"Return"}));
    EXPECT_EQ(session_.read_file(kResultsFileName), first);

    // Let go: written within a few seconds, with no draw.
    release_results();
    std::string both;
    EXPECT_TRUE(Session::wait_until(
        [&] {
            return crlf_lines(both = session_.read_file(kResultsFileName).value_or("")).size() ==
                   2 * kBatchSize;
        },
        5s))
        << "the winners drawn while the file was held were not written once it was free";
    ASSERT_NO_FATAL_FAILURE(expect_winners(both, 2 * kBatchSize));
    EXPECT_EQ(both.substr(0, first.size()), first);

    // Held again for the last batch, and the exit asked for: the question says the winners are
    // not written; the file is let go and OK tries again, then the exit's own question.
    ASSERT_TRUE(hold_results());
    ASSERT_NO_FATAL_FAILURE(draw());
    const std::string told = wait_for_message_box(kDefaultCaption);
    ASSERT_FALSE(told.empty());
    ASSERT_TRUE(session_.press_keys({"Return"}));
    // Wine without a window manager takes a while to hide a box: the menu opens after it.
    ASSERT_TRUE(session_.wait_for_window_gone(told, 10s));
    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuExit));
    ASSERT_FALSE(wait_for_message_box(kUnwrittenCaption).empty())
        << "the exit did not say winners are unwritten";
    shot_for_review("windows-exit-unwritten");
    release_results();
    ASSERT_TRUE(Session::wait_until([&] { return !session_.other_program_running(holder_); }, 20s))
        << "the holder did not let go of the results file";
    ASSERT_TRUE(session_.press_keys({"Return"}));  // 再试一次
    ASSERT_NO_FATAL_FAILURE(confirm_exit_and_expect_gone());
    const std::string all = session_.read_file(kResultsFileName).value_or("");
    ASSERT_NO_FATAL_FAILURE(expect_winners(all, 3 * kBatchSize));
    EXPECT_EQ(all.substr(0, both.size()), both);
}

// A run folder 250 characters deep, as Windows names it (Z:\...): past the old limit of 260
// for every file in it. The program starts there, draws and writes its results, and ends.
TEST_F(WindowsProgramTest, ARunFolderDeepPastTheOldLimitStillWritesItsResults) {
    fs::path under;
    const std::size_t base = ("Z:" + (session_.run_directory() / "年会 抽奖").string()).size();
    while (base + under.string().size() + fs::path(TIRABEL_WINDOWS_ZIP).stem().string().size() + 2 < 250)
        under /= "event-folder-" + std::to_string(under.string().size());
    ASSERT_NO_FATAL_FAILURE(start_windows(event_config(), chinese_pool(), {}, under));
    const std::size_t depth = ("Z:" + session_.run_directory().string()).size();
    EXPECT_GE(depth, 250u);
    ASSERT_NO_FATAL_FAILURE(choose_level());
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    Session::sleep_ms(800);  // a roll
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    ASSERT_NO_FATAL_FAILURE(expect_winners(wait_for_results(kBatchSize), kBatchSize));
    // (Wine's attrib finds no file in a folder this deep; the unit tests look at the hidden
    // attribute of a configuration there through the system's own call.)
    EXPECT_TRUE(session_.read_file(kConfigFileName).has_value());
    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuExit));
    ASSERT_NO_FATAL_FAILURE(confirm_exit_and_expect_gone());
}

}  // namespace
}  // namespace tirabel::e2e
