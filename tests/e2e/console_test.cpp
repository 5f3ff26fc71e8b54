// The operator's console on the real program: the results page, the exit question, and the
// interface reset with its restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "store/config_file.h"

namespace tirabel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Caption of the box that asks to confirm the interface reset.
constexpr const char* kResetCaption = "确定初始化？";

class ConsoleTest : public ProgramFixture {};

TEST_F(ConsoleTest, ResultsPageShowsTheFileAndClosesOnADoubleClick) {
    std::string results;
    // Forty result lines, each a pool entry followed by the level tag and ended by CRLF, as the
    // results file stores them.
    for (int n = 1; n <= 40; ++n) results += pool_entry(n) + text::gbk("  ------  一等奖\r\n");
    session_.write_file(kResultsFileName, results);
    ASSERT_NO_FATAL_FAILURE(start());
    const std::vector<std::string> before = session_.visible_windows();
    const std::vector<std::string> page = open_results_page();
    ASSERT_EQ(page.size(), 1u);
    // The page is expected to cover the whole screen from its top-left corner.
    const auto g = session_.window_geometry(page.front());
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->x, 0);
    EXPECT_EQ(g->y, 0);
    EXPECT_EQ(g->width, Session::kScreenWidth);
    EXPECT_EQ(g->height, Session::kScreenHeight);
    // Nothing on the screen says when the page has painted its lines: a moment for the shot.
    Session::sleep_ms(300);
    shot_for_review("results-page");

    // One click does nothing; two close the page.
    ASSERT_TRUE(session_.click(kBackgroundX, kBackgroundY));
    Session::sleep_ms(600);  // time for the page to close, if it would: it must not
    // The same set of new windows as before the click means the page is still open.
    EXPECT_EQ(new_windows(before), page) << "a single click closed the page";
    // Two clicks 80 ms apart at the pointer's current place, where the single click left it.
    ASSERT_EQ(session_.xdotool({"click", "--repeat", "2", "--delay", "80", "1"}).exit_code, 0);
    EXPECT_TRUE(session_.wait_for_window_gone(page.front(), 5s)) << "a double-click did not close the page";
    EXPECT_TRUE(session_.program_running());
    // Compared byte for byte: showing the page only reads the file.
    EXPECT_EQ(session_.read_file(kResultsFileName), results) << "the page changed the results file";
}

TEST_F(ConsoleTest, ExitThroughTheMenuCancelThenOk) {
    ASSERT_NO_FATAL_FAILURE(start());

    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuExit));
    std::string box = wait_for_box(kExitCaption);
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(session_.press_keys({"Tab", "Return"}));  // Cancel
    EXPECT_TRUE(session_.wait_for_window_gone(box, 5s));
    Session::sleep_ms(300);  // time for the program to end, if it would: it must not
    EXPECT_TRUE(session_.program_running()) << "Cancel ended the program";

    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuExit));
    box = wait_for_box(kExitCaption);
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(session_.press_keys({"Return"}));  // OK
    const auto status = session_.wait_for_exit(5s);
    ASSERT_TRUE(status.has_value()) << "the program still runs after OK";
    EXPECT_EQ(*status, 0);
}

TEST_F(ConsoleTest, ResetKeepsThePrizeSettingsDropsTheLookAndRestarts) {
    std::string config = event_config();
    // Prize settings that the reset keeps, mixed with title, colour, position, music and password
    // keys that it removes.
    config += text::gbk(
        "zbt=年会抽奖\r\nfbt=第二行\r\n滚动速度=40\r\n是否允许重复=真\r\n背景音乐=真\r\npassword=ABCD\r\n"
        "b=IIJJ\r\n[yanse]\r\n主标题字体=黑体\r\n主标题字体大小=30\r\n主标题字体颜色=65535\r\n"
        "[zweizhi]\r\n标签1左边=5\r\n标签1顶边=5\r\n");
    // A background file whose bytes are not an image; the reset renames it whatever its content.
    session_.write_file("底图.jpg", "not really a picture");
    ASSERT_NO_FATAL_FAILURE(start(config));
    // Kept to prove that the program running after the reset is a new process.
    const pid_t old_program = session_.program_pid();

    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuReset));
    std::string box = wait_for_box(kResetCaption);
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(session_.press_keys({"Return"}));  // OK
    box = wait_for_box(kDefaultCaption);           // 初始化完毕，抽奖系统将重新启动！
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(session_.press_keys({"Return"}));

    const auto status = session_.wait_for_exit(10s);
    ASSERT_TRUE(status.has_value()) << "the old program did not end";
    EXPECT_EQ(*status, 0);
    ASSERT_TRUE(session_.follow_restarted_program(kMainWindowTitle, 15s)) << "no new program after the reset";
    EXPECT_NE(session_.program_pid(), old_program);
    EXPECT_TRUE(wait_for_main_window()) << "the new program shows no full-screen window";

    const store::ConfigFile stored(session_.run_directory() / kConfigFileName);
    // The prize level, its quota and its batch size survive the reset, as do the titles, roll
    // speed and repeat flag.
    EXPECT_EQ(stored.read("zbt", "一等奖"), text::gbk(kLevelName));
    EXPECT_EQ(stored.read("zbt", "一等奖人数"), "5");
    EXPECT_EQ(stored.read("zbt", "一等奖一次抽取人数"), std::to_string(kBatchSize));
    EXPECT_EQ(stored.read("zbt", "zbt"), text::gbk("年会抽奖"));
    EXPECT_EQ(stored.read("zbt", "fbt"), text::gbk("第二行"));
    EXPECT_EQ(stored.read("zbt", "滚动速度"), "40");
    EXPECT_TRUE(stored.read_flag("zbt", "是否允许重复"));
    for (const char* key : {"背景音乐", "禁用特效", "password", "b"})
        EXPECT_EQ(stored.read("zbt", key, "<none>"), "<none>") << key;
    EXPECT_EQ(stored.read("yanse", "主标题字体颜色", "<none>"), "<none>");
    EXPECT_EQ(stored.read("zweizhi", "标签1左边", "<none>"), "<none>");
    EXPECT_FALSE(session_.read_file("底图.jpg").has_value());
    // The background picture is renamed with a _bak suffix, its bytes unchanged.
    EXPECT_EQ(session_.read_file("底图_bak.jpg"), "not really a picture");
    shot_for_review("after-reset");
}

}  // namespace
}  // namespace tirabel::e2e
