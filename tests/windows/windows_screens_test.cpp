// tirabel.exe on the screens Windows laptops have: 1920 x 1080 at 125 % and at 150 % (Wine's
// LogPixels 120 and 144). A big company's list of number, name and department; a batch of 20
// winners must show whole on the board, the prize picture at the screen's own pixels, and what
// the program opens must lie on the screen.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "windows_fixture.h"

namespace tirabel::e2e {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kListSize = 10000;
constexpr int kWinners = 20;
constexpr int kQuota = 100;
// The prize picture's box at its design size, in points.
constexpr int kPictureWidth = 270;
constexpr int kPictureHeight = 220;
// A title bar's height, in points, with room to spare.
constexpr int kTitleBar = 30;

struct Scaling {
    const char* name;
    int log_pixels;

    double ratio() const { return log_pixels / 96.0; }
    // A place or a length in the program's points, in the screen's pixels.
    int pixels(double points) const { return static_cast<int>(points * ratio()); }
    // The screen in the program's points.
    double points_wide() const { return kWidth / ratio(); }
    double points_high() const { return kHeight / ratio(); }
};

void PrintTo(const Scaling& s, std::ostream* out) {
    *out << s.name << " % (LogPixels " << s.log_pixels << ")";
}

// Entry `n` of the list, as the spreadsheet saves it (GBK): a number, a name of two to four
// characters, a department of three to seven.
std::string list_entry(int n) {
    const char* const surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                    "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "欧阳"};
    const char* const given[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽", "强",   "磊", "军",  "洋",
                                 "勇", "艳", "杰", "娟",   "涛", "明", "超", "秀兰", "霞", "建华"};
    const char* const departments[] = {"市场部", "人力资源部", "研发中心",   "客服中心", "销售部",
                                       "财务部", "法务部",     "信息技术部", "行政部",   "华东区销售一部"};
    char number[16];
    std::snprintf(number, sizeof number, "A%05d", n);
    return text::gbk(std::string(number) + "\t" + surnames[n % 20] + given[(n / 20) % 21] + "\t" +
                     departments[(n / 7) % 10]);
}

std::string company_list() {
    std::string text;
    for (int n = 0; n < kListSize; ++n) text += list_entry(n) + "\r\n";
    return text;
}

// 一等奖: 100 places, 20 drawn at once; the names in a colour nothing else on the screen has.
std::string company_config() {
    return one_level_config(kQuota, kWinners) +
           text::gbk("[yanse]\r\n中奖人字体=宋体\r\n中奖人字体大小=40\r\n中奖人字体颜色=16711935\r\n");
}

bool is_name_ink(const Rgb& p) { return p.r > 160 && p.b > 160 && p.g < 100; }

// The prize picture: a chequerboard of single pixels, blue and yellow. Shown at the screen's
// own pixels it stays one; enlarged or shifted by part of a pixel it turns to stripes or mud.
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};

bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

// PNG bytes of the chequerboard, big enough to fill the box at 150 % with pixels to spare.
std::string chequerboard_png(Session& session) {
    const int width = 600, height = 500;
    const fs::path ppm = session.temp_root() / "chequerboard.ppm";
    const fs::path png = session.temp_root() / "chequerboard.png";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Rgb& c = (x + y) % 2 ? kYellow : kBlue;
                out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
            }
    }
    if (session.run({"convert", ppm.string(), "png:" + png.string()}, 20).exit_code != 0) return {};
    std::ifstream in(png, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A screenshot's pixels, row by row.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Rows holding ink of the names, rows fewer than `join` apart taken as one: the lines of
// the board. Each band's first and last row.
std::vector<std::pair<int, int>> ink_bands(const Shot& shot, int join) {
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < shot.height; ++y) {
        bool ink = false;
        for (int x = 0; x < shot.width && !ink; ++x) ink = is_name_ink(shot.at(x, y));
        if (!ink) continue;
        if (!bands.empty() && y - bands.back().second <= join) {
            bands.back().second = y;
        } else {
            bands.emplace_back(y, y);
        }
    }
    return bands;
}

// The runs of columns with ink between rows `top` and `bottom`, runs fewer than `join` columns
// apart taken as one: the fields on a line of the board. Each run's first and last column.
std::vector<std::pair<int, int>> ink_runs(const Shot& shot, int top, int bottom, int join) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < shot.width; ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && !ink; ++y) ink = is_name_ink(shot.at(x, y));
        if (!ink) continue;
        if (!runs.empty() && x - runs.back().second <= join) {
            runs.back().second = x;
        } else {
            runs.emplace_back(x, x);
        }
    }
    return runs;
}

class WindowsScreensTest : public WindowsProgramTest, public ::testing::WithParamInterface<Scaling> {
protected:
    WindowsScreensTest() : WindowsProgramTest(kWidth, kHeight) {}

    void SetUp() override {
        ASSERT_TRUE(set_log_pixels(GetParam().log_pixels)) << "wine reg add LogPixels failed";
    }

    void TearDown() override {
        WindowsProgramTest::TearDown();
        // The prefix is shared with the other windows tests, which expect 100 %.
        EXPECT_TRUE(set_log_pixels(96)) << "LogPixels not set back to 96";
    }

    // The desktop's scale for the programs Wine starts from now on.
    bool set_log_pixels(int dots_per_inch) {
        ::setenv("WINEDEBUG", "-all", 1);
        const CommandResult added =
            session_.run({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                          "REG_DWORD", "/d", std::to_string(dots_per_inch), "/f"},
                         60);
        const CommandResult waited = session_.run({"wineserver", "-w"}, 60);
        return added.exit_code == 0 && waited.exit_code == 0;
    }

    Shot take_shot(const fs::path& png) {
        Shot shot{kWidth, kHeight, {}};
        if (session_.save_screenshot(png)) shot.rgb = session_.rgb_pixels(png, {0, 0, kWidth, kHeight});
        return shot;
    }

    // A window of the program opened by the menu item at `position`, with a right press on the
    // background at the screen's right edge (the prize picture and the names are further in).
    std::string open_from_menu(int position) {
        const Scaling s = GetParam();
        const std::vector<std::string> before = session_.visible_windows();
        const auto menu = open_popup(s.pixels(s.points_wide() - 30), s.pixels(s.points_high() / 2), 3);
        if (menu.empty()) {
            ADD_FAILURE() << "the popup menu did not open";
            return {};
        }
        std::vector<std::string> keys(static_cast<std::size_t>(position), "Down");
        keys.push_back("Return");
        EXPECT_TRUE(session_.press_keys(keys));
        wait_for_popup_closed(menu);
        std::vector<std::string> added;
        Session::wait_until(
            [&] {
                added = new_windows(before);
                return added.size() == 1;
            },
            10s);
        if (added.size() != 1) {
            ADD_FAILURE() << added.size() << " new windows after menu item " << position << ", expected 1";
            return {};
        }
        Session::sleep_ms(500);
        return added.front();
    }
};

TEST_P(WindowsScreensTest, BatchOfTwentyPictureAndDialogsFitTheScreen) {
    const Scaling s = GetParam();
    const std::string picture = chequerboard_png(session_);
    ASSERT_FALSE(picture.empty()) << "no chequerboard picture";
    ASSERT_NO_FATAL_FAILURE(start_windows(company_config(), company_list(),
                                          {{std::string(kPrizePictureFolder) + "/2.jpg", picture}}));

    // The level selector sits 40 points above the bottom, 30 high; Start keeps its design place,
    // across the middle.
    const double selector_top = s.points_high() - 30 - 40;
    ASSERT_NO_FATAL_FAILURE(choose_level(s.pixels(234), s.pixels(selector_top + 15)));
    ASSERT_TRUE(session_.click(kWidth / 2, s.pixels(kStartY)));
    Session::sleep_ms(1500);
    ASSERT_TRUE(session_.click(kWidth / 2, s.pixels(kStartY)));  // Stop has taken Start's place
    const std::vector<std::string> lines = crlf_lines(wait_for_results(kWinners));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kWinners)) << "the draw did not fix a batch of 20";
    std::set<std::string> list, winners;
    for (int n = 0; n < kListSize; ++n) list.insert(list_entry(n));
    const std::string suffix = text::gbk(std::string("  ------  ") + kLevelName);
    for (const std::string& line : lines) {
        ASSERT_GT(line.size(), suffix.size());
        ASSERT_EQ(line.substr(line.size() - suffix.size()), suffix) << text::to_utf8(line);
        const std::string entry = line.substr(0, line.size() - suffix.size());
        EXPECT_EQ(list.count(entry), 1u) << "winner " << text::to_utf8(entry) << " is not in the list";
        winners.insert(entry);
    }
    EXPECT_EQ(winners.size(), lines.size()) << "a winner was drawn twice";

    Session::sleep_ms(800);
    const std::string label = std::string("windows-") + s.name;
    const fs::path board_png = session_.temp_root() / "board.png";
    const Shot board = take_shot(board_png);
    shot_for_review(label + "-board-20");
    ASSERT_EQ(board.rgb.size(), static_cast<std::size_t>(kWidth) * kHeight * 3) << "no screenshot";

    // The prize picture: at its design size in the screen's pixels, each of its pixels on one
    // of the screen's.
    const auto blue = session_.colour_box(board_png, {0, 0, kWidth, kHeight}, "rgb(0,0,255)");
    ASSERT_TRUE(blue.has_value()) << "no prize picture on the screen: " << board_png;
    const WindowGeometry box = *blue;
    EXPECT_LE(std::abs(box.width - kPictureWidth * s.ratio()), 1.5) << "the prize picture's box is " << box;
    EXPECT_LE(std::abs(box.height - kPictureHeight * s.ratio()), 1.5) << "the prize picture's box is " << box;
    long mixed = 0, repeated = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x) {
            const Rgb p = board.at(x, y);
            const bool is_blue = near(p, kBlue);
            mixed += !is_blue && !near(p, kYellow);
            if (x > box.x) repeated += is_blue == near(board.at(x - 1, y), kBlue);
        }
    const long area = static_cast<long>(box.width) * box.height;
    EXPECT_LT(mixed, area / 100) << mixed << " of " << area
                                 << " pixels of the picture are neither blue nor yellow";
    EXPECT_LT(repeated, area / 100) << repeated << " of " << area
                                    << " pixels of the picture repeat their left one";

    // The board: twenty lines of three fields, in one or more columns, every field starting
    // where the same field of the column's other lines starts; above the selector, clear of the
    // picture and of the screen's edges.
    const std::vector<std::pair<int, int>> bands = ink_bands(board, s.pixels(4));
    ASSERT_FALSE(bands.empty()) << "no names on the screen: " << board_png;
    int cells = 0;
    std::vector<std::vector<int>> field_starts;  // of each column's first line
    for (const auto& [top, bottom] : bands) {
        const auto runs = ink_runs(board, top, bottom, s.pixels(10));
        EXPECT_EQ(runs.size() % 3, 0u) << "the line at rows " << top << "-" << bottom << " has "
                                       << runs.size() << " fields, not three for each column";
        EXPECT_LT(bottom, s.pixels(selector_top)) << "a line reaches the selector's row";
        EXPECT_GT(runs.front().first, 1) << "a line is cut by the screen's left edge";
        EXPECT_LT(runs.back().second, kWidth - 2) << "a line is cut by the screen's right edge";
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const std::size_t column = i / 3;
            if (field_starts.size() <= column) field_starts.emplace_back();
            std::vector<int>& starts = field_starts[column];
            if (starts.size() <= i % 3) {
                starts.push_back(runs[i].first);
            } else {
                EXPECT_LE(std::abs(runs[i].first - starts[i % 3]), s.pixels(4))
                    << "field " << i % 3 + 1 << " of column " << column + 1 << " at rows " << top << "-"
                    << bottom << " starts at " << runs[i].first << ", above at " << starts[i % 3];
            }
        }
        cells += static_cast<int>(runs.size() / 3);
    }
    EXPECT_EQ(cells, kWinners) << "not twenty winners on the screen: " << bands.size() << " lines";
    long on_picture = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x) on_picture += is_name_ink(board.at(x, y));
    EXPECT_EQ(on_picture, 0) << "names on the prize picture";

    // The results page covers the screen; the exit question opens centred across it, clear of the winners.
    const std::string page = open_from_menu(kMenuViewResults);
    ASSERT_FALSE(page.empty());
    shot_for_review(label + "-results-page");
    const WindowGeometry screen{0, 0, kWidth, kHeight};
    EXPECT_EQ(session_.window_geometry(page), screen) << "the results page";
    ASSERT_TRUE(session_.press_keys({"Escape"}));
    ASSERT_TRUE(session_.wait_for_window_gone(page, 5s)) << "Escape did not close the results page";

    const std::string question = open_from_menu(kMenuExit);
    ASSERT_FALSE(question.empty());
    shot_for_review(label + "-exit-question");
    const auto g = session_.window_geometry(question);
    ASSERT_TRUE(g.has_value());
    EXPECT_TRUE(g->x >= 0 && g->y >= 0 && g->x + g->width <= kWidth && g->y + g->height <= kHeight)
        << "the exit question at " << *g << " is not within the screen";
    EXPECT_LE(std::abs(2 * g->x + g->width - kWidth), 1)
        << "the exit question at " << *g << " is not centred";
    // It opens clear of the winners still on the board, title bar included (Wine without a
    // window manager shows only what lies below the bar).
    long on_names = 0;
    for (int y = std::max(0, g->y - s.pixels(kTitleBar)); y < std::min(kHeight, g->y + g->height); ++y)
        for (int x = std::max(0, g->x); x < std::min(kWidth, g->x + g->width); ++x)
            on_names += is_name_ink(board.at(x, y));
    EXPECT_EQ(on_names, 0) << "the exit question at " << *g << " covers winners";
    ASSERT_NO_FATAL_FAILURE(confirm_exit_and_expect_gone());
}

INSTANTIATE_TEST_SUITE_P(Laptops, WindowsScreensTest,
                         ::testing::Values(Scaling{"125", 120}, Scaling{"150", 144}),
                         [](const auto& info) { return std::string("Percent") + info.param.name; });

}  // namespace
}  // namespace tirabel::e2e
