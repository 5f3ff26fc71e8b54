// What an operator installs: the Debian package and the portable event folder, as cpack made
// them from this build (the package_build fixture). The package is unpacked into a temporary
// root with dpkg-deb, its control fields and files are read, and its launcher is run from there
// under Xvfb, as the desktop entry or a terminal would run the installed one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "draw/participant_pool.h"
#include "program_fixture.h"
#include "store/file_io.h"
#include "store/pool_file.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace tirabel::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::names_in;
using testing::read_bytes;
using testing::write_bytes;

// "抽奖程序已经在运行！" comes in a box with the default caption.
constexpr const char* kRunningCaption = kDefaultCaption;
constexpr const char* kDefaultFolderName = "抽奖活动";
constexpr uid_t kNobody = 65534;
constexpr const char* kRunLockFile = ".tirabel.lock";

// The one file in `folder` whose name starts with `prefix` and ends with `suffix`.
fs::path only_file(const fs::path& folder, const std::string& prefix, const std::string& suffix) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
            name.ends_with(suffix))
            found.push_back(entry.path());
    }
    if (found.size() != 1) {
        ADD_FAILURE() << found.size() << " files " << prefix << "*" << suffix << " in " << folder;
        return {};
    }
    return found.front();
}

// Package names of a Depends field: alternatives and versions dropped.
std::set<std::string> package_names(const std::string& depends) {
    std::set<std::string> names;
    std::string name;
    bool in_name = true;
    for (char c : depends + ",") {
        if (c == ',' || c == '|') {
            if (!name.empty()) names.insert(name);
            name.clear();
            in_name = true;
        } else if (c == ' ' || c == '(' || c == '\n') {
            if (!name.empty()) in_name = false;
        } else if (in_name) {
            name += c;
        }
    }
    return names;
}

// Width and height from a PNG file's header, {0, 0} when it is none.
std::pair<int, int> png_size(const fs::path& file) {
    const std::string bytes = read_bytes(file);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](std::size_t at) {
        int v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

bool executable(const fs::path& file) {
    return ::access(file.c_str(), X_OK) == 0 && fs::is_regular_file(file);
}

// The lines of `text`, split at LF.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string without_spaces(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
}

// The lines of what the launcher said that are not its own: its own begin with "tirabel: " and
// are in Chinese. The `allowed` lines (its usage text) pass too.
std::vector<std::string> foreign_lines(const std::string& said,
                                       const std::vector<std::string>& allowed = {}) {
    std::vector<std::string> foreign;
    for (const std::string& line : lines_of(said)) {
        const bool own = line.starts_with("tirabel: ") && text::profile_utf8(line).cjk > 0;
        if (!own && std::find(allowed.begin(), allowed.end(), line) == allowed.end()) foreign.push_back(line);
    }
    return foreign;
}

class PackageTest : public ProgramFixture {
protected:
    void SetUp() override {
        deb_ = only_file(TIRABEL_PACKAGE_DIR, std::string("tirabel_") + TIRABEL_VERSION + "_", ".deb");
        ASSERT_FALSE(deb_.empty()) << "package_build made no Debian package";
        root_ = session_.temp_root() / "root";
        ASSERT_EQ(session_.run({"dpkg-deb", "-x", deb_.string(), root_.string()}, 60).exit_code, 0)
            << "dpkg-deb -x " << deb_;
        launcher_ = root_ / "usr/bin/tirabel";
        installed_ = root_ / "usr/lib/tirabel/tirabel";
        samples_ = root_ / "usr/share/tirabel/sample";
    }

    // A field of the package's control file, without its line end.
    std::string control_field(const std::string& name) {
        std::string value = session_.run({"dpkg-deb", "-f", deb_.string(), name}, 30).output;
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }

    // Runs the unpacked launcher with `args` in `cwd` and waits for it to end, for calls that
    // must not get as far as the program. Returns its exit status; what it printed is in `said`.
    // `through` is a command the launcher is run by, such as env with a locale.
    int run_launcher_to_end(const std::vector<std::string>& args, const fs::path& cwd, std::string& said,
                            std::optional<uid_t> user = std::nullopt,
                            const std::vector<std::string>& through = {}, std::chrono::seconds within = 20s) {
        const std::size_t before = session_.program_log().size();
        std::vector<std::string> argv = through;
        argv.push_back(launcher_.string());
        argv.insert(argv.end(), args.begin(), args.end());
        session_.start_command(argv, cwd, user);
        const std::optional<int> status = session_.wait_for_exit(within);
        said = session_.program_log().substr(before);
        if (!status) {
            session_.stop_program();
            ADD_FAILURE() << "the launcher did not end; it said: " << said;
            return -1;
        }
        return *status;
    }

    // Whom permission bits bind in a test: nobody when the tests run as root, whom they do not
    // bind, and who then must reach the unpacked package and the folders under the temporary
    // root; the tests' own user otherwise (none).
    std::optional<uid_t> user_bound_by_permissions() {
        if (::geteuid() != 0) return std::nullopt;
        fs::permissions(session_.temp_root(), fs::perms::owner_all | fs::perms::group_read |
                                                  fs::perms::group_exec | fs::perms::others_read |
                                                  fs::perms::others_exec);
        return kNobody;
    }

    // Makes `folder` an event folder as the launcher leaves it, up to date and complete: the
    // installed program with its time, the sample participant list and configuration.
    void make_event_folder(const fs::path& folder) {
        fs::create_directories(folder);
        fs::copy_file(installed_, folder / "tirabel", fs::copy_options::overwrite_existing);
        fs::last_write_time(folder / "tirabel", fs::last_write_time(installed_));
        fs::copy_file(samples_ / kPoolFileName, folder / kPoolFileName, fs::copy_options::overwrite_existing);
        fs::copy_file(samples_ / "peizhi.ini", folder / kConfigFileName,
                      fs::copy_options::overwrite_existing);
    }

    // Runs the unpacked launcher and waits for the program's full-screen window.
    void start_launcher(const std::vector<std::string>& args, const fs::path& cwd) {
        std::vector<std::string> argv = {launcher_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        session_.start_command(argv, cwd);
        ASSERT_TRUE(wait_for_main_window())
            << "no full-screen window after the launcher; it said: " << session_.program_log();
    }

    // The file the current program runs from: the launcher ends in exec, so it is the process
    // that started as the launcher.
    fs::path running_executable() {
        std::error_code ec;
        return fs::read_symlink("/proc/" + std::to_string(session_.program_pid()) + "/exe", ec);
    }

    // An event folder as the launcher leaves it: its own copy of the installed program, which
    // is the one running and holds its run lock there, and no temporary file.
    void expect_event_folder(const fs::path& folder) {
        EXPECT_TRUE(executable(folder / "tirabel")) << folder;
        EXPECT_EQ(read_bytes(folder / "tirabel"), read_bytes(installed_))
            << "the folder's copy of the program";
        // The copy carries the installed program's time: a later package then counts as newer,
        // however long ago the copy was made.
        std::error_code ec;
        EXPECT_EQ(fs::last_write_time(folder / "tirabel", ec), fs::last_write_time(installed_, ec));
        EXPECT_EQ(running_executable(), fs::canonical(folder) / "tirabel")
            << "the program runs from elsewhere";
        EXPECT_TRUE(fs::exists(folder / ".tirabel.lock")) << "the program's run folder is not " << folder;
        for (const std::string& name : names_in(folder))
            EXPECT_EQ(name.find(".new"), std::string::npos) << "a temporary file was left: " << name;
    }

    void expect_samples(const fs::path& folder) {
        EXPECT_EQ(read_bytes(folder / kPoolFileName), read_bytes(samples_ / kPoolFileName));
        EXPECT_EQ(read_bytes(folder / kConfigFileName), read_bytes(samples_ / "peizhi.ini"));
    }

    // Writes the sheets of make_sheets.py into `place`.
    void make_sheets(const fs::path& place) {
        fs::create_directories(place);
        const CommandResult made =
            session_.run({"sh", "-c", "cd \"$1\" && /usr/bin/python3 -B \"$2\" \"$3\"", "sh", place.string(),
                          TIRABEL_MAKE_SHEETS, std::to_string(store::kListLimit)},
                         120);
        ASSERT_EQ(made.exit_code, 0) << made.output;
    }

    // The entries the draw program takes from `folder`'s participant list, read as its startup
    // reads it (GBK bytes).
    static std::vector<std::string> pool_of(const fs::path& folder) {
        draw::ParticipantPool pool;
        store::load_pool_file(folder / kPoolFileName, true, {}, pool);
        std::vector<std::string> entries;
        for (std::size_t i = 1; i <= pool.size(); ++i) entries.emplace_back(pool.at(i));
        return entries;
    }

    fs::path deb_;
    fs::path root_;
    fs::path launcher_;
    fs::path installed_;
    fs::path samples_;
};

// --- The Debian package ----------------------------------------------------------------------

TEST_F(PackageTest, ControlFieldsNameThePackageAndWhatItNeedsAtRunTime) {
    EXPECT_EQ(control_field("Package"), "tirabel");
    EXPECT_EQ(control_field("Version"), TIRABEL_VERSION);
    EXPECT_EQ(deb_.filename().string(),
              std::string("tirabel_") + TIRABEL_VERSION + "_" + control_field("Architecture") + ".deb");

    const std::string depends = control_field("Depends");
    const std::set<std::string> names = package_names(depends);
    const struct {
        const char* package;
        const char* why;
    } needs[] = {
        {"qt6-qpa-plugins", "the X11 plugin: without it no window opens"},
        {"qt6-wayland", "the Wayland plugin: the same platform on every Wayland session"},
        {"qt6-image-formats-plugins", "pictures beyond JPEG and PNG for the background and the prizes"},
        {"gstreamer1.0-plugins-base", "WAV sounds of the draw"},
        {"gstreamer1.0-plugins-good", "MP3 background music"},
        {"gstreamer1.0-pulseaudio", "sound output"},
        {"fonts-noto-cjk", "Chinese text"},
        {"fonts-hanazono", "rare characters of names, CJK Extension B and after"},
        {"fonts-noto-core", "names in Thai, Uyghur, Mongolian and Yi"},
        {"fonts-tibetan-machine", "names in Tibetan"},
        {"fonts-noto-color-emoji", "emoji in names"},
        {"qt6-translations-l10n", "Qt's own buttons and dialogs in Chinese"},
        // Computed from the binary.
        {"libqt6widgets6", "linked"},
        {"libqt6multimedia6", "linked, and the multimedia backend"},
        {"libc6", "linked"},
    };
    for (const auto& need : needs)
        EXPECT_EQ(names.count(need.package), 1u)
            << need.package << " (" << need.why << ") missing from Depends: " << depends;
}

TEST_F(PackageTest, HoldsTheProgramTheLauncherTheDesktopEntryAndTheSamples) {
    EXPECT_TRUE(executable(installed_));
    EXPECT_EQ(read_bytes(installed_).substr(0, 4),
              "\x7f"
              "ELF");
    EXPECT_TRUE(executable(launcher_));
    EXPECT_EQ(read_bytes(launcher_).substr(0, 10), "#!/bin/sh\n");

    // The sample event: the same as the demo's, 300 entries and three prize levels.
    const std::vector<std::string> pool = crlf_lines(read_bytes(samples_ / kPoolFileName));
    EXPECT_EQ(pool.size(), 300u);
    const std::string config = text::to_utf8(read_bytes(samples_ / "peizhi.ini"));
    for (const char* level : {"特等奖=特等奖", "一等奖=一等奖", "二等奖=二等奖"})
        EXPECT_NE(config.find(level), std::string::npos) << level;

    // The desktop entry starts the launcher without a folder.
    std::istringstream entry(read_bytes(root_ / "usr/share/applications/tirabel.desktop"));
    std::map<std::string, std::string> keys;
    std::string line;
    ASSERT_TRUE(std::getline(entry, line));
    EXPECT_EQ(line, "[Desktop Entry]");
    while (std::getline(entry, line)) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    const std::pair<const char*, const char*> expected[] = {
        {"Type", "Application"},
        {"Name", "Tirabel 抽奖"},
        {"Exec", "tirabel"},
        {"Icon", "tirabel"},
        {"Terminal", "false"},
        // The window's class, so that the desktop shows the entry's name and icon for it.
        {"StartupWMClass", "Tirabel"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(keys[key], value) << key;
    const text::Utf8Profile comment = text::profile_utf8(keys["Comment"]);
    EXPECT_TRUE(comment.valid && comment.cjk > 0) << "Comment is not Chinese: " << keys["Comment"];
    EXPECT_TRUE(keys["Categories"].find("Office;") != std::string::npos ||
                keys["Categories"].find("AudioVideo;") != std::string::npos)
        << keys["Categories"];
}

// The licence: MIT, in Debian's machine-readable copyright file, word for word as LICENSE has it.
TEST_F(PackageTest, CopyrightFileGivesTheMitLicence) {
    const std::string copyright = read_bytes(root_ / "usr/share/doc/tirabel/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 Tirabel developers\nLicense: Expat\n"), std::string::npos)
        << copyright;
    // The licence paragraph, its lines indented by one space and its blank lines written " .".
    const auto at = copyright.find("\n\nLicense: Expat\n");
    ASSERT_NE(at, std::string::npos) << copyright;
    std::istringstream paragraph(copyright.substr(at + 17));
    std::string text;
    for (std::string line; std::getline(paragraph, line);) {
        ASSERT_FALSE(line.empty() || line[0] != ' ') << "not a continuation line: " << line;
        text += (line == " ." ? "" : line.substr(1)) + "\n";
    }
    const std::string licence = read_bytes(TIRABEL_LICENSE_FILE);
    EXPECT_NE(licence.find("MIT License"), std::string::npos);
    EXPECT_NE(licence.find("Copyright (c) 2026 Tirabel developers"), std::string::npos);
    EXPECT_NE(licence.find(text), std::string::npos) << "the copyright file's licence differs from LICENSE:\n" << text;
    EXPECT_GT(text.size(), 900u);
}

TEST_F(PackageTest, IconsAtEveryHicolorSize) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string dimension = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = root_ / "usr/share/icons/hicolor" / dimension / "apps/tirabel.png";
        EXPECT_EQ(png_size(icon), std::make_pair(size, size)) << icon;
    }
}

// The manual page in English, and in Chinese for a Chinese locale (man looks in zh_CN first
// there). Both are compressed as Debian wants them, render without a warning from man and groff,
// and tell the same: the options, the files and folders, the exit status.
TEST_F(PackageTest, ManualPagesInEnglishAndChinese) {
    const struct {
        const char* page;
        const char* locale;  // in which `man tirabel` shows it
        const char* folder;  // the word for the FOLDER argument
        bool chinese;
    } pages[] = {
        {"usr/share/man/man1/tirabel.1.gz", "C.UTF-8", "FOLDER", false},
        {"usr/share/man/zh_CN/man1/tirabel.1.gz", "zh_CN.UTF-8", "文件夹", true},
    };
    const std::string version = std::string("Tirabel ") + TIRABEL_VERSION;
    const char* const both_tell[] = {"TIRABEL(1)",
                                     "--version",
                                     "--import",
                                     "--export",
                                     "--no-header",
                                     "--force",
                                     "-h, --help",
                                     kPoolFileName,
                                     kConfigFileName,
                                     kResultsFileName,
                                     "~/抽奖活动",
                                     "抽奖程序已经在运行！",
                                     "noexec",
                                     "/usr/lib/tirabel/tirabel",
                                     "/usr/share/tirabel/sample/"};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const fs::path page = root_ / p.page;
        ASSERT_TRUE(fs::is_regular_file(page));
        // gzip -n: no file name (flag 0x08) and no time in the header.
        const std::string gz = read_bytes(page);
        ASSERT_GT(gz.size(), 10u);
        EXPECT_EQ(gz.substr(0, 2), "\x1f\x8b");
        EXPECT_EQ(gz[3] & 0x08, 0) << "the file name is in the gzip header";
        EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0')) << "a time is in the gzip header";

        // What lintian runs, with the warnings on stdout too.
        const CommandResult shown = session_.run(
            {"sh", "-c", "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -P cat \"$1\" 2>&1", "sh",
             page.string()},
            60);
        EXPECT_EQ(shown.exit_code, 0) << shown.output;
        for (const char* complaint : {"warning", "error", "troff:", "man:"})
            EXPECT_EQ(shown.output.find(complaint), std::string::npos) << complaint << " in:\n"
                                                                       << shown.output;
        // Chinese lines break between any two characters.
        const std::string text = without_spaces(shown.output);
        EXPECT_NE(text.find(without_spaces(version)), std::string::npos) << shown.output;
        EXPECT_NE(text.find(p.folder), std::string::npos) << shown.output;
        for (const char* told : both_tell)
            EXPECT_NE(text.find(without_spaces(told)), std::string::npos) << told << " not in:\n"
                                                                          << shown.output;
        const text::Utf8Profile profile = text::profile_utf8(shown.output);
        EXPECT_TRUE(profile.valid);
        // man -L: the locale for man alone, which needs none installed.
        const CommandResult found = session_.run(
            {"sh", "-c", "MANPATH=\"$1\" LC_ALL=C.UTF-8 MANWIDTH=80 man -L \"$2\" -P cat tirabel", "sh",
             (root_ / "usr/share/man").string(), p.locale},
            60);
        EXPECT_EQ(found.output, shown.output) << "man tirabel in " << p.locale << " shows another page";
        if (p.chinese) {
            // Taken as UTF-8 by man and groff whatever the locale.
            const CommandResult source = session_.run({"gzip", "-dc", page.string()}, 30);
            EXPECT_EQ(source.output.rfind(".\\\" -*- coding: UTF-8 -*-\n", 0), 0u)
                << source.output.substr(0, 80);
            EXPECT_GT(profile.cjk, 300u) << "not Chinese:\n" << shown.output;
        }
    }
}

TEST_F(PackageTest, LintianFindsNoError) {
    // --fail-on error: a non-zero exit for an error-level finding (or for lintian failing).
    const CommandResult r = session_.run({"lintian", "--fail-on", "error", deb_.string()}, 150);
    EXPECT_EQ(r.exit_code, 0) << "lintian:\n" << r.output;
    EXPECT_EQ(r.output.find("E: "), std::string::npos) << r.output;
}

// --- The launcher ----------------------------------------------------------------------------

// Built as Debian hardens its own programs, and lintian finds nothing to say about it.
TEST_F(PackageTest, ProgramIsHardened) {
    const CommandResult dynamic = session_.run({"readelf", "--wide", "--dynamic", installed_.string()}, 30);
    EXPECT_NE(dynamic.output.find("BIND_NOW"), std::string::npos) << "relocations not done at start:\n"
                                                                  << dynamic.output;
    EXPECT_NE(dynamic.output.find("Flags: NOW PIE"), std::string::npos) << dynamic.output;
    const CommandResult program_headers =
        session_.run({"readelf", "--wide", "--program-headers", installed_.string()}, 30);
    EXPECT_NE(program_headers.output.find("GNU_RELRO"), std::string::npos);
    const CommandResult symbols = session_.run({"readelf", "--wide", "--dyn-syms", installed_.string()}, 30);
    EXPECT_NE(symbols.output.find("_chk@"), std::string::npos) << "no fortified call";
    EXPECT_NE(symbols.output.find("__stack_chk_fail"), std::string::npos) << "no stack protection";
    const CommandResult sections = session_.run({"readelf", "--wide", "--sections", installed_.string()}, 30);
    EXPECT_EQ(sections.output.find(".comment"), std::string::npos) << "the compiler's notes are left in";
    const CommandResult lintian = session_.run({"lintian", "--pedantic", "--info", deb_.string()}, 150);
    EXPECT_EQ(lintian.output.find("hardening"), std::string::npos) << "lintian:\n" << lintian.output;
}

TEST_F(PackageTest, LauncherMakesANewFolderAnEventFolder) {
    // A path with spaces and Chinese characters, two levels of it missing.
    const fs::path folder = session_.temp_root() / "年会 活动" / "2026 抽奖";
    ASSERT_NO_FATAL_FAILURE(start_launcher({folder.string()}, session_.temp_root()));
    expect_event_folder(folder);
    expect_samples(folder);
    EXPECT_EQ(names_in(folder),
              (std::vector<std::string>{".tirabel.lock", "peizhi.a", "tirabel", kPoolFileName}));
}

TEST_F(PackageTest, LauncherWithoutAFolder) {
    // The current folder when it holds a participant list, else 抽奖活动 in the home folder.
    const struct {
        const char* name;
        bool cwd_has_pool;
    } cases[] = {{"current folder with a participant list", true}, {"any other current folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path cwd =
            session_.temp_root() / (std::string("cwd-") + (c.cwd_has_pool ? "pool" : "none"));
        const fs::path home_event = session_.home_directory() / kDefaultFolderName;
        fs::create_directories(cwd);
        fs::remove_all(home_event);
        const std::string own_pool = event_pool();
        if (c.cwd_has_pool) write_bytes(cwd / kPoolFileName, own_pool);

        ASSERT_NO_FATAL_FAILURE(start_launcher({}, cwd));
        if (c.cwd_has_pool) {
            expect_event_folder(cwd);
            EXPECT_EQ(read_bytes(cwd / kPoolFileName), own_pool) << "the operator's list was replaced";
            EXPECT_EQ(read_bytes(cwd / kConfigFileName), read_bytes(samples_ / "peizhi.ini"));
            EXPECT_FALSE(fs::exists(home_event));
        } else {
            expect_event_folder(home_event);
            expect_samples(home_event);
            EXPECT_EQ(names_in(cwd), std::vector<std::string>{})
                << "something was written to the current folder";
        }
        session_.stop_program();
    }
}

TEST_F(PackageTest, SecondCallKeepsWhatTheOperatorChanged) {
    const fs::path folder = session_.temp_root() / "活动";
    ASSERT_NO_FATAL_FAILURE(start_launcher({folder.string()}, session_.temp_root()));
    session_.stop_program();

    const std::string own_pool = event_pool();
    const std::string own_config = event_config();
    write_bytes(folder / kPoolFileName, own_pool);
    write_bytes(folder / kConfigFileName, own_config);
    write_bytes(folder / kResultsFileName, "P01  ------  一等奖\r\n");

    ASSERT_NO_FATAL_FAILURE(start_launcher({folder.string()}, session_.temp_root()));
    expect_event_folder(folder);
    EXPECT_EQ(read_bytes(folder / kPoolFileName), own_pool);
    EXPECT_EQ(read_bytes(folder / kConfigFileName), own_config);
    EXPECT_EQ(read_bytes(folder / kResultsFileName), "P01  ------  一等奖\r\n");
}

// Sets a file's modification time to `seconds` since 1970 (the launcher compares these).
void set_mtime(const fs::path& file, std::time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    if (::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set the time of " + file.string());
}

constexpr std::time_t kYear2001 = 978307200;
constexpr std::time_t kYear2099 = 4070908800;

// A stand-in for a program in the folder: a script that says kStandInWords on its standard error
// and ends at once with `status`.
constexpr const char* kStandInWords = "stand-in program here";
void stand_in_program(const fs::path& file, int status, std::time_t mtime) {
    write_bytes(file, std::string("#!/bin/sh\necho '") + kStandInWords + "' >&2\nexit " +
                          std::to_string(status) + "\n");
    fs::permissions(file, fs::perms::owner_all);
    set_mtime(file, mtime);
}

// The folder's copy of the program is replaced when it is older than the installed one or a
// link (the program takes the folder of the file it runs from, not the link's); a newer one,
// say an operator's later build, is kept and started, its execute bit given back if it lost it.
TEST_F(PackageTest, FolderCopyOfTheProgramIsReplacedOnlyWhenOlder) {
    const struct {
        const char* name;
        std::function<void(const fs::path& copy, const fs::path& installed)> prepare;
        bool replaced;
    } cases[] = {
        {"older copy", [](const fs::path& copy, const fs::path&) { stand_in_program(copy, 42, kYear2001); },
         true},
        {"link to the installed program",
         [](const fs::path& copy, const fs::path& installed) { fs::create_symlink(installed, copy); }, true},
        {"newer copy", [](const fs::path& copy, const fs::path&) { stand_in_program(copy, 42, kYear2099); },
         false},
        // An event folder copied from a FAT stick: no file there has an execute bit to copy.
        {"newer copy without execute bits",
         [](const fs::path& copy, const fs::path&) {
             stand_in_program(copy, 42, kYear2099);
             fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
         },
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = session_.temp_root() / ("folder " + std::to_string(++n));
        fs::create_directories(folder);
        c.prepare(folder / "tirabel", installed_);
        const std::string before = read_bytes(folder / "tirabel");

        if (c.replaced) {
            ASSERT_NO_FATAL_FAILURE(start_launcher({folder.string()}, session_.temp_root()));
            EXPECT_FALSE(fs::is_symlink(folder / "tirabel"));
            expect_event_folder(folder);
            session_.stop_program();
        } else {
            std::string said;
            EXPECT_EQ(run_launcher_to_end({folder.string()}, session_.temp_root(), said), 42)
                << "the folder's own program did not run; the launcher said: " << said;
            // The launcher silences the tools it runs, never the program.
            EXPECT_NE(said.find(kStandInWords), std::string::npos)
                << "the program's own words are lost: " << said;
            EXPECT_EQ(read_bytes(folder / "tirabel"), before);
        }
        expect_samples(folder);
    }
}

// Input the launcher refuses: a message on the terminal, an exit status that says so, and
// nothing written anywhere.
TEST_F(PackageTest, VersionFromTheLauncherAndTheProgramWithoutMakingAnEvent) {
    const fs::path place = session_.temp_root() / "version";
    fs::create_directories(place);
    const fs::path home_event = session_.home_directory() / kDefaultFolderName;
    fs::remove_all(home_event);
    const std::string expected = std::string("tirabel ") + TIRABEL_VERSION + "\n";
    std::string said;
    EXPECT_EQ(run_launcher_to_end({"--version"}, place, said), 0) << said;
    EXPECT_EQ(said, expected);
    // The program itself, as the portable folder starts it: no display needed to say it.
    const std::size_t before = session_.program_log().size();
    session_.start_command({installed_.string(), "--version"}, place);
    const std::optional<int> status = session_.wait_for_exit(20s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(session_.program_log().substr(before), expected);
    EXPECT_EQ(names_in(place), std::vector<std::string>{}) << "something was written";
    EXPECT_FALSE(fs::exists(home_event)) << "an event folder was made";
}

TEST_F(PackageTest, LauncherRefusesBadInputAndWritesNothing) {
    const fs::path place = session_.temp_root() / "坏的 输入";
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {"folder is a file",
         [&] { write_bytes(place / "名单 文件.txt", "A0001\r\n"); },
         {(place / "名单 文件.txt").string()},
         1,
         "不是文件夹"},
        {"folder is a dangling link",
         [&] { fs::create_symlink(place / "nowhere", place / "link"); },
         {(place / "link").string()},
         1,
         "不是文件夹"},
        {"the program's place is a folder",
         [&] { fs::create_directories(place / "event/tirabel"); },
         {(place / "event").string()},
         1,
         "是一个文件夹"},
        {"empty folder name", [] {}, {""}, 1, "空"},
        {"two folders", [] {}, {(place / "a").string(), (place / "b").string()}, 2, "用法"},
        {"unknown option", [] {}, {"-x"}, 2, "./-x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(place);
        fs::create_directories(place);
        c.prepare();
        const std::vector<std::string> before = names_in(place);
        std::map<std::string, std::string> contents;
        for (const std::string& name : before) {
            if (fs::is_regular_file(place / name)) contents[name] = read_bytes(place / name);
        }

        std::string said;
        EXPECT_EQ(run_launcher_to_end(c.args, place, said), c.status) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << "the launcher said: " << said;
        EXPECT_EQ(names_in(place), before);
        for (const auto& [name, bytes] : contents) EXPECT_EQ(read_bytes(place / name), bytes) << name;
        if (fs::is_directory(place / "event")) {
            EXPECT_EQ(names_in(place / "event"), std::vector<std::string>{"tirabel"});
        }
    }
}

// tirabel --import: a sheet from Excel or WPS becomes the folder's participant list, a row a line,
// its non-empty cells as the sheet shows them joined by tabs, titles and the header left out;
// GB18030 with CR LF. What it says it imported is what the draw program reads from the list:
// each list is read back through the program's own reader. Whatever it refuses, it says in
// Chinese, exits 1 and writes nothing, not even the folder.
TEST_F(PackageTest, ImportTakesWhatTheSheetShowsAndWhatTheDrawWillRead) {
    const fs::path place = session_.temp_root() / "导入 名单";
    ASSERT_NO_FATAL_FAILURE(make_sheets(place));

    using Entries = std::vector<std::string>;
    const Entries xlsx_list = {"1001\t张三\t销售部", "1002\t李四", "1003\t研发部"};
    const Entries utf16_list = {"1\t张三", "2\t赵六", "3\t孙七", "4\t周八"};
    const Entries merged_list = {"1\t张三\t销售部", "2\t李四\t销售部", "3\t王五\t销售部", "4\t赵六\t研发部",
                                 "5\t孙七（外聘）", "7\t周九\t市场部", "8\t吴十\t财务部"};
    const struct {
        const char* what;
        std::vector<std::string> args;  // after --import
        const char* existing;           // the folder's list before; nullptr: no folder at all
        int status;
        std::vector<std::string> said;
        std::optional<Entries> entries;  // nullopt: no list (and no folder)
        bool utf8 = false;               // the list in UTF-8 with a byte-order mark
        std::chrono::seconds within = 20s;
    } cases[] = {
        {"an .xlsx sheet",
         {"名单.xlsx", "活动"},
         nullptr,
         0,
         {"导入了 3 条名单", "第一条：1001\t张三\t销售部"},
         xlsx_list},
        {"its header kept with --no-header",
         {"名单.xlsx", "--no-header", "活动"},
         nullptr,
         0,
         {"导入了 4 条名单"},
         Entries{"号码\t姓名\t部门", "1001\t张三\t销售部", "1002\t李四", "1003\t研发部"}},
        {"a title row merged over the table",
         {"标题.xlsx", "活动"},
         nullptr,
         0,
         {"导入了 2 条名单", "标题行没有算在名单里：2026年会抽奖名单",
          "表头没有算在名单里：序号\t姓名\t部门"},
         Entries{"1\t张三\t销售部", "2\t李四\t研发部"}},
        {"numbers, dates and times as formatted",
         {"格式.xlsx", "活动"},
         nullptr,
         0,
         {"导入了 1 条名单"},
         Entries{"000123\t110101199001011200\t13812345678\t13:45\t2020年1月1日\t1,234.50\t25%\t1990/1/1"}},
        {"escapes decoded, formulas by their saved value",
         {"公式.xlsx", "活动"},
         nullptr,
         0,
         {"导入了 2 条名单", "1 个控制字符", "第 C 列有 1 个公式没有保存计算结果"},
         Entries{"1\t张 三\t张三先生", "2\t_x0001_李四"}},
        {"formulas without saved values only",
         {"只有公式.xlsx", "活动"},
         nullptr,
         1,
         {"第 A 列有 2 个公式没有保存计算结果", "没有导入"},
         std::nullopt},
        {"the first visible sheet, a filtered row left out",
         {"隐藏.xlsx", "活动"},
         nullptr,
         0,
         {"导入了 2 条名单", "跳过了隐藏的工作表“去年”", "1 行没有导入"},
         Entries{"1\t张三", "3\t王五"}},
        {"an .xls sheet of older Excel",
         {"名单.xls", "活动"},
         nullptr,
         0,
         {"导入了 2 条名单", "跳过了隐藏的工作表“去年”", "1 行没有导入"},
         Entries{"003001\t孙八\t2020年1月1日", "003003\t周九\t2020年1月3日"}},
        {"a .csv with a byte-order mark",
         {"名单.csv", "活动"},
         nullptr,
         0,
         {"第一条：2001\t王五"},
         Entries{"2001\t王五", "2002\t赵,六"}},
        {"NUL, Ctrl-Z and others inside names",
         {"控制字符.csv", "活动"},
         nullptr,
         0,
         {"导入了 4 条名单", "3 个控制字符"},
         Entries{"1\t张 三", "2\t李 四", "3\t王五", "4\t赵 六"}},
        {"apostrophes are text, not quotes across lines",
         {"引号.csv", "活动"},
         nullptr,
         0,
         {"导入了 4 条名单"},
         Entries{"1\t'张三", "2\t李四", "3\t王五'", "4\t赵六"}},
        {"GBK that is valid UTF-8 too",
         {"像UTF-8的GBK.csv", "活动"},
         nullptr,
         0,
         {"GB18030"},
         Entries{"郑伟", "谢英", "石平"}},
        // The program would take these GB18030 bytes for UTF-8 (名单): the list says what it is.
        {"a list whose GB18030 would read as UTF-8",
         {"像UTF-8的名单.csv", "活动"},
         nullptr,
         0,
         {"导入了 1 条名单"},
         Entries{"鍚嶅崟"},
         true},
        {"a list whose GB18030 begins as a byte-order mark",
         {"像BOM的名单.csv", "活动"},
         nullptr,
         0,
         {"导入了 2 条名单"},
         Entries{"锘开", "张三"},
         true},
        {"Excel's Unicode text saved as .csv",
         {"Unicode文本.csv", "活动"},
         nullptr,
         0,
         {"UTF-16", "制表符"},
         Entries{"1\t张三\t销售部", "2\t李四\t研发部"}},
        {"semicolons in GB18030", {"分号.csv", "活动"}, nullptr, 0, {"分号"}, Entries{"1\t张三", "2\t李四"}},
        // Encodings without a byte-order mark that GB18030 reads without an error, as garbage.
        {"UTF-16 without a byte-order mark, little-endian",
         {"无BOM的UTF-16LE.csv", "活动"},
         nullptr,
         0,
         {"导入了 4 条名单", "UTF-16LE"},
         utf16_list},
        {"UTF-16 without a byte-order mark, big-endian",
         {"无BOM的UTF-16BE.csv", "活动"},
         nullptr,
         0,
         {"导入了 4 条名单", "UTF-16BE"},
         utf16_list},
        {"Big5 from Windows in traditional Chinese",
         {"Big5.csv", "活动"},
         nullptr,
         0,
         {"导入了 3 条名单", "Big5", "表头没有算在名单里：號碼\t姓名\t部門"},
         Entries{"1\t張偉\t銷售部", "2\t陳靜\t研發部", "3\t黃磊\t財務部"}},
        {"UTF-32, no text any reading takes",
         {"UTF-32.csv", "活动"},
         nullptr,
         1,
         {"0 字节", "没有导入"},
         std::nullopt},
        {"Shift_JIS, not Chinese in GB18030 or Big5",
         {"Shift_JIS.csv", "活动"},
         nullptr,
         1,
         {"不像中文", "没有导入"},
         std::nullopt},
        // Rows with nothing to show are no entries, as empty rows are not.
        {"rows of tabs, spaces and zero-width characters in Unicode text",
         {"空白行.csv", "活动"},
         nullptr,
         0,
         {"导入了 2 条名单"},
         Entries{"1\t张三\t销售部", "2\t李四\t研发部"}},
        {"rows of blank-looking cells in a sheet",
         {"空白格.xlsx", "活动"},
         nullptr,
         0,
         {"导入了 2 条名单"},
         Entries{"1\t张三", "2\t李四"}},
        // A merged department belongs to every row under it; a name merged across two columns
        // shows once.
        {"merged cells in .xlsx",
         {"合并单元格.xlsx", "活动"},
         nullptr,
         0,
         {"导入了 7 条名单", "1 行没有导入"},
         merged_list},
        {"merged cells in .xls",
         {"合并单元格.xls", "活动"},
         nullptr,
         0,
         {"导入了 7 条名单", "1 行没有导入"},
         merged_list},
        // 300,000 cells naming one string of 1 MiB: refused once the list passes the limit, not
        // read for the converter's whole time limit.
        {"a shared string named by 300,000 cells",
         {"共享字符串炸弹.xlsx", "活动"},
         nullptr,
         1,
         {"表格太大", std::to_string(store::kListLimit) + " 字节"},
         std::nullopt,
         false,
         60s},
        {"a field of 200,000 characters",
         {"长字段.csv", "活动"},
         nullptr,
         0,
         {"导入了 2 条名单"},
         Entries{"1\t" +
                     [] {
                         std::string s;
                         for (int i = 0; i < 200000; ++i) s += "长";
                         return s;
                     }(),
                 "2\t短"}},
        {"a list one byte over the program's limit",
         {"上限加一.xlsx", "活动"},
         nullptr,
         1,
         {std::to_string(store::kListLimit + 1) + " 字节", std::to_string(store::kListLimit) + " 字节"},
         std::nullopt},
        {"a zip whose directory claims 4 GiB",
         {"炸弹.xlsx", "活动"},
         nullptr,
         1,
         {"xl/styles.xml", "4095 MiB"},
         std::nullopt},
        {"a zip packed a thousand to one", {"压缩比.xlsx", "活动"}, nullptr, 1, {"压缩了"}, std::nullopt},
        {"an empty sheet", {"空表.xlsx", "活动"}, nullptr, 1, {"没有名单"}, std::nullopt},
        {"a damaged file", {"坏的.xlsx", "活动"}, nullptr, 1, {"无法读取"}, std::nullopt},
        {"a file of another kind", {"名单.txt", "活动"}, nullptr, 1, {".xlsx、.xls 或 .csv"}, std::nullopt},
        {"an existing list", {"名单.xlsx", "活动"}, "A0001\r\n", 1, {"--force"}, Entries{"A0001"}},
        {"an existing list with --force",
         {"名单.xlsx", "--force", "活动"},
         "A0001\r\n",
         0,
         {"导入了 3 条名单"},
         xlsx_list},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = place / "活动";
        fs::remove_all(folder);
        if (c.existing) {
            fs::create_directories(folder);
            write_bytes(folder / kPoolFileName, c.existing);
        }
        std::vector<std::string> args = {"--import"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string said;
        EXPECT_EQ(run_launcher_to_end(args, place, said, std::nullopt, {}, c.within), c.status) << said;
        for (const std::string& words : c.said)
            EXPECT_NE(said.find(words), std::string::npos) << words << " not in: " << said;
        EXPECT_EQ(foreign_lines(said), std::vector<std::string>{}) << "not the launcher's own Chinese";
        if (!c.entries) {
            EXPECT_FALSE(fs::exists(folder)) << "a folder was made for a list that was not written";
            continue;
        }
        std::string list = c.utf8 ? "\xEF\xBB\xBF" : "";
        for (const std::string& entry : *c.entries) list += (c.utf8 ? entry : text::gbk(entry)) + "\r\n";
        EXPECT_EQ(read_bytes(folder / kPoolFileName), list);
        // The run lock was taken for the rename: the draw program's own file.
        const std::vector<std::string> expected_names =
            c.status == 0 ? std::vector<std::string>{kRunLockFile, kPoolFileName}
                          : std::vector<std::string>{kPoolFileName};
        EXPECT_EQ(names_in(folder), expected_names) << "something else was written";
        // What the draw gets: every entry, as the importer counted them.
        const std::vector<std::string> pool = pool_of(folder);
        EXPECT_EQ(pool.size(), c.entries->size());
        // One case's fault does not hide the next ones'.
        for (std::size_t i = 0; i < std::min(pool.size(), c.entries->size()); ++i)
            EXPECT_EQ(text::to_utf8(pool[i]), (*c.entries)[i]);
        if (c.status == 0) {
            EXPECT_NE(said.find("导入了 " + std::to_string(pool.size()) + " 条名单"), std::string::npos)
                << said;
        }
    }
}

// A list of exactly the program's limit is written whole and read whole (the one a byte longer
// is refused above): the importer and the program share one limit.
TEST_F(PackageTest, ImportWritesAListOfExactlyTheProgramsLimit) {
    const fs::path place = session_.temp_root() / "上限";
    ASSERT_NO_FATAL_FAILURE(make_sheets(place));
    std::string said;
    ASSERT_EQ(run_launcher_to_end({"--import", "上限.xlsx", "活动"}, place, said), 0) << said;
    constexpr std::size_t kRows = store::kListLimit / 32768;
    EXPECT_NE(said.find("导入了 " + std::to_string(kRows) + " 条名单"), std::string::npos) << said;
    EXPECT_EQ(fs::file_size(place / "活动" / kPoolFileName), store::kListLimit);
    const std::vector<std::string> pool = pool_of(place / "活动");
    ASSERT_EQ(pool.size(), kRows);
    EXPECT_EQ(pool.front(), std::string(32766, 'x'));
    EXPECT_EQ(pool.back(), std::string(32766, 'x'));
}

// Another writer at the same moment, a draw running in the folder, an import killed half way.
// strace holds the importer at the rename that puts the list in place (or kills it there), so
// each race is run at its worst moment every time.
TEST_F(PackageTest, ImportMeetsAnotherImportADrawAndAKill) {
    const fs::path place = session_.temp_root() / "同时 导入";
    ASSERT_NO_FATAL_FAILURE(make_sheets(place));
    const fs::path folder = place / "活动";
    const std::string launcher = launcher_.string();

    // Two imports into one empty folder, neither with --force: the first is held for two
    // seconds at its rename, and the second starts once the first has its temporary file.
    const CommandResult race =
        session_.run({"sh", "-c",
                      "cd \"$1\" || exit; L=\"$2\"; F=\"$3\";"
                      " strace -f -qq -o /dev/null -e trace=renameat2 -e inject=renameat2:delay_enter=2000000"
                      "   \"$L\" --import 名单.xlsx \"$F\" > a.said 2>&1 & a=$!;"
                      " until ls \"$F\"/.*.tmp-* > /dev/null 2>&1; do sleep 0.02; done;"
                      " \"$L\" --import 名单.csv \"$F\" > b.said 2>&1; echo b=$?; wait $a; echo a=$?",
                      "sh", place.string(), launcher, folder.string()},
                     60);
    const std::string a_said = read_bytes(place / "a.said");
    const std::string b_said = read_bytes(place / "b.said");
    const bool a_won = race.output.find("a=0") != std::string::npos;
    const bool b_won = race.output.find("b=0") != std::string::npos;
    EXPECT_NE(a_won, b_won) << "exactly one import may write the list:\n" << race.output << a_said << b_said;
    const std::string& loser_said = a_won ? b_said : a_said;
    EXPECT_NE(loser_said.find("没有改动"), std::string::npos) << loser_said;
    EXPECT_EQ(read_bytes(folder / kPoolFileName),
              a_won ? text::gbk("1001\t张三\t销售部\r\n1002\t李四\r\n1003\t研发部\r\n")
                    : text::gbk("2001\t王五\r\n2002\t赵,六\r\n"))
        << "the list is not the one of the import that said it wrote it";
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{kRunLockFile, kPoolFileName}));

    // --force while the draw runs in the folder: refused, naming the draw; the list is the one
    // the draw read.
    fs::remove_all(folder);
    make_event_folder(folder);
    ASSERT_NO_FATAL_FAILURE(start_launcher({folder.string()}, place));
    const pid_t draw = session_.program_pid();
    std::string said;
    EXPECT_EQ(run_launcher_to_end({"--import", "名单.xlsx", "--force", folder.string()}, place, said), 1)
        << said;
    EXPECT_NE(said.find("正在抽奖"), std::string::npos) << said;
    EXPECT_NE(said.find("进程号 " + std::to_string(draw)), std::string::npos)
        << "the draw is not named: " << said;
    EXPECT_EQ(read_bytes(folder / kPoolFileName), read_bytes(samples_ / kPoolFileName));
    EXPECT_TRUE(session_.other_program_running(draw));
    session_.kill_other_program(draw);

    // Killed as it puts the list in place: its temporary file stays, the list is not there, and
    // the draw program's start in the folder removes the leftover.
    fs::remove_all(folder);
    const CommandResult killed = session_.run(
        {"sh", "-c",
         "cd \"$1\" && strace -f -qq -o /dev/null -e trace=renameat2 -e inject=renameat2:signal=KILL"
         " \"$2\" --import 名单.xlsx \"$3\"; echo status=$?",
         "sh", place.string(), launcher, folder.string()},
        60);
    EXPECT_NE(killed.output.find("status=137"), std::string::npos) << killed.output;
    std::vector<std::string> left = names_in(folder);
    ASSERT_EQ(left.size(), 2u) << "no temporary file was left to clean up";
    EXPECT_EQ(left[0], kRunLockFile);
    EXPECT_TRUE(left[1].starts_with(std::string(".") + kPoolFileName + ".tmp-")) << left[1];
    ASSERT_NO_FATAL_FAILURE(start_launcher({folder.string()}, place));
    for (const std::string& name : names_in(folder))
        EXPECT_EQ(name.find(".tmp-"), std::string::npos)
            << "the killed import's file is still there: " << name;
}

// Ctrl-C, a closed standard output and a reader that goes away: a Chinese line or nothing, never
// a Python traceback, and the exit status says whether the list was written.
TEST_F(PackageTest, ImportInterruptedOrUnheardSaysWhetherItWrote) {
    const fs::path place = session_.temp_root() / "中断 导入";
    ASSERT_NO_FATAL_FAILURE(make_sheets(place));
    const fs::path folder = place / "活动";
    const std::vector<std::string> strace = {"strace", "-f", "-qq", "-o", "/dev/null"};
    auto traced = [&](const std::string& syscall, const std::string& inject) {
        std::vector<std::string> argv = strace;
        argv.insert(argv.end(), {"-e", "trace=" + syscall, "-e", "inject=" + syscall + ":" + inject});
        return argv;
    };
    const struct {
        const char* what;
        std::vector<std::string> through;
        int status;
        const char* said;  // nullptr: nothing at all
        bool written;
    } cases[] = {
        {"Ctrl-C while the list is written", traced("fsync", "signal=INT"), 1, "被中断了，没有写入任何文件",
         false},
        {"Ctrl-C as the list takes its name", traced("renameat2", "signal=INT"), 0, "已经写好了", true},
        {"standard output closed", {"sh", "-c", "exec \"$@\" >&-", "sh"}, 0, nullptr, true},
        {"the reader gone (| true)",
         {"bash", "-c", "set -o pipefail; \"$@\" | true", "bash"},
         0,
         nullptr,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        std::string said;
        EXPECT_EQ(run_launcher_to_end({"--import", "名单.xlsx", folder.string()}, place, said, std::nullopt,
                                      c.through),
                  c.status)
            << said;
        if (c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
        EXPECT_EQ(foreign_lines(said), std::vector<std::string>{}) << "not the launcher's own Chinese";
        EXPECT_EQ(fs::exists(folder / kPoolFileName), c.written);
        if (!c.written) {
            EXPECT_FALSE(fs::exists(folder)) << "something was left behind";
        }
    }

    // The sheet is read in a process of its own with an address-space and a CPU time limit: a
    // workbook that unpacks beyond what the directory said ends that process, not the machine.
    fs::remove_all(folder);
    const fs::path trace = place / "limits.trace";
    std::vector<std::string> argv = {
        "strace", "-f", "-qq", "-o", trace.string(), "-e", "trace=prlimit64,setrlimit"};
    std::string said;
    EXPECT_EQ(
        run_launcher_to_end({"--import", "名单.xlsx", folder.string()}, place, said, std::nullopt, argv), 0)
        << said;
    const std::string limits = read_bytes(trace);
    EXPECT_NE(limits.find("RLIMIT_AS, {rlim_cur=3145728*1024"), std::string::npos) << limits;
    EXPECT_NE(limits.find("RLIMIT_CPU, {rlim_cur=310"), std::string::npos) << limits;
}

// Cells rendered through their number formats as the sheet shows them (the importer's
// cell_text.py, as installed): a table of value, format code, built-in format number and the
// text the office sees.
TEST_F(PackageTest, CellsReadAsTheirFormatsShowThem) {
    const struct {
        const char* value;  // a Python literal
        const char* code;   // nullptr: none (a built-in number the file does not spell out)
        int format_id;      // -1: a format of the file's own
        const char* shown;
    } cases[] = {
        {"123", "000000", -1, "000123"},
        {"110101199001011200.0", "0", 1, "110101199001011200"},
        {"110101199001011200.0", "General", 0, "110101199001011200"},
        {"13812345678", "000-0000-0000", -1, "138-1234-5678"},
        {"1001.0", "General", 0, "1001"},
        {"0.30000000000000004", "General", 0, "0.3"},
        {"1e-10", "General", 0, "1E-10"},
        {"2.675", "0.00", 2, "2.68"},
        {"1234567.891", "#,##0", 3, "1,234,568"},
        {"1234.5", "#,##0.00_);[Red](#,##0.00)", -1, "1,234.50 "},
        {"-1234.5", "#,##0.00_);[Red](#,##0.00)", -1, "(1,234.50)"},
        {"-5", "0", 1, "-5"},
        {"0", "0;-0;\"-\"", -1, "-"},
        {"1234", "#,##0,\"K\"", -1, "1K"},
        {"1234.5", "[$¥-804]#,##0.00", -1, "¥1,234.50"},
        {"5", "0\"人\"", -1, "5人"},
        {"1.5", "0.0#", -1, "1.5"},
        {"0.256", "0.00%", 10, "25.60%"},
        {"12345", "0.00E+00", 11, "1.23E+04"},
        {"0.5", "# ?/?", 12, "0.5"},  // fractions: shown as General
        {"0.5729166666666666", "h:mm", 20, "13:45"},
        {"0.5729166666666666", "h:mm:ss", 21, "13:45:00"},
        {"0.5729166666666666", "h:mm AM/PM", 18, "1:45 PM"},
        {"0.5729166666666666", "上午/下午h\"时\"mm\"分\"", -1, "下午1时45分"},
        {"1.5", "[h]:mm", -1, "36:00"},
        {"43831", "yyyy\"年\"m\"月\"d\"日\"", -1, "2020年1月1日"},
        {"43831", "yyyy\"年\"mm\"月\"dd\"日\"", -1, "2020年01月01日"},
        {"43831", "yyyy/m/d", -1, "2020/1/1"},
        {"43831", "yyyy.m.d", -1, "2020.1.1"},
        {"43831", "dddd", -1, "Wednesday"},
        {"43831", "[$-804]aaaa", -1, "星期三"},
        {"45000.25", "yyyy-mm-dd hh:mm:ss.000", -1, "2023-03-15 06:00:00.000"},
        {"60", "yyyy-mm-dd", -1, "1900-02-29"},
        {"-1", "yyyy-mm-dd", -1, "-1"},
        // The reading computer's own date and time formats: ISO, the same everywhere.
        {"43831", "mm-dd-yy", 14, "2020-01-01"},
        {"43831.5729166666666666", "m/d/yy h:mm", 22, "2020-01-01 13:45"},
        {"43831", nullptr, 31, "2020-01-01"},
        {"0.5729166666666666", nullptr, 32, "13:45"},
        {"43831", "[$-F800]dddd, mmmm dd, yyyy", -1, "2020-01-01"},
        {"True", "General", 0, "TRUE"},
        {"5", "@", 49, "5"},
    };
    std::string script =
        "import sys\nsys.path.insert(0, sys.argv[1])\nfrom cell_text import format_number\nfor v, code, i in "
        "[\n";
    auto python_text = [](const char* s) {
        std::string out = "'";
        for (const char* p = s; *p; ++p)
            out += (*p == '\'' || *p == '\\') ? std::string("\\") + *p : std::string(1, *p);
        return out + "'";
    };
    for (const auto& c : cases)
        script += std::string("(") + c.value + ", " + (c.code ? python_text(c.code) : "None") + ", " +
                  (c.format_id < 0 ? "None" : std::to_string(c.format_id)) + "),\n";
    script += "]:\n    print(format_number(v, code, False, i))\n";
    const CommandResult shown = session_.run(
        {"/usr/bin/python3", "-B", "-c", script, (root_ / "usr/lib/tirabel/sheets").string()}, 60);
    ASSERT_EQ(shown.exit_code, 0) << shown.output;
    const std::vector<std::string> lines = lines_of(shown.output);
    ASSERT_EQ(lines.size(), std::size(cases)) << shown.output;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], cases[i].shown)
            << cases[i].value << " as " << (cases[i].code ? cases[i].code : "(built in)");
}

// tirabel --export: the winners back to the office as a sheet. A list imported, a real draw of
// all three entries, the last winner forfeited; the sheet read back with openpyxl, the CSV as
// bytes: every winner with the fields of its entry, its level and its place in the order of
// drawing, the forfeited one marked.
TEST_F(PackageTest, ExportGivesTheWinnersBackAsASheet) {
    const fs::path place = session_.temp_root() / "导出 结果";
    ASSERT_NO_FATAL_FAILURE(make_sheets(place));
    const fs::path folder = place / "活动";
    make_event_folder(folder);
    write_bytes(folder / kConfigFileName, event_config());
    std::string said;
    ASSERT_EQ(run_launcher_to_end({"--import", "员工.csv", "--force", folder.string()}, place, said), 0)
        << said;

    // The results file of this folder once it has `count` lines.
    auto results_of_folder = [&](std::size_t count) {
        Session::wait_until([&] { return crlf_lines(read_bytes(folder / kResultsFileName)).size() >= count; },
                            5s);
        return crlf_lines(read_bytes(folder / kResultsFileName));
    };
    ASSERT_NO_FATAL_FAILURE(start_launcher({folder.string()}, place));
    ASSERT_NO_FATAL_FAILURE(choose_level());
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    Session::sleep_ms(500);
    ASSERT_TRUE(session_.click(kStartX, kStartY));
    // The batch of three empties the pool of three: the program says so.
    ASSERT_FALSE(wait_for_box(kDefaultCaption).empty());
    ASSERT_TRUE(session_.press_keys({"Return"}));
    ASSERT_EQ(results_of_folder(3).size(), 3u);
    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuForfeit));
    ASSERT_FALSE(wait_for_box(kForfeitCaption).empty());
    ASSERT_TRUE(session_.press_keys({"Return"}));
    const std::vector<std::string> results = results_of_folder(4);
    session_.stop_program();
    ASSERT_EQ(results.size(), 4u);
    ASSERT_EQ(results[3], text::gbk("                        (上一个中奖人放弃)"));

    // The rows the sheet must hold, from the results file: fields, level, order, remark.
    std::vector<std::string> expected = {"名单第1列|名单第2列|名单第3列|奖项|抽取顺序|备注"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string line = text::to_utf8(results[i]);
        const std::string suffix = std::string("  ------  ") + kLevelName;
        ASSERT_TRUE(line.ends_with(suffix)) << line;
        std::string fields = line.substr(0, line.size() - suffix.size());
        std::replace(fields.begin(), fields.end(), '\t', '|');
        if (std::count(fields.begin(), fields.end(), '|') == 1) fields += "|";  // a row of two fields
        expected.push_back(fields + "|" + kLevelName + "|#" + std::to_string(i + 1) + "|" +
                           (i == 2 ? "放弃" : ""));
    }

    ASSERT_EQ(run_launcher_to_end({"--export", "中奖名单.xlsx", folder.string()}, place, said), 0) << said;
    EXPECT_NE(said.find("把 3 名中奖人导出到了"), std::string::npos) << said;
    EXPECT_NE(said.find("其中 1 名放弃了奖项"), std::string::npos) << said;
    const CommandResult sheet = session_.run(
        {"/usr/bin/python3", "-c",
         "import sys, openpyxl\n"
         "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True):\n"
         "    print('|'.join('' if v is None else v if isinstance(v, str) else '#%d' % v for v in row))",
         (place / "中奖名单.xlsx").string()},
        60);
    EXPECT_EQ(lines_of(sheet.output), expected);

    ASSERT_EQ(run_launcher_to_end({"--export", "中奖名单.csv", folder.string()}, place, said), 0) << said;
    std::string csv = "\xEF\xBB\xBF";
    for (std::string row : expected) {
        std::replace(row.begin(), row.end(), '|', ',');
        std::erase(row, '#');
        // A cell Excel would take for a formula is kept text by an apostrophe.
        if (row.starts_with("=")) row = "'" + row;
        csv += row + "\r\n";
    }
    EXPECT_EQ(read_bytes(place / "中奖名单.csv"), csv);

    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* said;
    } refusals[] = {
        {"an existing file", {"--export", "中奖名单.xlsx", folder.string()}, 1, "已经存在"},
        {"an existing file with --force",
         {"--export", "中奖名单.xlsx", "--force", folder.string()},
         0,
         "导出到了"},
        {"another kind of file",
         {"--export", "中奖名单.txt", folder.string()},
         1,
         "只能导出为 .xlsx 或 .csv"},
        {"a folder without results", {"--export", "空.xlsx", place.string()}, 1, "没有抽奖结果"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        const std::vector<std::string> before = names_in(place);
        EXPECT_EQ(run_launcher_to_end(r.args, place, said), r.status) << said;
        EXPECT_NE(said.find(r.said), std::string::npos) << said;
        EXPECT_EQ(foreign_lines(said), std::vector<std::string>{});
        EXPECT_EQ(names_in(place), before);
    }
}

// The forfeit of a level chosen again after another was drawn: its note stands after that
// level's winner in the results file, and the sheet marks that winner, not the one drawn since
// (the office would otherwise withhold the wrong prize and hand out two top prizes).
TEST_F(PackageTest, ExportMarksTheWinnerWhoGaveUpAfterAnotherLevelWasDrawn) {
    const fs::path place = session_.temp_root() / "导出 放弃";
    const fs::path folder = place / "活动";
    make_event_folder(folder);
    write_bytes(folder / kPoolFileName, event_pool());
    std::string config =
        "[zbt]\r\n特等奖=特等奖\r\n特等奖人数=1\r\n特等奖一次抽取人数=1\r\n"
        "一等奖=一等奖\r\n一等奖人数=5\r\n一等奖一次抽取人数=3\r\n禁用特效=真\r\n";
    write_bytes(folder / kConfigFileName, text::gbk(config));

    auto results_of_folder = [&](std::size_t count) {
        Session::wait_until([&] { return crlf_lines(read_bytes(folder / kResultsFileName)).size() >= count; },
                            5s);
        return crlf_lines(read_bytes(folder / kResultsFileName));
    };
    // The selector lists 特等奖, then 一等奖.
    auto choose = [&](const std::vector<std::string>& keys) {
        const auto list = open_popup(kSelectorX, kSelectorY, 1);
        ASSERT_FALSE(list.empty()) << "the level selector's list did not open";
        ASSERT_TRUE(session_.press_keys(keys));
        wait_for_popup_closed(list);
    };
    auto draw_once = [&] {
        ASSERT_TRUE(session_.click(kStartX, kStartY));
        Session::sleep_ms(500);
        ASSERT_TRUE(session_.click(kStartX, kStartY));
    };
    ASSERT_NO_FATAL_FAILURE(start_launcher({folder.string()}, place));
    ASSERT_NO_FATAL_FAILURE(choose({"Home", "Return"}));
    ASSERT_NO_FATAL_FAILURE(draw_once());
    ASSERT_EQ(results_of_folder(1).size(), 1u);
    ASSERT_NO_FATAL_FAILURE(choose({"Home", "Down", "Return"}));
    ASSERT_NO_FATAL_FAILURE(draw_once());
    ASSERT_EQ(results_of_folder(4).size(), 4u);
    ASSERT_NO_FATAL_FAILURE(choose({"Home", "Return"}));
    ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuForfeit));
    ASSERT_FALSE(wait_for_box(kForfeitCaption).empty());
    ASSERT_TRUE(session_.press_keys({"Return"}));
    const std::vector<std::string> results = results_of_folder(5);
    session_.stop_program();
    ASSERT_EQ(results.size(), 5u);
    EXPECT_TRUE(results[0].ends_with(text::gbk("  ------  特等奖"))) << text::to_utf8(results[0]);
    EXPECT_EQ(results[1], text::gbk("                        (上一个中奖人放弃)"));
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_TRUE(results[i].ends_with(text::gbk("  ------  一等奖"))) << text::to_utf8(results[i]);

    std::string said;
    ASSERT_EQ(run_launcher_to_end({"--export", "中奖名单.csv", folder.string()}, place, said), 0) << said;
    EXPECT_NE(said.find("其中 1 名放弃了奖项"), std::string::npos) << said;
    // Level, place in the order of drawing and remark of every row.
    const CommandResult sheet =
        session_.run({"/usr/bin/python3", "-c",
                      "import csv, sys\n"
                      "for row in csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')):\n"
                      "    print('|'.join(row[-3:]))",
                      (place / "中奖名单.csv").string()},
                     60);
    EXPECT_EQ(lines_of(sheet.output), (std::vector<std::string>{"奖项|抽取顺序|备注", "特等奖|1|放弃",
                                                                "一等奖|2|", "一等奖|3|", "一等奖|4|"}))
        << sheet.output;
}

// A folder the operator may not write to: the launcher says so, naming the folder, and leaves
// nothing half-written. A complete event folder needs nothing copied in, but the draw writes its
// results there: it must not start. Permission bits do not bind root: as root the launcher runs
// as nobody, in folders of root's.
TEST_F(PackageTest, LauncherInAReadOnlyPlace) {
    const std::optional<uid_t> user = user_bound_by_permissions();
    const bool root = user.has_value();
    const struct {
        const char* name;
        const char* read_only;  // the folder made read-only, under the temporary root
        bool complete;          // made a complete event folder first
        const char* folder;     // the launcher's folder, under the temporary root
        const char* message;
    } cases[] = {
        {"existing folder", "只读 活动", false, "只读 活动", "无法把抽奖程序放入"},
        {"new folder in a read-only one", "只读 上级", false, "只读 上级/新 活动", "无法创建文件夹"},
        {"complete event folder, read-only", "只读 完整活动", true, "只读 完整活动", "不能在文件夹"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path read_only = session_.temp_root() / c.read_only;
        fs::create_directories(read_only);
        if (c.complete) make_event_folder(read_only);
        const std::vector<std::string> before = names_in(read_only);
        if (!root) fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec);

        const fs::path folder = session_.temp_root() / c.folder;
        std::string said;
        EXPECT_EQ(run_launcher_to_end({folder.string()}, session_.temp_root(), said, user), 1) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << "the launcher said: " << said;
        EXPECT_NE(said.find(folder.string()), std::string::npos) << "the folder is not named: " << said;
        EXPECT_EQ(names_in(read_only), before) << "something was written";
        fs::permissions(read_only, fs::perms::owner_all);
    }
}

// Mounts that bind root too. One that lets nothing be written: a stick with its write-protect
// switch on, a disc, a share mounted read-only; nothing is written. One that runs no program
// (noexec), as desktops often mount sticks: the folder takes the copy of the program but cannot
// run it, and the operator must read why in Chinese, not the shell's English. The folder is
// bound onto itself with the mount's options in a mount namespace of the launcher's own, which
// nothing else sees and which ends with it.
TEST_F(PackageTest, LauncherOnARestrictedMount) {
    if (::geteuid() != 0 || session_.run({"unshare", "--mount", "true"}, 30).exit_code != 0)
        GTEST_SKIP() << "mounts need root and mount namespaces";
    const std::vector<std::string> event_names = {"peizhi.a", "tirabel", kPoolFileName};
    const struct {
        const char* name;
        const char* options;  // of the mount
        bool complete;        // made a complete event folder first
        const char* message;
        std::vector<std::string> names_after;  // empty: the same as before
    } cases[] = {
        {"complete event folder, read-only", "ro", true, "不能在文件夹", {}},
        {"empty folder, read-only", "ro", false, "无法把抽奖程序放入", {}},
        {"empty folder, noexec", "noexec", false, "不允许运行程序", event_names},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = session_.temp_root() / ("挂载 " + std::to_string(++n));
        fs::create_directories(folder);
        if (c.complete) make_event_folder(folder);
        const std::vector<std::string> before = names_in(folder);
        const std::vector<std::string> mounted = {
            "unshare",
            "--mount",
            "sh",
            "-c",
            "mount --bind \"$1\" \"$1\" && mount -o \"remount,bind,$2\" \"$1\" && shift 2 && exec \"$@\"",
            "sh",
            folder.string(),
            c.options};

        std::string said;
        EXPECT_EQ(run_launcher_to_end({folder.string()}, session_.temp_root(), said, std::nullopt, mounted),
                  1)
            << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << "the launcher said: " << said;
        EXPECT_NE(said.find(folder.string()), std::string::npos) << "the folder is not named: " << said;
        EXPECT_EQ(foreign_lines(said), std::vector<std::string>{});
        EXPECT_EQ(names_in(folder), c.names_after.empty() ? before : c.names_after);
    }
}

// When the launcher fails, the operator reads its own Chinese lines and nothing else, whatever
// the locale. The tools it runs speak the locale's language, English in C, and would put their
// line ahead of the launcher's; a failed exec is reported by the shell, in English always.
TEST_F(PackageTest, LauncherFailsWithOnlyItsOwnChineseLinesInEveryLocale) {
    const std::optional<uid_t> user = user_bound_by_permissions();
    std::string usage;
    ASSERT_EQ(run_launcher_to_end({"--help"}, session_.temp_root(), usage), 0) << usage;
    const std::vector<std::string> usage_lines = lines_of(usage);

    // C, and the English UTF-8 locales this system has.
    std::vector<std::string> locales = {"C"};
    const std::vector<std::string> available = lines_of(session_.run({"locale", "-a"}, 30).output);
    for (const char* english : {"C.utf8", "en_US.utf8", "en_GB.utf8"})
        if (std::find(available.begin(), available.end(), english) != available.end())
            locales.push_back(english);

    const fs::path place = session_.temp_root() / "失败 之处";
    const fs::path read_only = place / "只读";
    const fs::path shared = place / "共用";
    const fs::path put_away = installed_.string() + ".away";
    auto make_read_only = [&] {
        fs::create_directories(read_only);
        if (!user) fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec);
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> args;
        int status;
        bool needs_another_user;
    } cases[] = {
        {"new folder in a read-only folder", make_read_only, {(read_only / "新 活动").string()}, 1, false},
        {"read-only folder", make_read_only, {read_only.string()}, 1, false},
        // A folder open to all with the sticky bit, as /tmp: the launcher may write into it, but
        // may not replace another user's older copy of the program there.
        {"another user's older program in a shared folder",
         [&] {
             fs::create_directories(shared);
             fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
             stand_in_program(shared / "tirabel", 42, kYear2001);
         },
         {shared.string()},
         1,
         true},
        {"--version without the installed program",
         [&] { fs::rename(installed_, put_away); },
         {"--version"},
         1,
         false},
        {"unknown option", [] {}, {"-x"}, 2, false},
        {"two folders", [] {}, {(place / "a").string(), (place / "b").string()}, 2, false},
    };
    for (const std::string& locale : locales) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", LC_ALL=" + locale);
            // The tests' own user cannot give a file to another.
            if (c.needs_another_user && !user) continue;
            if (fs::exists(read_only)) fs::permissions(read_only, fs::perms::owner_all);
            fs::remove_all(place);
            fs::create_directories(place);
            c.prepare();

            std::string said;
            EXPECT_EQ(
                run_launcher_to_end(c.args, place, said, user, {"env", "-u", "LANGUAGE", "LC_ALL=" + locale}),
                c.status)
                << said;
            EXPECT_FALSE(lines_of(said).empty()) << "the launcher failed without a word";
            EXPECT_EQ(foreign_lines(said, c.status == 2 ? usage_lines : std::vector<std::string>{}),
                      std::vector<std::string>{})
                << "not the launcher's own Chinese";
            if (fs::exists(put_away)) fs::rename(put_away, installed_);
        }
    }
}

// A second start in a folder whose program runs: the launcher renames a new copy over the busy
// executable (a running file cannot be written, but it can be replaced), and the new program
// finds the folder's run lock taken and says so; the first one goes on.
TEST_F(PackageTest, SecondStartWhileTheFolderProgramRuns) {
    const fs::path folder = session_.temp_root() / "正在 抽奖";
    ASSERT_NO_FATAL_FAILURE(start_launcher({folder.string()}, session_.temp_root()));
    const pid_t first = session_.program_pid();
    const std::string first_window = wait_for_full_screen_window();
    // Make the running copy look older than the installed program, so it is replaced.
    set_mtime(folder / "tirabel", kYear2001);

    session_.start_command({launcher_.string(), folder.string()}, session_.temp_root());
    ASSERT_FALSE(wait_for_box(kRunningCaption).empty());
    EXPECT_TRUE(session_.other_program_running(first));
    EXPECT_EQ(read_bytes(folder / "tirabel"), read_bytes(installed_)) << "the busy copy was not replaced";

    ASSERT_TRUE(session_.press_keys({"Return"}));
    // Through the launcher too, the status says the draw did not start.
    EXPECT_EQ(session_.wait_for_exit(10s), std::optional<int>(1)) << "the second program did not end with 1";
    EXPECT_TRUE(session_.other_program_running(first)) << "the first program ended";
    const auto windows = session_.find_windows_by_name(kMainWindowTitle);
    EXPECT_NE(std::find(windows.begin(), windows.end(), first_window), windows.end())
        << "the first program's window is gone";
}

// --- The portable folder ---------------------------------------------------------------------

class PortableTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        tarball_ =
            only_file(TIRABEL_PACKAGE_DIR, std::string("tirabel-") + TIRABEL_VERSION + "-linux-", ".tar.gz");
        ASSERT_FALSE(tarball_.empty()) << "package_build made no portable folder";
        const std::string name = tarball_.filename().string();
        top_ = name.substr(0, name.size() - std::string(".tar.gz").size());
        unpacked_ = session_.temp_root() / "portable";
        fs::create_directories(unpacked_);
        ASSERT_EQ(session_.run({"tar", "-xzf", tarball_.string(), "-C", unpacked_.string()}, 60).exit_code,
                  0);
    }

    fs::path tarball_;
    std::string top_;  // the folder inside the archive
    fs::path unpacked_;
};

TEST_F(PortableTest, HoldsTheProgramTheSamplesAndInstructions) {
    EXPECT_EQ(names_in(unpacked_), std::vector<std::string>{top_});
    const fs::path folder = unpacked_ / top_;
    EXPECT_EQ(names_in(folder),
              (std::vector<std::string>{"LICENSE", "peizhi.a", "tirabel", "使用说明.txt", kPoolFileName}));
    EXPECT_EQ(read_bytes(folder / "LICENSE"), read_bytes(TIRABEL_LICENSE_FILE)) << "not the project's licence";
    EXPECT_TRUE(executable(folder / "tirabel"));
    EXPECT_EQ(read_bytes(folder / "tirabel"), read_bytes(installed_))
        << "not the program of the Debian package";
    expect_samples(folder);

    // The instructions are Chinese in UTF-8, and their install command names every package the
    // Debian package depends on.
    const std::string instructions = read_bytes(folder / "使用说明.txt");
    const text::Utf8Profile profile = text::profile_utf8(instructions);
    EXPECT_TRUE(profile.valid && profile.cjk > 0);
    const auto at = instructions.find("sudo apt-get install ");
    ASSERT_NE(at, std::string::npos) << instructions;
    std::istringstream command(instructions.substr(at, instructions.find('\n', at) - at));
    std::set<std::string> words{std::istream_iterator<std::string>(command),
                                std::istream_iterator<std::string>()};
    for (const std::string& package : package_names(control_field("Depends")))
        EXPECT_EQ(words.count(package), 1u) << package << " is not in the install command";

    // Desktops mount USB sticks so that no program on them runs: the instructions give the
    // commands that copy this folder, by its name, to the home folder and start it there, its
    // execute bit given back (a FAT stick has none to copy).
    EXPECT_NE(instructions.find("/" + top_ + "\" ~/\n"), std::string::npos) << instructions;
    EXPECT_NE(instructions.find("cd ~/" + top_ + "\n    chmod +x tirabel\n    ./tirabel\n"),
              std::string::npos)
        << instructions;
}

TEST_F(PortableTest, ProgramStartsInItsFolder) {
    const fs::path folder = unpacked_ / top_;
    session_.start_command({(folder / "tirabel").string()}, folder);
    ASSERT_TRUE(wait_for_main_window());
    EXPECT_TRUE(fs::exists(folder / ".tirabel.lock")) << "the program's run folder is not its own";
    shot_for_review("portable_folder");
    // The test's desktop has no sound server, as many event laptops have none: the program
    // meets the audio backend a moment after its window is up, and says nothing about it.
    Session::sleep_ms(1500);
    EXPECT_EQ(session_.program_log(), "");
}

}  // namespace
}  // namespace tirabel::e2e
