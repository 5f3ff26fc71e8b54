// The real program on screens other than one plain 1024 x 768: a laptop at 150 %, and a
// projector beside the laptop. Every window is checked by its X geometry, as the audience sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace tirabel::e2e {
namespace {

using namespace std::chrono_literals;

// The window of the program that is visible now and was not in `before`, once there is exactly
// one; nullopt when none (or several) came up within 5 s.
std::optional<std::string> new_window(Session& session, const std::vector<std::string>& before) {
    std::vector<std::string> added;
    Session::wait_until(
        [&] {
            added.clear();
            for (const std::string& id : session.visible_windows())
                if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
            return added.size() == 1;
        },
        5s);
    if (added.size() != 1) return std::nullopt;
    return added.front();
}

std::string text_of(const WindowGeometry& g) {
    std::ostringstream out;
    out << g;
    return out.str();
}

// A visible window of the program placed exactly at `wanted`, waited for up to 10 s; what the
// windows were last seen at when there is none.
std::string wait_for_window_at(Session& session, const WindowGeometry& wanted, std::string& seen) {
    std::string found;
    Session::wait_until(
        [&] {
            seen.clear();
            for (const std::string& id : session.visible_windows()) {
                const auto g = session.window_geometry(id);
                if (g == wanted) found = id;
                if (g) seen += " " + id + " at " + text_of(*g);
            }
            return !found.empty();
        },
        10s);
    return found;
}

// Keys that choose the item at `position` (from 1) of the popup menu, then `more`.
std::vector<std::string> menu_keys(int position, std::initializer_list<const char*> more = {"Return"}) {
    std::vector<std::string> keys(static_cast<std::size_t>(position), "Down");
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// A screenshot for a person to look at, when TIRABEL_E2E_SHOTS names a folder.
void shot_for_review(Session& session, const std::string& name) {
    const char* folder = std::getenv("TIRABEL_E2E_SHOTS");
    if (folder == nullptr || *folder == '\0') return;
    EXPECT_TRUE(session.save_screenshot(fs::path(folder) / (name + ".png"))) << "screenshot " << name;
}

// Opens the popup menu with a right press at `x`,`y`, presses `keys` in it and waits for it to
// close.
void use_menu(Session& session, int x, int y, const std::vector<std::string>& keys) {
    const std::vector<std::string> before = session.visible_windows();
    ASSERT_TRUE(session.click(x, y, 3));
    const auto menu = new_window(session, before);
    ASSERT_TRUE(menu.has_value()) << "the popup menu did not open";
    ASSERT_TRUE(session.press_keys(keys));
    ASSERT_TRUE(session.wait_for_window_gone(*menu, 5s)) << "the popup menu stayed open";
}

// Opens the level selector at `x`,`y` and chooses its first level with the keyboard.
void choose_first_level(Session& session, int x, int y) {
    const std::vector<std::string> before = session.visible_windows();
    ASSERT_TRUE(session.click(x, y, 1));
    const auto list = new_window(session, before);
    ASSERT_TRUE(list.has_value()) << "the level selector's list did not open";
    ASSERT_TRUE(session.press_keys({"Home", "Return"}));
    ASSERT_TRUE(session.wait_for_window_gone(*list, 10s)) << "the level selector's list stayed open";
}

// At 150 % Qt makes a window of the screen's logical size (2560 / 1.5 = 1706.67, taken as 1707)
// 2561 device pixels wide: one column and one row more than the screen.
TEST(ScaledScreenTest, FullScreenWindowsCoverA150PercentScreenToThePixel) {
    Session session(2560, 1600);
    const fs::path resources = session.temp_root() / "Xresources";
    std::ofstream(resources) << "Xft.dpi: 144\n";
    ASSERT_EQ(session.run({"xrdb", "-merge", resources.string()}, 10).exit_code, 0);
    session.write_file(kPoolFileName, event_pool());
    session.write_file(kConfigFileName, event_config());
    session.start_program();
    ASSERT_FALSE(session.wait_for_window().empty()) << "no window of the program";

    const WindowGeometry screen{0, 0, 2560, 1600};
    std::string seen;
    const std::string main_window = wait_for_window_at(session, screen, seen);
    EXPECT_FALSE(main_window.empty())
        << "the main window does not cover the screen " << screen << ":" << seen;
    // As after wait_for_main_window: nothing shows when the event loop takes input; a moment.
    Session::sleep_ms(300);
    shot_for_review(session, "main-window-150");  // the layout, in logical pixels, stays whole

    // The results page covers the screen as well; the background at 900,600 logical pixels.
    const std::vector<std::string> before = session.visible_windows();
    ASSERT_NO_FATAL_FAILURE(use_menu(session, 1350, 900, menu_keys(kMenuViewResults)));
    const auto page = new_window(session, before);
    ASSERT_TRUE(page.has_value()) << "no results page";
    EXPECT_EQ(session.window_geometry(*page), screen) << "the results page";
    if (!main_window.empty()) {
        EXPECT_EQ(session.window_geometry(main_window), screen) << "the main window after the page opened";
    }
    if (::testing::Test::HasFailure()) session.report_failure();
}

// A laptop with a projector to its right; the pointer is on the projector at start, so the show
// is there. Whatever the program opens must come up there too.
class ProjectorWindowsTest : public ::testing::Test {
protected:
    static constexpr WindowGeometry kLaptop{0, 0, 1280, 800};
    static constexpr WindowGeometry kProjector{1280, 0, 1024, 768};

    void SetUp() override {
        ASSERT_TRUE(session_.add_monitor("laptop", kLaptop));
        ASSERT_TRUE(session_.add_monitor("projector", kProjector));
        ASSERT_EQ(session_.xdotool({"mousemove", "1500", "300"}).exit_code, 0);
    }
    void TearDown() override {
        if (HasFailure()) session_.report_failure();
    }

    // The window lies on the projector with its middle on the projector's middle (to the pixel:
    // a window of odd size can come no closer).
    static void expect_centred(const WindowGeometry& g) {
        const bool inside = g.x >= kProjector.x && g.y >= kProjector.y &&
                            g.x + g.width <= kProjector.x + kProjector.width &&
                            g.y + g.height <= kProjector.y + kProjector.height;
        EXPECT_TRUE(inside) << g << " is not within the projector " << kProjector;
        EXPECT_LE(std::abs(2 * g.x + g.width - (2 * kProjector.x + kProjector.width)), 1)
            << g << " is not centred across the projector " << kProjector;
        EXPECT_LE(std::abs(2 * g.y + g.height - (2 * kProjector.y + kProjector.height)), 1)
            << g << " is not centred down the projector " << kProjector;
    }

    Session session_{1280 + 1024, 800};
};

TEST_F(ProjectorWindowsTest, MessageOfStartupOpensOnTheProjector) {
    // No participant list: the message comes before the main window is shown.
    session_.start_program();
    const auto box = session_.find_windows_by_name("抽奖号码库文件不存在", 20);
    ASSERT_EQ(box.size(), 1u) << "no message about the missing participant list";
    const auto g = session_.window_geometry(box.front());
    ASSERT_TRUE(g.has_value());
    expect_centred(*g);
    ASSERT_TRUE(session_.press_keys({"Return"}));
    EXPECT_TRUE(session_.wait_for_exit(5s).has_value()) << "the program still runs after OK";
}

TEST_F(ProjectorWindowsTest, EveryWindowOfTheProgramOpensOnTheProjector) {
    std::string results;
    for (int n = 1; n <= 5; ++n) results += pool_entry(n) + text::gbk("  ------  一等奖\r\n");
    session_.write_file(kResultsFileName, results);
    session_.write_file(kPoolFileName, event_pool());
    session_.write_file(kConfigFileName, event_config());
    session_.start_program();
    ASSERT_FALSE(session_.wait_for_window().empty()) << "no window of the program";
    std::string seen;
    ASSERT_FALSE(wait_for_window_at(session_, kProjector, seen).empty())
        << "the main window does not cover the projector:" << seen;
    // As after wait_for_main_window: nothing shows when the event loop takes input; a moment.
    Session::sleep_ms(300);

    // Places on the projector: the layout is that of a 1024 x 768 screen.
    const struct {
        const char* what;
        std::vector<std::string> menu;  // keys in the popup menu; none: a click on Start
        bool covers;                    // the window covers the projector, or is centred on it
    } windows[] = {
        {"results page", menu_keys(kMenuViewResults), true},
        {"settings password window", menu_keys(kMenuPrizeSettings), false},
        {"input box of the main title", menu_keys(1), false},
        {"message box of Start without a level", {}, false},
        {"file dialog of the background picture", menu_keys(6, {"Right", "Return"}), false},
        {"font dialog of the main title", menu_keys(8, {"Right", "Return"}), false},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.what);
        const std::vector<std::string> before = session_.visible_windows();
        if (w.menu.empty()) {
            ASSERT_TRUE(session_.click(kProjector.x + kStartX, kProjector.y + kStartY));
        } else {
            ASSERT_NO_FATAL_FAILURE(
                use_menu(session_, kProjector.x + kBackgroundX, kProjector.y + kBackgroundY, w.menu));
        }
        const auto id = new_window(session_, before);
        ASSERT_TRUE(id.has_value()) << "the " << w.what << " did not open";
        // A window may still be placed and painted once it shows, and nothing tells when it is.
        Session::sleep_ms(300);
        shot_for_review(session_, std::string("projector-") + w.what);
        const auto g = session_.window_geometry(*id);
        ASSERT_TRUE(g.has_value());
        if (w.covers) {
            EXPECT_EQ(*g, kProjector);
        } else {
            expect_centred(*g);
        }
        ASSERT_TRUE(session_.press_keys({"Escape"}));
        ASSERT_TRUE(session_.wait_for_window_gone(*id, 5s)) << "Escape did not close the " << w.what;
    }
    EXPECT_TRUE(session_.program_running());
}

// Bands of `mask` rows holding any of its pixels, rows fewer than `join` apart taken as one:
// the lines of text on a screen. Each band's first and last row.
std::vector<std::pair<int, int>> ink_bands(const std::vector<std::vector<bool>>& mask, int join) {
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < static_cast<int>(mask.size()); ++y) {
        const auto& row = mask[static_cast<std::size_t>(y)];
        if (std::find(row.begin(), row.end(), true) == row.end()) continue;
        if (!bands.empty() && y - bands.back().second <= join) {
            bands.back().second = y;
        } else {
            bands.emplace_back(y, y);
        }
    }
    return bands;
}

// The runs of columns with ink between `top` and `bottom`, runs fewer than `join` columns
// apart taken as one: the fields of a line.
int ink_runs(const std::vector<std::vector<bool>>& mask, int top, int bottom, int join) {
    const std::size_t width = mask.empty() ? 0 : mask.front().size();
    int runs = 0, last = -join - 1;
    for (std::size_t x = 0; x < width; ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && !ink; ++y) ink = mask[static_cast<std::size_t>(y)][x];
        if (!ink) continue;
        if (static_cast<int>(x) - last > join) ++runs;
        last = static_cast<int>(x);
    }
    return runs;
}

// A spreadsheet's list (number, name, department) on a 1280 x 720 projector, the commonest in
// halls, with the prize picture in its place: a draw of five shows five winners, their fields
// apart, above the level selector and clear of the picture, and no line that counts them.
TEST(ProjectorBoardTest, FiveWinnersOfASpreadsheetListAllShowOnA720pProjector) {
    Session session(1280, 720);
    const char* const names[] = {"赵静明", "钱伟", "孙秀英", "李娜", "周建华", "吴敏"};
    const char* const departments[] = {"市场部", "人力资源部", "研发部", "客服中心", "销售部"};
    std::string list;
    for (int i = 1; i <= 30; ++i)
        list += "A" + std::to_string(10000 + i) + "\t" + names[i % 6] + "\t" + departments[i % 5] + "\r\n";
    session.write_file(kPoolFileName, text::gbk(list));
    // One level of five drawn at once; the names in a colour nothing else on the screen has.
    std::string config = "[zbt]\r\n";
    for (const char* level : {"特等奖", "一等奖", "二等奖", "三等奖", "四等奖", "五等奖", "六等奖", "七等奖"}) {
        const bool drawn = std::string(level) == kLevelName;
        config += std::string(level) + "=" + (drawn ? level : "") + "\r\n" + level + "人数=" + (drawn ? "5" : "") +
                  "\r\n" + level + "一次抽取人数=" + (drawn ? "5" : "1") + "\r\n";
    }
    config += "禁用特效=真\r\n[yanse]\r\n中奖人字体=宋体\r\n中奖人字体大小=40\r\n中奖人字体颜色=16711935\r\n";
    session.write_file(kConfigFileName, text::gbk(config));
    session.write_file(std::string(kPrizePictureFolder) + "/2.jpg", "");
    ASSERT_EQ(session.run({"convert", "-size", "270x220", "xc:blue",
                           (session.run_directory() / kPrizePictureFolder / "2.jpg").string()},
                          20)
                  .exit_code,
              0);
    session.start_program();
    const WindowGeometry screen{0, 0, 1280, 720};
    std::string seen;
    ASSERT_FALSE(wait_for_window_at(session, screen, seen).empty()) << "no full-screen window:" << seen;

    // The selector's row sits 40 pixels above the bottom; the picture at its design place, as
    // a share of the screen.
    const int row_top = 720 - 30 - 40;
    const WindowGeometry picture{728 * 1280 / 1024, 440 * 720 / 768, 270, 220};
    Session::sleep_ms(500);  // as after wait_for_main_window: the event loop takes input
    ASSERT_NO_FATAL_FAILURE(choose_first_level(session, 234, row_top + 15));
    ASSERT_TRUE(session.press_keys({"Return"}));  // Start has the keyboard once a level is chosen
    Session::sleep_ms(1000);                      // a roll of a second before Stop
    ASSERT_TRUE(session.press_keys({"Return"}));
    std::vector<std::string> lines;
    Session::wait_until(
        [&] {
            lines = crlf_lines(session.read_file(kResultsFileName).value_or(""));
            return lines.size() == 5;
        },
        10s);
    ASSERT_EQ(lines.size(), 5u) << "the draw did not fix five winners";
    // The board painted: five lines of names on the screen.
    fs::path shot;
    std::vector<std::vector<bool>> mask;
    Session::wait_until(
        [&] {
            shot = session.screenshot("projector-board");
            mask = session.colour_mask(shot, screen, "rgb(255,0,255)");
            return ink_bands(mask, 6).size() == 5;
        },
        10s);
    shot_for_review(session, "projector-720-three-fields-batch-5");

    ASSERT_EQ(mask.size(), 720u) << "the screenshot could not be read";
    const auto bands = ink_bands(mask, 6);
    ASSERT_EQ(bands.size(), 5u) << "not five lines of names on the screen";
    for (const auto& [top, bottom] : bands) {
        EXPECT_LT(bottom, row_top) << "a line reaches the selector's row";
        EXPECT_EQ(ink_runs(mask, top, bottom, 16), 3) << "a line of rows " << top << "-" << bottom
                                                      << " is not a number, a name and a department apart";
    }
    EXPECT_EQ(session.colour_pixels(shot, picture, "rgb(255,0,255)"), 0) << "names on the prize picture";
    if (::testing::Test::HasFailure()) session.report_failure();
}

// A batch of 20 that uses the list up, on a laptop and on a portrait screen: the message that
// says so opens on the screen, over none of the winners, who stay readable while it is up.
TEST(MessageBesideTheBoardTest, TheListUsedUpMessageCoversNoWinner) {
    const struct {
        const char* name;
        int width, height;
    } screens[] = {{"1366x768", 1366, 768}, {"1080x1920", 1080, 1920}};
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        Session session(s.width, s.height);
        const char* const names[] = {"赵静明", "钱伟", "孙秀英", "李娜", "周建华", "吴敏"};
        const char* const departments[] = {"市场部", "人力资源部", "研发部", "客服中心", "销售部"};
        std::string list;
        for (int i = 1; i <= 20; ++i)
            list +=
                "A" + std::to_string(10000 + i) + "\t" + names[i % 6] + "\t" + departments[i % 5] + "\r\n";
        session.write_file(kPoolFileName, text::gbk(list));
        std::string config = text::to_utf8(one_level_config(100, 20));
        config += "[yanse]\r\n中奖人字体=宋体\r\n中奖人字体大小=40\r\n中奖人字体颜色=16711935\r\n";
        session.write_file(kConfigFileName, text::gbk(config));
        session.start_program();
        const WindowGeometry screen{0, 0, s.width, s.height};
        std::string seen;
        ASSERT_FALSE(wait_for_window_at(session, screen, seen).empty()) << "no full-screen window:" << seen;

        // The selector's row sits 40 pixels above the bottom.
        Session::sleep_ms(500);  // as after wait_for_main_window: the event loop takes input
        ASSERT_NO_FATAL_FAILURE(choose_first_level(session, 234, s.height - 30 - 40 + 15));
        ASSERT_TRUE(session.press_keys({"Return"}));  // Start has the keyboard once a level is chosen
        Session::sleep_ms(1000);                      // a roll of a second before Stop
        ASSERT_TRUE(session.press_keys({"Return"}));
        const auto box = session.find_windows_by_name(kDefaultCaption, 10);
        ASSERT_EQ(box.size(), 1u) << "no message that the list is used up";
        ASSERT_TRUE(Session::wait_until([&] { return session.focused_window() == box.front(); }, 10s))
            << "the message did not take the keyboard; focus is on " << session.focused_window();
        const auto g = session.window_geometry(box.front());
        ASSERT_TRUE(g.has_value());
        shot_for_review(session, std::string("list-used-up-message-") + s.name);
        EXPECT_TRUE(g->x >= 0 && g->y >= 0 && g->x + g->width <= s.width && g->y + g->height <= s.height)
            << *g << " is not all on the screen";
        ASSERT_TRUE(session.press_keys({"Return"}));
        ASSERT_TRUE(session.wait_for_window_gone(box.front(), 5s)) << "OK did not close the message";
        // The board repaints where the box was, and nothing on the screen says when it has: a
        // pause, so that the shot below shows the board and not what the box left behind.
        Session::sleep_ms(500);
        EXPECT_EQ(crlf_lines(session.read_file(kResultsFileName).value_or("")).size(), 20u);

        // The board as it stood behind the box: none of the names' ink where the box was.
        const fs::path board = session.screenshot("board-after-message");
        EXPECT_GT(session.colour_pixels(board, screen, "rgb(255,0,255)"), 0) << "no winners on the board";
        EXPECT_EQ(session.colour_pixels(board, *g, "rgb(255,0,255)"), 0)
            << "the message at " << *g << " covered winners";
        if (::testing::Test::HasFailure()) session.report_failure();
    }
}

}  // namespace
}  // namespace tirabel::e2e
