// The draw as the presenter runs it on the real program: choosing a level, Start and Stop with
// the mouse or the keyboard, the results file, forfeiting through the popup menu, Start without
// a level, and the settings password window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace tirabel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class DrawTest : public ProgramFixture {};

TEST_F(DrawTest, MouseDrawWritesBatchAndForfeitAddsNote) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(choose_level());

    ASSERT_TRUE(session_.click(kStartX, kStartY));
    Session::sleep_ms(500);  // a roll of half a second, in which nothing may be written
    shot_for_review("draw-rolling");
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value()) << "winners recorded while rolling";
    // Stop has taken Start's place.
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    const std::string results = wait_for_results(kBatchSize);
    shot_for_review("draw-stopped");
    ASSERT_NO_FATAL_FAILURE(expect_one_batch(results));

    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuForfeit, "forfeit-menu"));
    const std::string box = wait_for_box(kForfeitCaption);
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(session_.press_keys({"Return"}));  // OK
    EXPECT_TRUE(session_.wait_for_window_gone(box, 5s));

    const std::string note = std::string(24, ' ') + text::gbk("(上一个中奖人放弃)") + "\r\n";
    EXPECT_EQ(wait_for_results(kBatchSize + 1), results + note);
    EXPECT_TRUE(session_.program_running());
}

// The presenter runs the draw from the keyboard: choosing a level gives Start the focus, Start
// gives it to Stop, and both buttons answer the space bar and Return alike.
class KeyboardDrawTest : public DrawTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(KeyboardDrawTest, StartAndStopFromKeyboard) {
    const std::string& key = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(choose_level());

    ASSERT_TRUE(session_.press_keys({key}));
    Session::sleep_ms(500);  // a roll of half a second, in which nothing may be written
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value()) << "winners recorded while rolling";
    ASSERT_TRUE(session_.press_keys({key}));
    ASSERT_NO_FATAL_FAILURE(expect_one_batch(wait_for_results(kBatchSize)));
    EXPECT_TRUE(session_.program_running());
}

// Next and Prior are Page Down and Page Up: what a presenter's remote sends for "next" and "back".
INSTANTIATE_TEST_SUITE_P(Keys, KeyboardDrawTest, ::testing::Values("space", "Return", "Next", "Prior"),
                         [](const auto& info) { return info.param; });

// A remote's button held down: the key repeats, the draw does not. The remote's other buttons
// (F5, Shift+F5, Esc, B, ".") change nothing, idle or rolling: the window stays, nothing starts,
// stops, closes or opens.
TEST_F(DrawTest, PresenterRemoteStartsAndStopsOncePerPress) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::size_t windows = session_.visible_windows().size();
    ASSERT_NO_FATAL_FAILURE(choose_level());
    const std::vector<std::string> other_buttons = {"F5", "shift+F5", "Escape", "b", "period"};
    auto hold = [this](const char* key) {
        ASSERT_EQ(session_.xdotool({"keydown", key}).exit_code, 0);
        Session::sleep_ms(1000);  // held for a second: the key repeats meanwhile
        ASSERT_EQ(session_.xdotool({"keyup", key}).exit_code, 0);
    };

    // Each pause below is time for a draw to start or stop, if it would: it must not.
    ASSERT_TRUE(session_.press_keys(other_buttons));
    Session::sleep_ms(500);
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value()) << "a remote's other button drew";

    ASSERT_NO_FATAL_FAILURE(hold("Next"));
    Session::sleep_ms(500);
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value()) << "the held key stopped the draw too";
    ASSERT_TRUE(session_.press_keys(other_buttons));
    Session::sleep_ms(500);
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value()) << "a remote's other button stopped it";

    ASSERT_NO_FATAL_FAILURE(hold("Prior"));
    ASSERT_NO_FATAL_FAILURE(expect_one_batch(wait_for_results(kBatchSize)));
    Session::sleep_ms(1000);  // time for another draw, if the held key started one: it must not
    EXPECT_EQ(crlf_lines(session_.read_file(kResultsFileName).value_or("")).size(), kBatchSize)
        << "the held key started another draw";
    EXPECT_TRUE(session_.program_running());
    EXPECT_EQ(session_.visible_windows().size(), windows) << "a window opened or closed";
    EXPECT_TRUE(wait_for_main_window()) << "the window left the full screen";
}

// In the open level list Page Down keeps its meaning: it moves the choice, and starts nothing.
TEST_F(DrawTest, PageDownInTheOpenLevelListMovesTheChoice) {
    ASSERT_NO_FATAL_FAILURE(start(event_config(OtherLevels::named)));
    const auto list = open_popup(kSelectorX, kSelectorY, 1);
    ASSERT_FALSE(list.empty()) << "the level selector's list did not open";
    ASSERT_TRUE(session_.press_keys({"Home", "Next"}));
    Session::sleep_ms(500);  // time for a draw, if Page Down started one: it must not
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value()) << "Page Down in the list drew";
    ASSERT_TRUE(session_.press_keys({"Return"}));
    wait_for_popup_closed(list);

    // Start and Stop draw from the level Page Down went to, the first level's batch being 1.
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    Session::sleep_ms(500);  // a roll of half a second, in which nothing may be written
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value()) << "Start did not start a draw";
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    const std::vector<std::string> lines = crlf_lines(wait_for_results(1));
    ASSERT_FALSE(lines.empty());
    const std::string first_level = text::gbk("  ------  特等奖");
    EXPECT_FALSE(lines.front().size() >= first_level.size() &&
                 lines.front().compare(lines.front().size() - first_level.size(), first_level.size(),
                                       first_level) == 0)
        << "the choice did not move: " << text::to_utf8(lines.front());
}

// Start with nothing chosen in the selector. The empty text is first looked up like a level
// name: a level without a name has no quota either, so it counts as drawn out and refuses the
// empty text under the default caption before the question for a level is reached. Only when
// every level has a name does the operator get "您没有选择任何奖项，请选择！" under 信息提示.
struct NoLevelCase {
    const char* name;
    OtherLevels others;
    const char* caption;
};

// Keeps the listed test names free of the case's raw bytes.
void PrintTo(const NoLevelCase& c, std::ostream* out) { *out << c.name; }

class StartWithoutLevelTest : public DrawTest, public ::testing::WithParamInterface<NoLevelCase> {};

TEST_P(StartWithoutLevelTest, RefusesWithMessage) {
    const NoLevelCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(event_config(c.others)));
    const std::size_t windows_before = session_.visible_windows().size();

    ASSERT_TRUE(session_.click(kStartX, kStartY));
    const std::string box = wait_for_box(c.caption);
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(session_.press_keys({"Return"}));
    EXPECT_TRUE(session_.wait_for_window_gone(box, 5s)) << "Return did not close the message";

    Session::sleep_ms(300);  // time for anything more to happen, if it would: nothing may
    EXPECT_TRUE(session_.program_running());
    EXPECT_EQ(session_.visible_windows().size(), windows_before) << "a window is left open";
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, StartWithoutLevelTest,
    ::testing::Values(NoLevelCase{"EveryLevelNamed", OtherLevels::named, kNoLevelCaption},
                      NoLevelCase{"NamelessLevels", OtherLevels::nameless, kDefaultCaption}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawTest, EmptyPasswordOpensSettings) {
    ASSERT_NO_FATAL_FAILURE(start());
    const fs::path pictures = session_.run_directory() / fs::u8path(kPrizePictureFolder);
    ASSERT_FALSE(fs::exists(pictures));

    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuPrizeSettings));
    const std::string window = wait_for_box(kPasswordCaption);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(session_.press_keys({"Return"}));  // 进入设置 with the empty password
    EXPECT_TRUE(session_.wait_for_window_gone(window, 5s)) << "the password window stayed open";

    EXPECT_TRUE(Session::wait_until([&] { return fs::is_directory(pictures); }, 5s))
        << "no folder " << kPrizePictureFolder << " in the run directory";
    EXPECT_TRUE(session_.program_running());
}

}  // namespace
}  // namespace tirabel::e2e
