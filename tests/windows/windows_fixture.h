#pragma once
// The Windows program as an operator gets it: tirabel.exe from the zip, unpacked into a folder
// with a Chinese name and a space, started with Wine on a private Xvfb and driven with xdotool
// like the Linux program (tests/e2e). TIRABEL_WINDOWS_ZIP is the zip of scripts/windows;
// WINEPREFIX (set by ctest) a Wine prefix that windows_wine_prefix made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "text/codec.h"

namespace tirabel::e2e {

using namespace std::chrono_literals;

namespace fs = std::filesystem;

constexpr int kDrawnNames = 30;

// Chinese names, as GBK bytes: the list a Chinese Windows laptop has.
inline std::string chinese_name(int n) { return text::gbk("张伟") + std::to_string(100 + n); }

inline std::string chinese_pool() {
    std::string text;
    for (int n = 1; n <= kDrawnNames; ++n) text += chinese_name(n) + "\r\n";
    return text;
}

// Wine hides a window only once a window manager has taken it back, and the Xvfb here has none:
// it waits two seconds for each window it hides, so a program that ends by taking its windows
// down (one refused at its start) takes four seconds or more.
constexpr std::chrono::seconds kExitWait{30};
// After the exit's OK the program ends itself at once: nothing of it may linger (a thread left
// running kept the process, and the run folder, alive after its window had gone).
constexpr std::chrono::seconds kEndWait{3};

class WindowsProgramTest : public ProgramFixture {
protected:
    WindowsProgramTest() = default;
    WindowsProgramTest(int screen_width, int screen_height) : ProgramFixture(screen_width, screen_height) {}

    // Unpacks the zip into "<run>/年会 抽奖/" (and `under` it, that much deeper), makes the
    // unpacked folder the run directory, puts `pool`, `config` and `more_files` (bytes by name)
    // in it and starts tirabel.exe there with Wine.
    void start_windows(const std::string& config = event_config(), const std::string& pool = chinese_pool(),
                       const std::map<std::string, std::string>& more_files = {},
                       const fs::path& under = {}) {
        const fs::path event = session_.run_directory() / fs::u8path("年会 抽奖") / under;
        fs::create_directories(event);
        const CommandResult unzip =
            session_.run({"unzip", "-q", TIRABEL_WINDOWS_ZIP, "-d", event.string()}, 60);
        ASSERT_EQ(unzip.exit_code, 0) << "cannot unpack " << TIRABEL_WINDOWS_ZIP;
        const fs::path folder = event / fs::path(TIRABEL_WINDOWS_ZIP).stem();
        ASSERT_TRUE(fs::exists(folder / "tirabel.exe"));
        session_.set_run_directory(folder);
        session_.write_file(kPoolFileName, pool);
        session_.write_file(kConfigFileName, config);
        for (const auto& [name, bytes] : more_files) session_.write_file(name, bytes);
        start_exe();
        ASSERT_TRUE(wait_for_main_window()) << "no full-screen window of tirabel.exe";
    }

    pid_t start_exe() {
        ::setenv("WINEDEBUG", "-all", 1);
        return session_.start_command({"wine", (session_.run_directory() / "tirabel.exe").string()},
                                      session_.run_directory());
    }

    void TearDown() override {
        ProgramFixture::TearDown();
        // Wine keeps its own processes (the desktop, the services) for the prefix: ended with
        // the test, so the next test's display is the one they use.
        session_.run({"wineserver", "-k"}, 20);
        session_.run({"wineserver", "-w"}, 20);
    }

    // The one window captioned `caption`. Wine gives a message box the keyboard in its own way,
    // which X does not report (xdotool sees no focus), so only the window is waited for, and a
    // moment for it to take the keys.
    std::string wait_for_message_box(const std::string& caption) {
        const auto boxes = session_.find_windows_by_name(caption, 10);
        if (boxes.size() != 1) {
            ADD_FAILURE() << boxes.size() << " windows captioned " << caption << ", expected 1";
            return {};
        }
        Session::sleep_ms(500);
        return boxes.front();
    }

    // Confirms the exit question on screen and expects the program gone soon after: no process
    // runs tirabel.exe of the run directory any more, and the wine client ended well.
    void confirm_exit_and_expect_gone() {
        ASSERT_FALSE(wait_for_message_box(kExitCaption).empty());
        ASSERT_TRUE(session_.press_keys({"Return"}));
        const fs::path exe = session_.run_directory() / "tirabel.exe";
        std::vector<pid_t> left;
        EXPECT_TRUE(
            Session::wait_until([&] { return (left = Session::processes_running(exe)).empty(); }, kEndWait))
            << left.size() << " processes of tirabel.exe still run " << kEndWait.count()
            << " s after the exit";
        EXPECT_EQ(session_.wait_for_exit(kExitWait), 0) << "the program did not end after OK";
    }

    // What `attrib` of Windows says of a file of the run directory.
    std::string attributes(const std::string& name) {
        return session_
            .run({"sh", "-c", "cd \"$1\" && exec wine cmd /c attrib \"$2\"", "attributes",
                  session_.run_directory().string(), name},
                 60)
            .output;
    }

    void expect_winners(const std::string& results, std::size_t count) {
        const std::vector<std::string> lines = crlf_lines(results);
        ASSERT_EQ(lines.size(), count) << text::to_utf8(results);
        const std::string suffix = text::gbk(std::string("  ------  ") + kLevelName);
        std::set<std::string> winners;
        for (const std::string& line : lines) {
            ASSERT_GT(line.size(), suffix.size());
            ASSERT_EQ(line.substr(line.size() - suffix.size()), suffix) << text::to_utf8(line);
            const std::string entry = line.substr(0, line.size() - suffix.size());
            bool in_pool = false;
            for (int n = 1; n <= kDrawnNames; ++n) in_pool = in_pool || entry == chinese_name(n);
            EXPECT_TRUE(in_pool) << "winner " << text::to_utf8(entry) << " is not in the list";
            winners.insert(entry);
        }
        EXPECT_EQ(winners.size(), count) << "a winner was drawn twice";
    }
};

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The colour of one pixel of a screenshot, black when ImageMagick cannot tell.
inline Rgb pixel_at(Session& session, const fs::path& png, int x, int y) {
    const std::vector<std::uint8_t> rgb = session.rgb_pixels(png, {x, y, 1, 1});
    return rgb.size() == 3 ? Rgb{rgb[0], rgb[1], rgb[2]} : Rgb{};
}

// Pixels of text inside `region` of a screenshot: neither near-white (the box's ground) nor
// `frame`, the colour of the box's frame, should the region touch it.
inline long ink_pixels(Session& session, const fs::path& png, const WindowGeometry& region,
                       const Rgb& frame) {
    const std::vector<std::uint8_t> rgb = session.rgb_pixels(png, region);
    if (rgb.empty()) return -1;
    long ink = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const Rgb pixel{rgb[i], rgb[i + 1], rgb[i + 2]};
        const bool near_white = std::min({pixel.r, pixel.g, pixel.b}) >= 200;
        const bool of_frame =
            std::abs(pixel.r - frame.r) + std::abs(pixel.g - frame.g) + std::abs(pixel.b - frame.b) < 30;
        if (!near_white && !of_frame) ++ink;
    }
    return ink;
}

// How many pixels of text the edit box at `x`,`y` (`width` x `height`) of a screenshot shows
// inside its frame; the frame's colour is taken from the middle of its left edge.
inline long text_pixels_in_box(Session& session, const fs::path& png, int x, int y, int width, int height) {
    const Rgb frame = pixel_at(session, png, x, y + height / 2);
    return ink_pixels(session, png, {x + 2, y + 2, width - 4, height - 4}, frame);
}

}  // namespace tirabel::e2e
