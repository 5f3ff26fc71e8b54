// The show as the operator arranges it on the real program, kept across a restart: elements
// dragged with the mouse, and a main title changed through the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "program_fixture.h"
#include "store/config_file.h"

namespace tirabel::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitleCaption = "请输入主标题";
constexpr const char* kWhite = "rgb(255,255,255)";
constexpr int kMenuChangeMainTitle = 1;

class ShowTest : public ProgramFixture {
protected:
    // Exit through the menu and start the program again on the same run directory.
    void restart() {
        ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuExit));
        ASSERT_FALSE(wait_for_box(kExitCaption).empty());
        ASSERT_TRUE(session_.press_keys({"Return"}));
        ASSERT_TRUE(session_.wait_for_exit(5s).has_value()) << "the program did not end";
        session_.start_program();
        ASSERT_TRUE(wait_for_main_window()) << "no window after the restart";
    }

    // Presses the left button at `from`, moves in steps to `to` and releases there.
    void drag(int from_x, int from_y, int to_x, int to_y) {
        const auto at = [](int v) { return std::to_string(v); };
        ASSERT_EQ(session_
                      .xdotool({"mousemove", at(from_x), at(from_y), "mousedown", "1", "sleep", "0.2",
                                "mousemove", at((from_x + to_x) / 2), at((from_y + to_y) / 2), "sleep", "0.2",
                                "mousemove", at(to_x), at(to_y), "sleep", "0.2", "mouseup", "1"})
                      .exit_code,
                  0);
    }

    // Where the white text lies within a band of the screen now.
    std::optional<WindowGeometry> white_in(int top, int height, const std::string& shot) {
        const std::filesystem::path file = session_.temp_root() / (shot + ".png");
        if (!session_.save_screenshot(file)) return std::nullopt;
        return session_.colour_box(file, {0, top, Session::kScreenWidth, height}, kWhite);
    }

    std::string stored(const char* section, const char* key) {
        return store::ConfigFile(session_.run_directory() / kConfigFileName).read(section, key, "<none>");
    }
};

TEST_F(ShowTest, DraggedTitleAndButtonsComeBackAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The main title across the top, and the handle right of Start onto the names line.
    ASSERT_NO_FATAL_FAILURE(drag(300, 50, 300, 470));
    ASSERT_NO_FATAL_FAILURE(drag(kStartX + 112, kStartY, kStartX + 112 - 300, kStartY + 150));
    ASSERT_TRUE(
        Session::wait_until([&] { return stored("zweizhi", "透明标签_按钮移动顶边") != "<none>"; }, 5s));
    EXPECT_EQ(stored("zweizhi", "标签1顶边"), std::to_string(20 + 420));
    const auto dropped = white_in(300, 300, "dropped");
    ASSERT_TRUE(dropped.has_value()) << "no title where it was dropped";
    shot_for_review("layout-dropped");

    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(white_in(300, 300, "restarted"), dropped) << "the title is not where it was dropped";
    shot_for_review("layout-restarted");

    // Start is no longer at its old place, and it is at the new one: without a level chosen a
    // press there is refused with a message.
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    Session::sleep_ms(800);  // time for a message to open, if Start still answered here: none may
    EXPECT_TRUE(session_.find_windows_by_name(kDefaultCaption).empty())
        << "Start still answers at its old place";
    ASSERT_TRUE(session_.click(kStartX - 300, kStartY + 150));
    const std::string box = wait_for_box(kDefaultCaption);
    ASSERT_FALSE(box.empty()) << "Start does not answer where it was dropped";
    ASSERT_TRUE(session_.press_keys({"Return"}));
}

TEST_F(ShowTest, MainTitleChangedThroughTheMenuShowsAfterARestart) {
    session_.write_file("cjini.txt", "Old Company");
    ASSERT_NO_FATAL_FAILURE(start());
    const auto old_title = white_in(0, 115, "old-title");
    ASSERT_TRUE(old_title.has_value());

    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuChangeMainTitle));
    ASSERT_FALSE(wait_for_box(kTitleCaption).empty());
    ASSERT_EQ(session_.xdotool({"key", "ctrl+a", "type", "--delay", "30", "New Title 2026"}).exit_code, 0);
    ASSERT_TRUE(session_.press_keys({"Return"}));
    ASSERT_TRUE(Session::wait_until([&] { return session_.read_file("cjini.txt") == "New Title 2026"; }, 5s))
        << "cjini.txt holds " << session_.read_file("cjini.txt").value_or("(nothing)");
    EXPECT_EQ(stored("zbt", "zbt"), "New Title 2026");
    // The new title painted in full: two shots running alike, and unlike the old title.
    std::optional<WindowGeometry> new_title;
    Session::wait_until(
        [&] {
            const auto seen = white_in(0, 115, "new-title");
            const bool settled = seen && seen != old_title && seen == new_title;
            new_title = seen;
            return settled;
        },
        10s);
    ASSERT_TRUE(new_title.has_value());
    EXPECT_NE(new_title, old_title) << "the title on screen did not change";

    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(white_in(0, 115, "restarted"), new_title);
}

TEST_F(ShowTest, FireworksPlayOverTheWinnersAfterADrawAndThenGo) {
    std::string config = event_config();
    config.erase(config.find(text::gbk("禁用特效=真\r\n")));  // celebrations on
    ASSERT_NO_FATAL_FAILURE(start(config));
    ASSERT_NO_FATAL_FAILURE(choose_level());
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    Session::sleep_ms(500);                         // a roll of half a second
    ASSERT_TRUE(session_.click(kStartX, kStartY));  // Stop
    const auto stopped = std::chrono::steady_clock::now();
    const auto shot_at = [&](int ms, const std::string& name) {
        std::this_thread::sleep_until(stopped + std::chrono::milliseconds(ms));
        const std::filesystem::path file = session_.temp_root() / (name + ".png");
        EXPECT_TRUE(session_.save_screenshot(file)) << name;
        shot_for_review("celebration-" + name);
        return file;
    };
    const auto early = shot_at(500, "0.5s");
    const auto later = shot_at(2000, "2s");
    const auto over = shot_at(5000, "5s");
    const auto calm = shot_at(5600, "5.6s");

    const WindowGeometry screen{0, 0, Session::kScreenWidth, Session::kScreenHeight};
    // Half a second in, some movies still have their first shells rising; by two seconds every
    // movie is bursting.
    EXPECT_GT(session_.differing_pixels(early, over, screen), 100) << "no fireworks 0.5 s after Stop";
    EXPECT_GT(session_.differing_pixels(later, over, screen), 2000) << "no fireworks 2 s after Stop";
    EXPECT_EQ(session_.differing_pixels(over, calm, screen), 0) << "still moving 5 s after Stop";
    // The winners' yellow letters stay in front of the fireworks.
    const WindowGeometry names{0, 330, Session::kScreenWidth, 250};
    const long letters = session_.colour_pixels(over, names, "rgb(255,255,0)");
    ASSERT_GT(letters, 1000) << "no winners on the screen";
    EXPECT_GE(session_.colour_pixels(early, names, "rgb(255,255,0)"), letters * 95 / 100);
    EXPECT_GE(session_.colour_pixels(later, names, "rgb(255,255,0)"), letters * 95 / 100);
}

}  // namespace
}  // namespace tirabel::e2e
