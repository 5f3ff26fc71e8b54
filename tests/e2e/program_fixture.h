#pragma once
// The real program started on a prepared run directory, with what a test needs to operate it
// as the presenter does: the level selector, the buttons, the popup menu and its message boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "text/codec.h"

namespace tirabel::e2e {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kPoolFileName = "抽奖号码库.txt";
constexpr const char* kConfigFileName = "peizhi.a";
constexpr const char* kResultsFileName = "抽奖结果.txt";
constexpr const char* kPrizePictureFolder = "奖品图片";
constexpr const char* kLevelName = "一等奖";
constexpr int kPoolSize = 30;
constexpr std::size_t kBatchSize = 3;

// Captions of the windows the tests wait for.
constexpr const char* kMainWindowTitle = "Tirabel Ver2.5";
constexpr const char* kExitCaption = "确定退出吗？";
constexpr const char* kForfeitCaption = "确定放弃当前中奖人？";
constexpr const char* kNoLevelCaption = "信息提示";
constexpr const char* kDefaultCaption = "信息：";
constexpr const char* kPasswordCaption = "密码设置！";

// Places on the 1024x768 screen after startup. Start and Stop share one place.
constexpr int kStartX = 511;
constexpr int kStartY = 225;
constexpr int kSelectorX = 234;
constexpr int kSelectorY = 713;
// Background with no control on it: a right press there opens the popup menu.
constexpr int kBackgroundX = 900;
constexpr int kBackgroundY = 600;

// Positions in the popup menu, counted from 1 (the first Down highlights item 1).
constexpr int kMenuPrizeSettings = 3;
constexpr int kMenuViewResults = 4;
constexpr int kMenuForfeit = 10;
constexpr int kMenuReset = 11;
constexpr int kMenuExit = 12;

inline std::string pool_entry(int n) { return (n < 10 ? "P0" : "P") + std::to_string(n); }

enum class OtherLevels { nameless, named };

// One level, 一等奖, with `quota` places drawn `batch` at a time. The other seven levels either
// have no name and no quota (so they are not offered), or keep their usual names with a quota
// of 5. The batch key of the first level must be non-empty, or startup keeps every batch at 1.
// No celebration, so nothing covers the screen after a draw.
inline std::string one_level_config(int quota, int batch, OtherLevels others = OtherLevels::nameless) {
    const char* const levels[] = {"特等奖", "一等奖", "二等奖", "三等奖",
                                  "四等奖", "五等奖", "六等奖", "七等奖"};
    std::string text = "[zbt]\r\n";
    for (const char* level : levels) {
        const bool drawn = std::string(level) == kLevelName;
        const bool named = drawn || others == OtherLevels::named;
        text += std::string(level) + "=" + (named ? level : "") + "\r\n";
        text += std::string(level) + "人数=" + (drawn ? std::to_string(quota) : named ? "5" : "") + "\r\n";
        text += std::string(level) + "一次抽取人数=" + (drawn ? std::to_string(batch) : "1") + "\r\n";
    }
    text += "禁用特效=真\r\n";
    return text::gbk(text);
}

// 一等奖 with a quota of 5 drawn 3 at a time.
inline std::string event_config(OtherLevels others = OtherLevels::nameless) {
    return one_level_config(5, static_cast<int>(kBatchSize), others);
}

inline std::string event_pool() {
    std::string text;
    for (int n = 1; n <= kPoolSize; ++n) text += pool_entry(n) + "\r\n";
    return text;
}

// Splits at CR LF; a last piece without CR LF is returned as a line too.
inline std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find("\r\n", begin);
        if (end == std::string::npos) {
            lines.push_back(text.substr(begin));
            break;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 2;
    }
    return lines;
}

class ProgramFixture : public ::testing::Test {
protected:
    ProgramFixture() = default;
    // On a screen of another size than the 1024 x 768 the places above are for.
    ProgramFixture(int screen_width, int screen_height) : session_(screen_width, screen_height) {}

    // Writes the pool and `config` and starts the program up to its full-screen window.
    void start(const std::string& config = event_config()) {
        session_.write_file(kPoolFileName, event_pool());
        session_.write_file(kConfigFileName, config);
        session_.start_program();
        ASSERT_TRUE(wait_for_main_window()) << "no full-screen window of the program";
    }

    void TearDown() override {
        if (HasFailure()) session_.report_failure();
    }

    // Waits until the program shows a window covering the whole screen (startup resizes the
    // window after it appears) and returns its id, or an empty text.
    std::string wait_for_full_screen_window() {
        if (session_.wait_for_window().empty()) return {};
        std::string found;
        Session::wait_until(
            [&] {
                for (const std::string& id : session_.visible_windows()) {
                    auto g = session_.window_geometry(id);
                    if (g && g->x == 0 && g->y == 0 && g->width == session_.screen_width() &&
                        g->height == session_.screen_height()) {
                        found = id;
                        return true;
                    }
                }
                return false;
            },
            10s);
        return found;
    }

    // The full-screen window, and a pause after it that lets the event loop start before the
    // first input arrives.
    bool wait_for_main_window() {
        const bool full = !wait_for_full_screen_window().empty();
        Session::sleep_ms(300);
        return full;
    }

    // Windows of the program that appeared after `before` was taken.
    std::vector<std::string> new_windows(const std::vector<std::string>& before) {
        std::vector<std::string> added;
        for (const std::string& id : session_.visible_windows()) {
            if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
        }
        return added;
    }

    // Clicks `x`,`y` with `button` and waits for a popup window (a list or menu) to open;
    // returns its ids.
    std::vector<std::string> open_popup(int x, int y, int button) {
        const std::vector<std::string> before = session_.visible_windows();
        std::vector<std::string> popup;
        if (!session_.click(x, y, button)) return popup;
        Session::wait_until(
            [&] {
                popup = new_windows(before);
                return !popup.empty();
            },
            5s);
        return popup;
    }

    void wait_for_popup_closed(const std::vector<std::string>& popup) {
        for (const std::string& id : popup) {
            ASSERT_TRUE(session_.wait_for_window_gone(id, 5s)) << "the popup " << id << " stayed open";
        }
    }

    // The selector's list opens with the item under the pointer highlighted: Home goes to the
    // first item (the only one here) before Return takes it. The selector is at `x`,`y`.
    void choose_level(int x = kSelectorX, int y = kSelectorY) {
        const auto list = open_popup(x, y, 1);
        ASSERT_FALSE(list.empty()) << "the level selector's list did not open";
        ASSERT_TRUE(session_.press_keys({"Home", "Return"}));
        wait_for_popup_closed(list);
    }

    // Opens the popup menu on the background and chooses the item at `position` (from 1).
    // `review_shot` names a screenshot of the menu with the item highlighted.
    void choose_menu_item(int position, const std::string& review_shot = {}) {
        const auto menu = open_popup(kBackgroundX, kBackgroundY, 3);
        ASSERT_FALSE(menu.empty()) << "the popup menu did not open";
        ASSERT_TRUE(
            session_.press_keys(std::vector<std::string>(static_cast<std::size_t>(position), "Down")));
        if (!review_shot.empty()) shot_for_review(review_shot);
        ASSERT_TRUE(session_.press_keys({"Return"}));
        wait_for_popup_closed(menu);
    }

    // Opens the results page through the popup menu and returns the one new window, or nothing
    // (with a failure) when no single new window shows up.
    std::vector<std::string> open_results_page() {
        const std::vector<std::string> before = session_.visible_windows();
        choose_menu_item(kMenuViewResults);
        std::vector<std::string> page;
        const bool one =
            Session::wait_until([&] { return (page = new_windows(before)).size() == 1; }, 10s);
        EXPECT_TRUE(one) << "no results page";
        return one ? page : std::vector<std::string>{};
    }

    // Waits for the one window captioned `caption`, and for it to take the keyboard.
    std::string wait_for_box(const std::string& caption) {
        const auto boxes = session_.find_windows_by_name(caption, 10);
        if (boxes.size() != 1) {
            ADD_FAILURE() << boxes.size() << " windows captioned " << caption << ", expected 1";
            return {};
        }
        EXPECT_TRUE(Session::wait_until([&] { return session_.focused_window() == boxes.front(); }, 3s))
            << "the window captioned " << caption << " did not take the keyboard; focus is on "
            << session_.focused_window();
        return boxes.front();
    }

    // Waits until the results file holds at least `count` lines and then a little longer, so
    // that a line too many would show as well.
    std::string wait_for_results(std::size_t count) {
        Session::wait_until(
            [&] {
                auto text = session_.read_file(kResultsFileName);
                return text && crlf_lines(*text).size() >= count;
            },
            5s);
        Session::sleep_ms(300);
        return session_.read_file(kResultsFileName).value_or("");
    }

    // Screenshots for a person to look at, when TIRABEL_E2E_SHOTS names a folder.
    void shot_for_review(const std::string& name) {
        const char* folder = std::getenv("TIRABEL_E2E_SHOTS");
        if (folder == nullptr || *folder == '\0') return;
        EXPECT_TRUE(session_.save_screenshot(fs::path(folder) / (name + ".png"))) << "screenshot " << name;
    }

    // One batch of winners of 一等奖: distinct entries of the pool, one line each in the
    // results file's layout, nothing before or after.
    void expect_one_batch(const std::string& results) {
        ASSERT_FALSE(results.empty()) << "no results file after Stop";
        EXPECT_TRUE(results.size() >= 2 && results.compare(results.size() - 2, 2, "\r\n") == 0)
            << "the last line has no CR LF";
        const std::vector<std::string> lines = crlf_lines(results);
        ASSERT_EQ(lines.size(), kBatchSize) << "results file:\n" << text::to_utf8(results);

        const std::string suffix = text::gbk(std::string("  ------  ") + kLevelName);
        std::set<std::string> winners;
        for (const std::string& line : lines) {
            ASSERT_GT(line.size(), suffix.size()) << text::to_utf8(line);
            ASSERT_EQ(line.substr(line.size() - suffix.size()), suffix) << text::to_utf8(line);
            const std::string entry = line.substr(0, line.size() - suffix.size());
            bool in_pool = false;
            for (int n = 1; n <= kPoolSize; ++n) in_pool = in_pool || entry == pool_entry(n);
            EXPECT_TRUE(in_pool) << "winner " << text::to_utf8(entry) << " is not in the pool";
            winners.insert(entry);
        }
        EXPECT_EQ(winners.size(), kBatchSize) << "a winner was drawn twice:\n" << text::to_utf8(results);
    }

    Session session_;
};

}  // namespace tirabel::e2e
