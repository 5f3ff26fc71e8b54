// One evening of tirabel.exe under Wine: draws by mouse and keyboard, the results page, the
// exit and a restart, the edit boxes' text, a second start refused, the sound of a draw.
#include "windows_fixture.h"

namespace tirabel::e2e {
namespace {

// One evening in short: a batch by mouse and one by keyboard, the results file's GBK bytes, the
// results page, the hidden configuration and the exit question.
TEST_F(WindowsProgramTest, DrawsByMouseAndKeyboardAndWritesTheResultsBeside) {
    ASSERT_NO_FATAL_FAILURE(start_windows());
    ASSERT_NO_FATAL_FAILURE(choose_level());
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    Session::sleep_ms(800);  // a roll, in which nothing may be written
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value()) << "winners recorded while rolling";
    ASSERT_TRUE(session_.click(kStartX, kStartY));  // Stop has taken Start's place
    const std::string first = wait_for_results(kBatchSize);
    ASSERT_NO_FATAL_FAILURE(expect_winners(first, kBatchSize));
    shot_for_review("windows-draw-mouse");

    // Start has the keyboard again; the level has two places left.
    ASSERT_TRUE(session_.press_keys({"space"}));
    Session::sleep_ms(800);  // a roll
    ASSERT_TRUE(session_.press_keys({"space"}));
    const std::string both = wait_for_results(kBatchSize + 2);
    ASSERT_NO_FATAL_FAILURE(expect_winners(both, kBatchSize + 2));
    EXPECT_EQ(both.substr(0, first.size()), first) << "the first batch changed";
    shot_for_review("windows-draw-keyboard");

    const std::string shown = attributes("peizhi.a");
    EXPECT_NE(shown.find(" H "), std::string::npos) << "attrib: " << shown;

    const std::vector<std::string> page = open_results_page();
    ASSERT_EQ(page.size(), 1u);
    Session::sleep_ms(500);  // nothing tells when the page has painted its lines: a moment for the shot
    shot_for_review("windows-results-page");
    ASSERT_EQ(session_.xdotool({"click", "--repeat", "2", "--delay", "80", "1"}).exit_code, 0);
    EXPECT_TRUE(session_.wait_for_window_gone(page.front(), 5s)) << "a double-click did not close the page";

    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuExit));
    shot_for_review("windows-exit-question");
    ASSERT_NO_FATAL_FAILURE(confirm_exit_and_expect_gone());
    EXPECT_EQ(session_.read_file(kResultsFileName), both) << "the exit changed the results";
}

// 软件界面初始化 restarts the program: the old one ends at once, leaving the run folder to the
// new one, and the new one ends as wholly at its own exit.
TEST_F(WindowsProgramTest, RestartLeavesOneProgramThatEndsWhollyAtTheExit) {
    ASSERT_NO_FATAL_FAILURE(start_windows());
    const pid_t old_program = session_.program_pid();
    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuReset));
    ASSERT_FALSE(wait_for_message_box("确定初始化？").empty());
    ASSERT_TRUE(session_.press_keys({"Return"}));  // OK
    ASSERT_FALSE(wait_for_message_box(kDefaultCaption).empty());  // 初始化完毕，抽奖系统将重新启动！
    ASSERT_TRUE(session_.press_keys({"Return"}));
    EXPECT_EQ(session_.wait_for_exit(kEndWait), 0) << "the old program did not end at once";
    ASSERT_TRUE(session_.follow_restarted_program(kMainWindowTitle, 30s)) << "no new program after the reset";
    EXPECT_NE(session_.program_pid(), old_program);
    ASSERT_TRUE(wait_for_main_window()) << "the new program shows no full-screen window";
    shot_for_review("windows-after-restart");
    EXPECT_EQ(Session::processes_running(session_.run_directory() / "tirabel.exe").size(), 1u)
        << "not one program after the restart";

    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuExit));
    ASSERT_NO_FATAL_FAILURE(confirm_exit_and_expect_gone());
}

// What is typed into an edit box, and what the configuration put there, is drawn inside the box:
// the password's stars, and the digits of the settings panel. (Wine brings none of the Chinese
// faces the boxes ask for; the face Qt fell back to put every digit above its box.)
TEST_F(WindowsProgramTest, EditBoxesDrawTheirTextInsideThemselves) {
    ASSERT_NO_FATAL_FAILURE(start_windows());
    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuPrizeSettings));
    const std::string password = wait_for_message_box(kPasswordCaption);
    ASSERT_FALSE(password.empty());
    ASSERT_TRUE(session_.press_keys({"a", "b", "c"}));
    const auto dialog = session_.window_geometry(password);
    ASSERT_TRUE(dialog.has_value());
    const fs::path typed = session_.temp_root() / "password-typed.png";
    // Until the stars show (a slow Wine takes its time), then the shot that is looked at.
    Session::wait_until(
        [&] {
            return session_.save_screenshot(typed) &&
                   text_pixels_in_box(session_, typed, dialog->x + 160, dialog->y + 24, 192, 32) > 20;
        },
        10s);
    ASSERT_TRUE(session_.save_screenshot(typed));
    shot_for_review("windows-password-typed");
    // The password field lies at 160,24 in the window, 192 x 32.
    EXPECT_GT(text_pixels_in_box(session_, typed, dialog->x + 160, dialog->y + 24, 192, 32), 20)
        << "no stars in the password field after typing: " << typed << ", the window at " << *dialog;

    ASSERT_TRUE(session_.press_keys({"BackSpace", "BackSpace", "BackSpace"}));
    Session::sleep_ms(300);
    ASSERT_TRUE(session_.press_keys({"Return"}));  // 进入设置 with the empty password
    EXPECT_TRUE(session_.wait_for_window_gone(password, 10s)) << "the password window stayed open";
    Session::sleep_ms(800);  // nothing tells when the panel has painted: a moment for the shot
    const fs::path panel = session_.temp_root() / "settings-panel.png";
    ASSERT_TRUE(session_.save_screenshot(panel));
    shot_for_review("windows-settings-panel");
    // The panel's group of controls starts at 18,164 of the full-screen window; the boxes of
    // 一等奖 are on its second row.
    const struct {
        const char* box;
        WindowGeometry area;  // in the group
    } boxes[] = {
        {"名额 of 一等奖 (5)", {71, 53, 40, 20}},    {"一次抽几名 of 一等奖 (3)", {116, 53, 40, 20}},
        {"picture width (270)", {181, 224, 28, 25}}, {"picture height (220)", {229, 224, 28, 25}},
        {"rolling speed (30)", {180, 250, 53, 23}},
    };
    for (const auto& b : boxes) {
        EXPECT_GT(
            text_pixels_in_box(session_, panel, 18 + b.area.x, 164 + b.area.y, b.area.width, b.area.height),
            10)
            << b.box << " shows no text in " << panel;
    }
}

TEST_F(WindowsProgramTest, SecondStartInTheFolderIsRefused) {
    ASSERT_NO_FATAL_FAILURE(start_windows());
    const pid_t first = session_.program_pid();
    start_exe();
    const std::string box = wait_for_message_box(kDefaultCaption);
    ASSERT_FALSE(box.empty()) << "no message from the second start";
    shot_for_review("windows-second-start");
    ASSERT_TRUE(session_.press_keys({"Return"}));
    // Refused, it ends with a status that says so, as on Linux.
    EXPECT_EQ(session_.wait_for_exit(kExitWait), 1) << "the second program did not end refused";
    EXPECT_TRUE(session_.other_program_running(first)) << "the first program ended";
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value());
}

// The tick while the names roll and the fanfare after Stop, from the sound server's null output,
// as Wine plays through PulseAudio. Under Wine a stream opens only at the format the output
// mixes at (32-bit floating point), which the output does not name as the one it prefers.
TEST_F(WindowsProgramTest, OneDrawSoundsItsTickAndFanfare) {
    ASSERT_NO_THROW(session_.start_sound_server());
    ASSERT_NO_FATAL_FAILURE(start_windows());
    ASSERT_NO_FATAL_FAILURE(choose_level());
    const fs::path raw = session_.temp_root() / "hall.raw";
    ASSERT_NO_THROW(session_.start_recording(raw));
    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    // A quiet second, a roll and the fanfare's time after Stop: the times the recording is
    // measured over.
    Session::sleep_ms(1000);
    const Clock::time_point quiet_end = Clock::now();
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    Session::sleep_ms(2500);
    const Clock::time_point stop_at = Clock::now();
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    Session::sleep_ms(3000);
    const HallRecording hall = session_.stop_recording();
    ASSERT_FALSE(wait_for_results(kBatchSize).empty());

    const double start = hall.at(began), stop = hall.at(stop_at);
    const double before = hall.level(start + 0.2, hall.at(quiet_end) - start - 0.4);
    const double tick = hall.level(stop - 1.5, 1.2, "2500-2800");
    const double fanfare = hall.level(stop + 0.3, 1.5);
    std::printf("sound under Wine: before %.4f, tick band while rolling %.4f, after Stop %.4f\n", before, tick,
                fanfare);
    EXPECT_LT(before, 0.002) << "sound before the draw";
    EXPECT_GT(tick, 0.005) << "no tick while the names rolled";
    EXPECT_GT(fanfare, 0.01) << "no fanfare after Stop";
}

}  // namespace
}  // namespace tirabel::e2e
