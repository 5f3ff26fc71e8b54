// The real program on a private X display: the main window, its popup menu, and the start
// without a participant list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace tirabel::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kMissingPoolCaption = "抽奖号码库文件不存在";

class WindowTest : public ProgramFixture {
protected:
    void write_pool() {
        session_.write_file(kPoolFileName, text::from_utf8("A0001 张伟\r\nA0002 李娜\r\nA0003 王芳\r\n"));
    }
};

TEST_F(WindowTest, MainWindowCoversTheScreen) {
    write_pool();
    session_.start_program();

    ASSERT_FALSE(session_.wait_for_window().empty()) << "no visible window of the program";
    const std::string window = wait_for_full_screen_window();
    ASSERT_FALSE(window.empty()) << "no window at 0,0 sized " << Session::kScreenWidth << "x"
                                 << Session::kScreenHeight;

    const auto named = session_.find_windows_by_name(kMainWindowTitle);
    EXPECT_NE(std::find(named.begin(), named.end(), window), named.end())
        << "the full-screen window is not titled " << kMainWindowTitle;
    // The program's own icon, for the task bar and the window switcher.
    const CommandResult icon = session_.run({"xprop", "-id", window, "_NET_WM_ICON"}, 10);
    EXPECT_NE(icon.output.find("Icon ("), std::string::npos)
        << "no window icon: " << icon.output.substr(0, 200);
    EXPECT_TRUE(session_.program_running());
}

TEST_F(WindowTest, RightPressOnBackgroundOpensPopupMenu) {
    write_pool();
    session_.start_program();
    ASSERT_FALSE(wait_for_full_screen_window().empty());

    const std::size_t before = session_.visible_windows().size();
    // The menu opens on the press; the release that follows must not close it again.
    const auto click = session_.xdotool(
        {"mousemove", std::to_string(kBackgroundX), std::to_string(kBackgroundY), "click", "3"});
    ASSERT_EQ(click.exit_code, 0);
    EXPECT_TRUE(Session::wait_until([&] { return session_.visible_windows().size() > before; }, 5s))
        << "no popup window appeared after a right press at " << kBackgroundX << "," << kBackgroundY;
    Session::sleep_ms(300);  // time for the release to close the menu, if it would: it must not
    EXPECT_GT(session_.visible_windows().size(), before) << "the popup menu closed by itself";

    ASSERT_EQ(session_.xdotool({"key", "Escape"}).exit_code, 0);
    EXPECT_TRUE(Session::wait_until([&] { return session_.visible_windows().size() == before; }, 5s))
        << "Escape did not close the popup menu";
    EXPECT_TRUE(session_.program_running());
}

TEST_F(WindowTest, MissingParticipantListShowsMessageAndEnds) {
    session_.start_program();

    const auto boxes = session_.find_windows_by_name(kMissingPoolCaption, 20);
    ASSERT_FALSE(boxes.empty()) << "no window captioned " << kMissingPoolCaption;

    // The message comes before anything else: the main window must not be on screen.
    for (const std::string& id : session_.visible_windows()) {
        EXPECT_NE(std::find(boxes.begin(), boxes.end(), id), boxes.end())
            << "window " << id << " of the program is visible beside the message";
    }
    EXPECT_TRUE(session_.program_running()) << "the program did not wait for OK";

    ASSERT_EQ(session_.xdotool({"key", "Return"}).exit_code, 0);
    const auto status = session_.wait_for_exit(5s);
    ASSERT_TRUE(status.has_value()) << "the program still runs after OK";
    EXPECT_LT(*status, 128) << "the program was ended by a signal";
}

// A laptop with a projector beside it: the show goes on the screen the pointer is on.
TEST(ProjectorTest, WindowCoversTheScreenThatHoldsThePointer) {
    const struct {
        const char* what;
        int pointer_x;
        WindowGeometry expected;
    } cases[] = {
        {"second screen", 1500, {1024, 0, 1280, 800}},
        {"first screen", 300, {0, 0, 1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(1024 + 1280, 800);
        ASSERT_TRUE(session.add_monitor("laptop", {0, 0, 1024, 768}));
        ASSERT_TRUE(session.add_monitor("projector", {1024, 0, 1280, 800}));
        session.write_file(kPoolFileName, text::from_utf8("A0001 张伟\r\n"));
        ASSERT_EQ(session.xdotool({"mousemove", std::to_string(c.pointer_x), "300"}).exit_code, 0);
        session.start_program();
        ASSERT_FALSE(session.wait_for_window().empty());
        std::optional<WindowGeometry> placed;
        Session::wait_until(
            [&] {
                for (const std::string& id : session.visible_windows()) {
                    placed = session.window_geometry(id);
                    if (placed == c.expected) return true;
                }
                return false;
            },
            10s);
        EXPECT_EQ(placed, c.expected);
        if (HasFailure()) session.report_failure();
    }
}

// Files of the run directory with their contents, to tell whether a program touched any.
std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST_F(WindowTest, SecondProgramInTheRunFolderIsRefusedUntilTheFirstHasGone) {
    write_pool();
    const pid_t first = session_.start_program();
    ASSERT_FALSE(wait_for_full_screen_window().empty());
    const auto before = folder_contents(session_.run_directory());

    // A double-click too many: the second program waits for the first, then gives up.
    session_.start_program();
    const auto boxes = session_.wait_for_window(20);
    ASSERT_EQ(boxes.size(), 1u) << "the second program shows no message, or more than one window";
    const auto named = session_.find_windows_by_name(kDefaultCaption);
    EXPECT_NE(std::find(named.begin(), named.end(), boxes.front()), named.end())
        << "the second program's window is not the message captioned " << kDefaultCaption;
    ASSERT_TRUE(session_.press_keys({"Return"}));
    const auto status = session_.wait_for_exit(5s);
    ASSERT_TRUE(status.has_value()) << "the second program still runs after OK";
    EXPECT_EQ(*status, 1) << "a program that did not start ends as if it had run";
    EXPECT_EQ(folder_contents(session_.run_directory()), before) << "the second program touched a file";
    EXPECT_TRUE(session_.other_program_running(first));

    // The first one crashes: the next start gets the folder at once, without a message.
    session_.kill_other_program(first);
    session_.start_program();
    EXPECT_FALSE(wait_for_full_screen_window().empty()) << "no main window after the first was killed";
    EXPECT_TRUE(session_.find_windows_by_name(kDefaultCaption).empty());
    EXPECT_TRUE(session_.program_running());
}

}  // namespace
}  // namespace tirabel::e2e
