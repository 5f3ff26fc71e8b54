// The real program on a Wayland desktop: weston nested in Xvfb, with the program on Qt's
// Wayland platform or as an X program through weston's Xwayland. There is no X window to ask
// about on Wayland, so the checks read what the desktop shows (screenshots of weston's outputs:
// the window's background is pure red, weston's own desktop and panel are not), the results
// file, the configuration file and what the program printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace tirabel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kRed = "rgb(255,0,0)";
// The open list of the level selector (the closed selector is shaded, not one colour).
constexpr const char* kListColour = "rgb(255,168,255)";
const WindowGeometry kScreen{0, 0, Session::kScreenWidth, Session::kScreenHeight};

struct DesktopCase {
    const char* name;
    Desktop desktop;
    // weston shows no X popup window over a full-screen X window: the level list of the
    // program through Xwayland opens and takes keys there, unseen.
    bool list_shows;
};

void PrintTo(const DesktopCase& c, std::ostream* out) { *out << c.name; }

// Red pixels in the 8 x 8 squares at the four corners of `area`, clockwise from the top left.
std::vector<long> red_corners(Session& session, const fs::path& shot, const WindowGeometry& area) {
    std::vector<long> red;
    for (const auto& [x, y] : {std::pair{area.x, area.y}, std::pair{area.x + area.width - 8, area.y},
                               std::pair{area.x + area.width - 8, area.y + area.height - 8},
                               std::pair{area.x, area.y + area.height - 8}})
        red.push_back(session.colour_pixels(shot, {x, y, 8, 8}, kRed));
    return red;
}

// Waits until the window's red reaches the four corners of `output`: it is full screen there,
// with no panel in front. False, with the red pixels last seen at the corners in `seen`, when
// it does not come to that.
bool wait_for_show_on(Session& session, const WindowGeometry& output, std::string& seen,
                      std::chrono::milliseconds timeout = 15s) {
    const fs::path shot = session.temp_root() / "show.png";
    return Session::wait_until(
        [&] {
            if (!session.save_screenshot(shot)) return false;
            const std::vector<long> red = red_corners(session, shot, output);
            seen = ::testing::PrintToString(red);
            return std::all_of(red.begin(), red.end(), [](long n) { return n == 64; });
        },
        timeout);
}

// Waits until the level selector's list shows on `output`.
bool wait_for_level_list(Session& session, const WindowGeometry& output) {
    const fs::path shot = session.temp_root() / "list.png";
    return Session::wait_until(
        [&] {
            return session.save_screenshot(shot) && session.colour_pixels(shot, output, kListColour) > 500;
        },
        5s);
}

// The place of the main title stored in the configuration file, nullopt while it has none.
std::optional<std::pair<int, int>> stored_title_place(const std::string& config) {
    std::optional<int> left, top;
    for (const std::string& line : crlf_lines(config)) {
        for (auto [key, value] : {std::pair{"标签1左边=", &left}, std::pair{"标签1顶边=", &top}}) {
            const std::string gbk_key = text::gbk(key);
            if (line.starts_with(gbk_key)) *value = std::atoi(line.c_str() + gbk_key.size());
        }
    }
    if (!left || !top) return std::nullopt;
    return std::pair{*left, *top};
}

class DesktopTest : public ProgramFixture, public ::testing::WithParamInterface<DesktopCase> {
protected:
    // The fixture's event with a quota of 6 for the drawn level: a batch by keyboard and a
    // batch by mouse.
    static std::string config() {
        std::string text = event_config();
        const std::string five = text::gbk(std::string(kLevelName) + "人数=5");
        text.replace(text.find(five), five.size(), text::gbk(std::string(kLevelName) + "人数=6"));
        return text;
    }

    // Presses the left button at `x`,`y`, moves by `dx`,`dy` with the button held and lets go,
    // as the operator drags the main title into place. Returns the place stored for it once it
    // differs from `before`, or what is stored after 3 s.
    std::optional<std::pair<int, int>> drag_title(int x, int y, int dx, int dy,
                                                  std::optional<std::pair<int, int>> before) {
        for (const auto& step : std::vector<std::vector<std::string>>{
                 {"mousemove", std::to_string(x), std::to_string(y)},
                 {"mousedown", "1"},
                 {"mousemove", std::to_string(x + dx / 2), std::to_string(y + dy / 2)},
                 {"mousemove", std::to_string(x + dx), std::to_string(y + dy)},
                 {"mouseup", "1"}}) {
            EXPECT_EQ(session_.xdotool(step).exit_code, 0);
            Session::sleep_ms(150);  // the drag's pace: each step a moment after the last, as a hand
        }
        std::optional<std::pair<int, int>> stored;
        Session::wait_until(
            [&] {
                stored = stored_title_place(session_.read_file(kConfigFileName).value_or(""));
                return stored != before;
            },
            3s);
        return stored;
    }
};

// One program run does what an evening asks of it: full screen, a level chosen in the list
// with the keyboard, a batch drawn by keyboard and one by mouse, the title moved.
TEST_P(DesktopTest, FullScreenDrawsByKeyboardAndMouseAndMovesTheTitle) {
    const DesktopCase& c = GetParam();
    session_.start_weston(c.desktop, {kScreen});
    session_.write_file(kPoolFileName, event_pool());
    session_.write_file(kConfigFileName, config());
    session_.start_program();

    std::string red;
    ASSERT_TRUE(wait_for_show_on(session_, kScreen, red))
        << "the window does not cover weston's output " << kScreen
        << "; red pixels of 64 at its corners (clockwise from the top left): " << red;
    // The pointer starts in the middle of the screen, in the draw area below: it goes to the
    // level selector now, and weston draws it there when it gets round to it.
    ASSERT_EQ(
        session_.xdotool({"mousemove", std::to_string(kSelectorX), std::to_string(kSelectorY)}).exit_code, 0);
    // A head start for weston: two shots alike below tell the pointer at rest only once it has
    // begun to move, and nothing tells when that is.
    Session::sleep_ms(300);
    shot_for_review(std::string(c.name) + "-started");

    // The level, chosen in the list with the keyboard: Return there chooses the level and
    // does nothing else. A draw would put Stop in Start's place and names in the names line.
    const WindowGeometry draw_area{0, 180, kScreen.width, 240};
    const fs::path before = session_.temp_root() / "before-choice.png";
    const fs::path again = session_.temp_root() / "before-choice-again.png";
    ASSERT_TRUE(session_.save_screenshot(before));
    for (int i = 0; i < 20; ++i) {  // the same twice running: the pointer has come to rest
        Session::sleep_ms(200);
        ASSERT_TRUE(session_.save_screenshot(again));
        if (session_.differing_pixels(before, again, draw_area) == 0) break;
        fs::rename(again, before);
    }
    ASSERT_TRUE(session_.click(kSelectorX, kSelectorY));
    if (c.list_shows)
        ASSERT_TRUE(wait_for_level_list(session_, kScreen)) << "the level selector's list did not open";
    else
        Session::sleep_ms(700);  // no list to wait for on this desktop: time for the click to land
    shot_for_review(std::string(c.name) + "-list");
    ASSERT_TRUE(session_.press_keys({"Home", "Return"}));
    Session::sleep_ms(700);  // time for a draw to show, if Return started one: none may
    const fs::path after = session_.temp_root() / "after-choice.png";
    ASSERT_TRUE(session_.save_screenshot(after));
    ASSERT_EQ(session_.differing_pixels(before, after, draw_area), 0)
        << "Return in the level list started a draw";
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value());

    // A batch by keyboard: choosing the level gave Start the keyboard, and then Stop.
    ASSERT_TRUE(session_.press_keys({"Return"}));
    Session::sleep_ms(500);  // a roll of half a second, in which nothing may be written
    shot_for_review(std::string(c.name) + "-rolling");
    EXPECT_FALSE(session_.read_file(kResultsFileName).has_value()) << "winners recorded while rolling";
    ASSERT_TRUE(session_.press_keys({"Return"}));
    const std::string first = wait_for_results(kBatchSize);
    ASSERT_NO_FATAL_FAILURE(expect_one_batch(first));

    // A batch by mouse: Start and Stop share one place.
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    Session::sleep_ms(500);  // a roll of half a second, in which nothing may be written
    EXPECT_EQ(session_.read_file(kResultsFileName).value_or(""), first) << "winners recorded while rolling";
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    const std::string both = wait_for_results(2 * kBatchSize);
    shot_for_review(std::string(c.name) + "-drawn");
    ASSERT_TRUE(both.starts_with(first)) << text::to_utf8(both);
    const std::vector<std::string> lines = crlf_lines(both);
    EXPECT_EQ(lines.size(), 2 * kBatchSize) << text::to_utf8(both);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size())
        << "a winner was drawn twice:\n"
        << text::to_utf8(both);

    // The title follows the pointer while the button is held, twice, and is stored where it
    // was let go; the desktop is not asked for a grab it refuses.
    const auto first_place = drag_title(300, 50, 40, 30, std::nullopt);
    ASSERT_TRUE(first_place) << "no place stored for the main title after a drag";
    const auto second_place = drag_title(300 + 40, 50 + 30, -20, 10, first_place);
    ASSERT_TRUE(second_place);
    EXPECT_EQ(second_place->first - first_place->first, -20);
    EXPECT_EQ(second_place->second - first_place->second, 10);
    shot_for_review(std::string(c.name) + "-title-moved");
    EXPECT_EQ(session_.program_log().find("grabbing the mouse"), std::string::npos) << "program output:\n"
                                                                                    << session_.program_log();
    EXPECT_TRUE(session_.program_running());
}

INSTANTIATE_TEST_SUITE_P(Weston, DesktopTest,
                         ::testing::Values(DesktopCase{"Wayland", Desktop::wayland, true},
                                           DesktopCase{"Xwayland", Desktop::xwayland, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A laptop with a projector beside it, on Wayland. The program cannot learn where the pointer
// is: the show goes where the desktop puts a new window, which for weston is the screen with
// the pointer, and is laid out for that screen's size.
TEST(WaylandProjectorTest, ShowGoesWhereTheDesktopPutsNewWindows) {
    const WindowGeometry laptop{0, 0, 1024, 768};
    const WindowGeometry projector{1024, 0, 1280, 800};
    const struct {
        const char* pointer_on;
        WindowGeometry show;
        WindowGeometry other;
    } cases[] = {
        {"projector", projector, laptop},
        {"laptop", laptop, projector},
    };
    // Failures so far in this test: each case reports its own.
    const auto failures = [] {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("pointer on the ") + c.pointer_on);
        const int failures_before = failures();
        Session session(laptop.width + projector.width, projector.height);
        session.start_weston(Desktop::wayland, {laptop, projector});
        const std::string x = std::to_string(c.show.x + c.show.width / 2);
        const std::string y = std::to_string(c.show.y + c.show.height / 2);
        ASSERT_EQ(session.xdotool({"mousemove", x, y}).exit_code, 0);
        session.write_file(kPoolFileName, event_pool());
        session.write_file(kConfigFileName, event_config());
        session.start_program();

        std::string red;
        EXPECT_TRUE(wait_for_show_on(session, c.show, red))
            << "the window does not cover the output " << c.show
            << "; red pixels of 64 at its corners (clockwise from the top left): " << red;
        const fs::path shot = session.temp_root() / "screens.png";
        ASSERT_TRUE(session.save_screenshot(shot));
        EXPECT_EQ(session.colour_pixels(shot, c.other, kRed), 0)
            << "the window reaches the output " << c.other;
        // Laid out for this output: the level selector sits 40 px above its bottom edge.
        ASSERT_TRUE(session.click(c.show.x + kSelectorX, c.show.y + c.show.height - 55));
        EXPECT_TRUE(wait_for_level_list(session, c.show)) << "no level selector 40 px above the bottom";
        if (const char* folder = std::getenv("TIRABEL_E2E_SHOTS"); folder && *folder)
            session.save_screenshot(fs::path(folder) /
                                    (std::string("projector-pointer-on-") + c.pointer_on + ".png"));
        if (failures() > failures_before) session.report_failure();
    }
}

}  // namespace
}  // namespace tirabel::e2e
