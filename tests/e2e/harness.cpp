#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tirabel::e2e {
namespace fs = std::filesystem;

namespace {

constexpr int kFirstDisplay = 90;
constexpr int kDisplayCount = 100;

// Environment of a child: ours, minus `unset`, with `set` (NAME=value) on top.
std::vector<std::string> child_environment(const std::vector<std::string>& set,
                                           const std::vector<std::string>& unset) {
    auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string_view entry(*e);
        bool drop = false;
        for (const auto& s : set) drop = drop || name_of(s) == name_of(entry);
        for (const auto& u : unset) drop = drop || u == name_of(entry);
        if (!drop) env.emplace_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

struct SpawnOptions {
    std::vector<std::string> env;
    fs::path cwd;
    int stdout_fd = -1;  // -1: /dev/null
    int stderr_fd = -1;
    std::optional<uid_t> user;  // run as this user (and the group of the same number); needs root
};

// Starts argv[0] (searched in PATH) in a process group of its own, so that it and anything it
// starts can be ended together. Returns the pid, or -1.
pid_t spawn(std::vector<std::string> argv, SpawnOptions options) {
    // Everything the child needs is prepared before fork: no allocation in the child.
    std::vector<char*> args = c_strings(argv);
    std::vector<char*> envp = c_strings(options.env);
    std::string cwd = options.cwd.string();
    int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        if (options.user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 || ::setuid(*options.user) != 0)) {
            ::_exit(125);
        }
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(options.stdout_fd >= 0 ? options.stdout_fd : null_fd, STDOUT_FILENO);
        ::dup2(options.stderr_fd >= 0 ? options.stderr_fd : null_fd, STDERR_FILENO);
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    if (pid > 0) ::setpgid(pid, pid);  // also from the parent: no race with an early kill
    ::close(null_fd);
    return pid;
}

int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

int open_log(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

}  // namespace

void Session::sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Session::Session() : Session(kScreenWidth, kScreenHeight) {}

Session::Session(int screen_width, int screen_height) {
    std::string pattern = (fs::temp_directory_path() / "tirabel-e2e-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    temp_root_ = pattern;
    run_dir_ = temp_root_ / "run";
    home_dir_ = temp_root_ / "home";
    runtime_dir_ = temp_root_ / "runtime";
    fs::create_directories(run_dir_);
    fs::create_directories(home_dir_ / ".config" / "pulse");
    fs::create_directories(runtime_dir_);
    fs::permissions(runtime_dir_, fs::perms::owner_all, fs::perm_options::replace);
    // No sound server in the test: the audio client must not start one of its own, which would
    // outlive the session.
    std::ofstream(home_dir_ / ".config" / "pulse" / "client.conf") << "autospawn = no\n";
    try {
        start_xvfb(screen_width, screen_height);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(temp_root_, ec);
        throw;
    }
}

Session::~Session() {
    stop_process(program_pid_, &program_status_);
    for (pid_t& pid : other_programs_) stop_process(pid);
    stop_process(weston_pid_);  // with its shell, its clients and its Xwayland
    stop_process(xvfb_pid_);
    stop_recording();
    stop_process(sound_server_pid_);
    for (auto it = sound_helpers_.rbegin(); it != sound_helpers_.rend(); ++it) stop_process(*it);
    if (!keep_files_) {
        std::error_code ec;
        fs::remove_all(temp_root_, ec);
    }
}

void Session::start_xvfb(int width, int height) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int n = kFirstDisplay; n < kFirstDisplay + kDisplayCount; ++n) {
        const std::string number = std::to_string(n);
        const fs::path socket = "/tmp/.X11-unix/X" + number;
        if (fs::exists("/tmp/.X" + number + "-lock") || fs::exists(socket)) continue;

        int log = open_log(temp_root_ / "xvfb.log");
        // -noreset: without it the server resets whenever its last client disconnects, and a
        // program connecting during the reset fails with "could not connect to display".
        pid_t pid = spawn({"Xvfb", ":" + number, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                          {child_environment({}, {}), {}, log, log, {}});
        ::close(log);
        if (pid < 0) throw std::runtime_error("cannot start Xvfb");

        // Another server may win the same number between our check and its start: Xvfb then
        // exits, and we move on to the next number.
        bool exited = false;
        bool ready = wait_until(
            [&] {
                int status = 0;
                if (::waitpid(pid, &status, WNOHANG) == pid) {
                    exited = true;
                    return true;
                }
                return fs::exists(socket);
            },
            std::chrono::seconds(10));
        if (ready && !exited) {
            xvfb_pid_ = pid;
            display_ = ":" + number;
            screen_width_ = width;
            screen_height_ = height;
            return;
        }
        if (!exited) stop_process(pid);
    }
    throw std::runtime_error("no free X display for Xvfb");
}

void Session::stop_process(pid_t& pid, std::optional<int>* status) {
    if (pid <= 0) return;
    if (&pid == &program_pid_ && !program_is_child_) {
        // Not ours to reap: end it and wait until it is gone.
        ::kill(pid, SIGKILL);
        wait_until([&] { return ::kill(pid, 0) != 0; }, std::chrono::seconds(3));
        pid = -1;
        return;
    }
    if (status != nullptr && status->has_value()) {
        // The leader is gone already; end whatever it left in its group.
        ::kill(-pid, SIGKILL);
        pid = -1;
        return;
    }
    ::kill(-pid, SIGTERM);
    int raw = 0;
    bool reaped = wait_until([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; }, std::chrono::seconds(3));
    ::kill(-pid, SIGKILL);
    if (!reaped) ::waitpid(pid, &raw, 0);
    if (status != nullptr) *status = decode_status(raw);
    pid = -1;
}

void Session::write_file(const std::string& relative_name, std::string_view bytes) const {
    const fs::path path = run_dir_ / fs::u8path(relative_name);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::optional<std::string> Session::read_file(const std::string& relative_name) const {
    std::ifstream in(run_dir_ / fs::u8path(relative_name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

pid_t Session::start_program() {
    const fs::path program = run_dir_ / "tirabel";
    // Once there, the copy stays: one still running keeps its executable busy.
    if (!fs::exists(program)) {
        const char* other = std::getenv("TIRABEL_E2E_PROGRAM");
        fs::copy_file(other != nullptr && *other != '\0' ? other : TIRABEL_BINARY, program);
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    }
    return start_command({program.string()}, run_dir_);
}

pid_t Session::start_beside(const std::vector<std::string>& argv, const fs::path& cwd) {
    const pid_t current = program_pid_;
    const std::optional<int> status = program_status_;
    const bool child = program_is_child_;
    const std::size_t others = other_programs_.size();
    const pid_t beside = start_command(argv, cwd);
    other_programs_.resize(others);  // the current program stays the current one
    other_programs_.push_back(beside);
    program_pid_ = current;
    program_status_ = status;
    program_is_child_ = child;
    return beside;
}

pid_t Session::start_command(const std::vector<std::string>& argv, const fs::path& cwd,
                             std::optional<uid_t> user) {
    if (program_pid_ > 0 && !program_status_ && program_is_child_) other_programs_.push_back(program_pid_);

    // A desktop of its own: no settings, sound server, session bus or accessibility bus of the
    // user running the tests can reach the program.
    auto [set, unset] = desktop_environment();
    set.insert(set.end(),
               {
                   "HOME=" + home_dir_.string(),
                   "XDG_RUNTIME_DIR=" + runtime_dir_.string(),
                   "PULSE_CLIENTCONFIG=" + (home_dir_ / ".config" / "pulse" / "client.conf").string(),
                   "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime_dir_ / "no-bus").string(),
                   "NO_AT_BRIDGE=1",
               });
    unset.insert(unset.end(), {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "QT_QPA_PLATFORMTHEME",
                               "QT_MEDIA_BACKEND", "SESSION_MANAGER"});
    if (sound_server_pid_ > 0)
        set.push_back("PULSE_SERVER=unix:" + sound_socket_.string());
    else
        unset.push_back("PULSE_SERVER");
    std::vector<std::string> env = child_environment(set, unset);
    int log = open_log(temp_root_ / "program.log");
    program_pid_ = spawn(argv, {std::move(env), cwd, log, log, user});
    ::close(log);
    program_status_.reset();
    program_is_child_ = true;
    if (program_pid_ < 0) throw std::runtime_error("cannot start " + argv.front());
    return program_pid_;
}

std::pair<std::vector<std::string>, std::vector<std::string>> Session::desktop_environment() const {
    switch (desktop_) {
        case Desktop::wayland:
            // No X display at all: whatever works here works without X.
            return {{"WAYLAND_DISPLAY=" + wayland_socket_, "QT_QPA_PLATFORM=wayland"}, {"DISPLAY"}};
        case Desktop::xwayland:
            return {{"DISPLAY=" + xwayland_display_, "QT_QPA_PLATFORM=xcb"}, {"WAYLAND_DISPLAY"}};
        case Desktop::x11:
            break;
    }
    return {{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"}, {"WAYLAND_DISPLAY"}};
}

void Session::start_weston(Desktop desktop, const std::vector<WindowGeometry>& outputs) {
    if (weston_pid_ > 0) throw std::runtime_error("weston runs already");
    // Outputs named X1, X2, ... take their sizes from the configuration (the nested backend's
    // rule); the user's own weston.ini stays out of it.
    const fs::path config = temp_root_ / "weston.ini";
    {
        std::ofstream out(config);
        for (std::size_t i = 0; i < outputs.size(); ++i)
            out << "[output]\nname=X" << i + 1 << "\nmode=" << outputs[i].width << "x" << outputs[i].height
                << "\n\n";
    }
    wayland_socket_ = "wayland-tirabel";
    std::vector<std::string> argv = {"weston",
                                     "--backend=x11-backend.so",
                                     "--config=" + config.string(),
                                     "--output-count=" + std::to_string(outputs.size()),
                                     "--use-pixman",
                                     "--socket=" + wayland_socket_,
                                     "--idle-time=0"};
    if (desktop == Desktop::xwayland) argv.push_back("--xwayland");
    const fs::path log_file = temp_root_ / "weston.log";
    int log = open_log(log_file);
    weston_pid_ = spawn(argv, {child_environment({"DISPLAY=" + display_, "HOME=" + home_dir_.string(),
                                                  "XDG_RUNTIME_DIR=" + runtime_dir_.string()},
                                                 {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_CONFIG_HOME"}),
                               {},
                               log,
                               log,
                               {}});
    ::close(log);
    if (weston_pid_ < 0) throw std::runtime_error("cannot start weston");

    auto log_text = [&] {
        std::ifstream in(log_file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    bool exited = false;
    auto fail = [&](const std::string& what) {
        if (exited) {
            ::kill(-weston_pid_, SIGKILL);  // what it started may still run
            weston_pid_ = -1;
        }
        stop_process(weston_pid_);
        throw std::runtime_error(what + "; weston said:\n" + log_text());
    };
    // Each output's window of the Xvfb opens at 0,0 and goes to its area. xdotool does not
    // find them by their names; xwininfo lists them as: 0x200005 "Weston Compositor - X1": ...
    std::vector<std::string> windows(outputs.size());
    wait_until(
        [&] {
            exited = ::waitpid(weston_pid_, nullptr, WNOHANG) == weston_pid_;
            if (exited) return true;
            const std::string tree = run({"xwininfo", "-root", "-tree"}, 10).output;
            for (std::size_t i = 0; i < outputs.size(); ++i) {
                const auto at = tree.find("\"Weston Compositor - X" + std::to_string(i + 1) + "\"");
                if (at == std::string::npos) return false;
                const auto line = tree.rfind('\n', at) + 1;
                std::istringstream(tree.substr(line, at - line)) >> windows[i];
            }
            return true;
        },
        std::chrono::seconds(20));
    if (exited) fail("weston ended at once (scripts/setup installs weston and xwayland)");
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (windows[i].empty()) fail("no window of weston's output X" + std::to_string(i + 1));
        xdotool({"windowmove", windows[i], std::to_string(outputs[i].x), std::to_string(outputs[i].y)});
    }
    const bool up = wait_until(
        [&] {
            exited = ::waitpid(weston_pid_, nullptr, WNOHANG) == weston_pid_;
            if (exited) return true;
            if (!fs::exists(runtime_dir_ / wayland_socket_)) return false;
            if (desktop != Desktop::xwayland) return true;
            // "xserver listening on display :N"
            const std::string text = log_text();
            const auto at = text.find("listening on display :");
            if (at == std::string::npos) return false;
            const auto number = text.find(':', at);
            const auto end = text.find_first_not_of("0123456789", number + 1);
            xwayland_display_ = text.substr(number, end - number);
            // weston starts Xwayland for the first X client and its window manager after it: a
            // program that came first could map its window before any manager saw it. The
            // manager marks the root window once it runs.
            return xwayland_display_.size() > 1 &&
                   run({"xprop", "-display", xwayland_display_, "-root", "_NET_SUPPORTING_WM_CHECK"}, 10)
                           .output.find("window id") != std::string::npos;
        },
        std::chrono::seconds(20));
    if (!up || exited) fail("weston did not come up");
    desktop_ = desktop;
    // weston follows the pointer from its first move inside an output's window on.
    const WindowGeometry& first = outputs.front();
    xdotool({"mousemove", std::to_string(first.x), std::to_string(first.y)});
    xdotool(
        {"mousemove", std::to_string(first.x + first.width / 2), std::to_string(first.y + first.height / 2)});
}

bool Session::follow_restarted_program(const std::string& title, std::chrono::milliseconds timeout) {
    pid_t found = -1;
    wait_until(
        [&] {
            for (const std::string& id : find_windows_by_name(title)) {
                const std::vector<std::string> pid = lines_of(xdotool({"getwindowpid", id}, 10).output);
                if (pid.empty()) continue;
                const pid_t p = static_cast<pid_t>(std::atoi(pid.front().c_str()));
                if (p > 0 && p != program_pid_) found = p;
            }
            return found > 0;
        },
        timeout);
    if (found <= 0) return false;
    // The old program stays tracked until it is reaped.
    if (program_pid_ > 0 && !program_status_ && program_is_child_) other_programs_.push_back(program_pid_);
    program_pid_ = found;
    program_status_.reset();
    program_is_child_ = false;
    return true;
}

bool Session::other_program_running(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

void Session::kill_other_program(pid_t pid) {
    auto it = std::find(other_programs_.begin(), other_programs_.end(), pid);
    if (it == other_programs_.end()) return;
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    other_programs_.erase(it);
}

std::vector<pid_t> Session::processes_running(const fs::path& program) {
    std::string windows_path = "Z:" + program.string();
    std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
    const auto same_text = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string first;
        std::getline(in, first, '\0');
        if (first.empty()) continue;
        bool match = first == program.string() || same_text(first, windows_path);
        if (!match && fs::path(first).filename() == program.filename() && fs::path(first).is_relative()) {
            std::error_code cwd_ec;
            match =
                fs::equivalent(fs::read_symlink(entry.path() / "cwd", cwd_ec), program.parent_path(), cwd_ec);
        }
        if (match) found.push_back(static_cast<pid_t>(std::atoi(name.c_str())));
    }
    return found;
}

bool Session::program_running() { return !wait_for_exit(std::chrono::milliseconds(0)).has_value(); }

std::optional<int> Session::wait_for_exit(std::chrono::milliseconds timeout) {
    if (program_status_) return program_status_;
    if (program_pid_ <= 0) return std::nullopt;
    if (!program_is_child_) {
        // Its exit status goes to its own parent; that it is gone is all there is to know.
        if (wait_until([&] { return ::kill(program_pid_, 0) != 0; }, timeout)) program_status_ = 0;
        return program_status_;
    }
    wait_until(
        [&] {
            int raw = 0;
            if (::waitpid(program_pid_, &raw, WNOHANG) != program_pid_) return false;
            program_status_ = decode_status(raw);
            return true;
        },
        timeout);
    return program_status_;
}

CommandResult Session::run(const std::vector<std::string>& argv, int timeout_s) {
    std::vector<std::string> full = {"timeout", "-k", "2", std::to_string(timeout_s)};
    full.insert(full.end(), argv.begin(), argv.end());

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
    int log = open_log(temp_root_ / "commands.log");
    pid_t pid = spawn(full, {child_environment({"DISPLAY=" + display_}, {}), {}, pipe_fds[1], log, {}});
    ::close(pipe_fds[1]);
    ::close(log);

    CommandResult result;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(pipe_fds[0]);
    if (pid > 0) {
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        result.exit_code = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return result;
}

pid_t Session::spawn_sound_program(const std::vector<std::string>& argv, const std::string& log_name) {
    // PipeWire's programs meet on a session bus of the session's own; they write no journal.
    const std::vector<std::string> env = child_environment(
        {"HOME=" + home_dir_.string(), "XDG_RUNTIME_DIR=" + runtime_dir_.string(),
         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime_dir_ / "bus").string(),
         "PIPEWIRE_LOG_SYSTEMD=false"},
        {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE"});
    int log = open_log(temp_root_ / log_name);
    const pid_t pid = spawn(argv, {env, {}, log, log, {}});
    ::close(log);
    if (pid < 0) throw std::runtime_error("cannot start " + argv.front());
    return pid;
}

void Session::start_sound_server(SoundServer server) {
    if (sound_server_pid_ > 0) throw std::runtime_error("the sound server runs already");
    sound_server_ = server;
    if (server == SoundServer::pipewire) {
        // WirePlumber ends without a session bus, and streams are then never linked to the
        // output.
        sound_helpers_.push_back(
            spawn_sound_program({"dbus-daemon", "--session", "--nofork",
                                 "--address=unix:path=" + (runtime_dir_ / "bus").string()},
                                "dbus.log"));
        if (!wait_until([&] { return fs::exists(runtime_dir_ / "bus"); }, std::chrono::seconds(10)))
            throw std::runtime_error("dbus-daemon did not come up; see dbus.log");
        sound_helpers_.push_back(spawn_sound_program({"pipewire"}, "pipewire.log"));
        if (!wait_until([&] { return fs::exists(runtime_dir_ / "pipewire-0"); }, std::chrono::seconds(10)))
            throw std::runtime_error("pipewire did not come up; see pipewire.log");
        sound_helpers_.push_back(spawn_sound_program({"wireplumber"}, "wireplumber.log"));
    }
    start_pulse_server();
}

void Session::start_pulse_server() {
    if (sound_server_ == SoundServer::pulseaudio) {
        sound_socket_ = runtime_dir_ / "hall";
        sound_server_pid_ = spawn_sound_program(
            {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disallow-exit", "-L", "module-null-sink sink_name=hall", "-L",
             "module-native-protocol-unix socket=" + sound_socket_.string() + " auth-anonymous=1"},
            "sound-server.log");
    } else {
        sound_socket_ = runtime_dir_ / "pulse" / "native";
        sound_server_pid_ = spawn_sound_program({"pipewire-pulse"}, "sound-server.log");
    }
    const std::string server = "PULSE_SERVER=unix:" + sound_socket_.string();
    auto pactl = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"env", server, "pactl"});
        return run(args, 5);
    };
    const bool up = wait_until(
        [&] {
            if (::waitpid(sound_server_pid_, nullptr, WNOHANG) == sound_server_pid_) return true;
            return pactl({"info"}).exit_code == 0;
        },
        std::chrono::seconds(10));
    if (!up || ::waitpid(sound_server_pid_, nullptr, WNOHANG) != 0) {
        sound_server_pid_ = -1;
        throw std::runtime_error("the sound server did not come up; see sound-server.log");
    }
    // PipeWire's PulseAudio server may answer before it can make an output (on a fresh, busy
    // machine it once said "Not supported"): it is asked again for a few seconds.
    if (sound_server_ == SoundServer::pipewire &&
        (!wait_until(
             [&] {
                 return pactl({"load-module", "module-null-sink", "sink_name=hall"}).exit_code == 0;
             },
             std::chrono::seconds(10)) ||
         pactl({"set-default-sink", "hall"}).exit_code != 0))
        throw std::runtime_error("pactl could not make the null output");
    if (!wait_until([&] { return pactl({"get-default-sink"}).output == "hall\n"; }, std::chrono::seconds(10)))
        throw std::runtime_error("the null output is not the default one");
}

void Session::restart_sound_server(std::chrono::milliseconds away) {
    if (sound_server_pid_ <= 0) throw std::runtime_error("no sound server to restart");
    ::kill(-sound_server_pid_, SIGKILL);
    ::waitpid(sound_server_pid_, nullptr, 0);
    sound_server_pid_ = -1;
    stop_recording();
    std::this_thread::sleep_for(away);
    start_pulse_server();
}

void Session::freeze_sound_server(std::chrono::milliseconds held) {
    if (sound_server_pid_ <= 0) throw std::runtime_error("no sound server to freeze");
    ::kill(sound_server_pid_, SIGSTOP);
    std::this_thread::sleep_for(held);
    ::kill(sound_server_pid_, SIGCONT);
}

int Session::sound_streams_of(pid_t pid) {
    if (sound_server_pid_ <= 0) return -1;
    const CommandResult listed =
        run({"env", "PULSE_SERVER=unix:" + sound_socket_.string(), "pactl", "list", "sink-inputs"}, 10);
    if (listed.exit_code != 0) return -1;
    // Each stream lists its properties, among them the process it belongs to.
    const std::string mark = "application.process.id = \"" + std::to_string(pid) + "\"";
    int streams = 0;
    for (std::size_t at = listed.output.find(mark); at != std::string::npos;
         at = listed.output.find(mark, at + 1))
        ++streams;
    return streams;
}

std::vector<std::string> Session::sound_environment() const {
    return child_environment(
        {"HOME=" + home_dir_.string(), "XDG_RUNTIME_DIR=" + runtime_dir_.string(),
         "PULSE_CLIENTCONFIG=" + (home_dir_ / ".config" / "pulse" / "client.conf").string(),
         "PULSE_SERVER=unix:" + sound_socket_.string()},
        {"PULSE_SINK", "PULSE_SOURCE", "DBUS_SESSION_BUS_ADDRESS"});
}

void Session::start_recording(const fs::path& raw) {
    if (sound_server_pid_ <= 0) throw std::runtime_error("no sound server to record from");
    stop_recording();
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for parecord");
    int log = open_log(temp_root_ / "recorder.log");
    std::vector<std::string> argv = {"parecord",       "--device=hall.monitor", "--raw",
                                     "--format=s16le", "--rate=44100",          "--channels=2"};
    // On PulseAudio a recorder that asks for a latency sets the output's: it asks for none, and
    // gets what the output mixes when it mixes it. PipeWire holds back a recorder that asks for
    // none by more than a second and a half; one that asks for 200 ms gets its samples within
    // a few hundredths of a second, and the graph still runs at its longest quantum (43 ms) as
    // it does for one that asks for none. The pieces of a recorder held back still arrive at a
    // steady pace, so their arrival does not show it: everything played, by any program, seems
    // to sound 1.6 to 1.8 s late, and a roll after a pause seems to start silent.
    if (sound_server_ == SoundServer::pipewire) argv.push_back("--latency-msec=200");
    recorder_pid_ = spawn(argv, {sound_environment(), {}, pipe_fds[1], log, {}});
    ::close(log);
    ::close(pipe_fds[1]);
    if (recorder_pid_ < 0) {
        ::close(pipe_fds[0]);
        throw std::runtime_error("cannot start parecord");
    }
    recording_file_ = raw;
    recording_pieces_.clear();
    // Each piece is written down with the moment it came: what places the samples in time.
    recorder_reader_ = std::thread([this, fd = pipe_fds[0], raw] {
        std::ofstream out(raw, std::ios::binary | std::ios::trunc);
        std::uint64_t bytes = 0;
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            const auto arrival = std::chrono::steady_clock::now();
            out.write(buffer, n);
            bytes += static_cast<std::uint64_t>(n);
            std::lock_guard lock(recording_mutex_);
            recording_pieces_.push_back({arrival, bytes});
        }
        ::close(fd);
    });
    if (!wait_until(
            [&] {
                std::lock_guard lock(recording_mutex_);
                return !recording_pieces_.empty();
            },
            std::chrono::seconds(10)))
        throw std::runtime_error("parecord records nothing");
}

HallRecording Session::stop_recording() {
    if (recorder_pid_ > 0) {
        ::kill(recorder_pid_, SIGINT);
        int raw = 0;
        if (!wait_until([&] { return ::waitpid(recorder_pid_, &raw, WNOHANG) == recorder_pid_; },
                        std::chrono::seconds(5)))
            stop_process(recorder_pid_);
        recorder_pid_ = -1;
    }
    if (recorder_reader_.joinable()) recorder_reader_.join();
    std::lock_guard lock(recording_mutex_);
    if (!recording_pieces_.empty()) {
        // Beside the samples, for a look at a failed run: when each piece came.
        std::ofstream pieces(recording_file_.string() + ".pieces");
        const auto first = recording_pieces_.front().arrival;
        for (const auto& p : recording_pieces_)
            pieces << std::chrono::duration<double>(p.arrival - first).count() << ' ' << p.bytes << '\n';
    }
    return HallRecording(recording_file_, std::move(recording_pieces_));
}

HallRecording::HallRecording(fs::path raw, std::vector<Piece> pieces)
    : raw_(std::move(raw)), pieces_(std::move(pieces)) {}

namespace {

constexpr double kRecordingBytesPerSecond = 44100.0 * 4;

}  // namespace

double HallRecording::at(std::chrono::steady_clock::time_point t) const {
    // A piece that arrives says where the recording's first sample lies in time, taking its
    // last sample as played just then. Pieces that arrive together are parts of one (the
    // recorder writes what it got in more than one go): only the last part counts. A piece that
    // came late (the reader held up) puts the first sample later; one that came early puts it
    // earlier: an output hands its monitor what it mixes when it mixes it, a few hundredths of a
    // second ahead while a program keeps its latency short, up to two seconds ahead while
    // nothing plays. From the pieces that arrived within three seconds of `t`: the latest but
    // for the latest tenth.
    using seconds = std::chrono::duration<double>;
    std::vector<double> starts;  // wall time of the first sample, relative to t
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& p = pieces_[i];
        if (i + 1 < pieces_.size() && pieces_[i + 1].arrival - p.arrival < std::chrono::milliseconds(2))
            continue;
        const double arrival = seconds(p.arrival - t).count();
        if (std::abs(arrival) <= 3)
            starts.push_back(arrival - static_cast<double>(p.bytes) / kRecordingBytesPerSecond);
    }
    if (starts.empty()) return -1;
    std::sort(starts.begin(), starts.end());
    return -starts[starts.size() * 9 / 10];
}

const std::vector<std::int16_t>& HallRecording::samples(const std::string& band) const {
    auto it = filtered_.find(band);
    if (it != filtered_.end()) return it->second;
    fs::path file = raw_;
    if (!band.empty()) {
        // A narrow transition band: the filter's default one lets a loud sound a few hundred hertz
        // away through.
        file = raw_.string() + "." + band;
        const std::string format = "-t raw -r 44100 -e signed -b 16 -c 2";
        const std::string command = "sox " + format + " '" + raw_.string() + "' " + format + " '" +
                                    file.string() + "' sinc -t 15 " + band + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) file.clear();
    }
    std::vector<std::int16_t> samples;
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        samples.resize(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    }
    return filtered_.emplace(band, std::move(samples)).first->second;
}

double HallRecording::level(double start, double length, const std::string& band) const {
    const std::vector<std::int16_t>& s = samples(band);
    if (s.empty()) return -1;
    const auto sample_at = [&](double t) {
        return std::min(s.size(), static_cast<std::size_t>(std::max(0.0, t) * 44100) * 2);
    };
    const std::size_t from = sample_at(start), to = sample_at(start + length);
    if (to <= from) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from)) / 32768.0;
}

bool Session::add_monitor(const std::string& name, const WindowGeometry& area) {
    // Physical size in millimetres at 96 dots per inch; xrandr wants one.
    const auto mm = [](int pixels) { return std::to_string(pixels * 254 / 960); };
    const std::string geometry = std::to_string(area.width) + "/" + mm(area.width) + "x" +
                                 std::to_string(area.height) + "/" + mm(area.height) + "+" +
                                 std::to_string(area.x) + "+" + std::to_string(area.y);
    return run({"xrandr", "--display", display_, "--setmonitor", name, geometry, "none"}, 10).exit_code == 0;
}

CommandResult Session::xdotool(const std::vector<std::string>& args, int timeout_s) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, timeout_s);
}

std::vector<std::string> Session::wait_for_window(int timeout_s) {
    // xdotool ends at the first X error (a window gone while it looks, as Wine's first windows
    // come and go at a start) with nothing found: asked again until the time is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left < 1) return {};
        std::vector<std::string> ids =
            lines_of(xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(program_pid_)},
                             static_cast<int>(left))
                         .output);
        if (!ids.empty()) return ids;
        sleep_ms(100);
    }
}

std::vector<std::string> Session::visible_windows() {
    // xdotool ends at the first X error, as when a window goes away while it looks at it, and
    // then lists nothing: a list taken then would lack the windows that stay. Asked again, it
    // lists what is there.
    std::vector<std::string> ids;
    for (int attempt = 0; attempt < 3 && ids.empty(); ++attempt) {
        if (attempt > 0) sleep_ms(50);
        ids =
            lines_of(xdotool({"search", "--onlyvisible", "--pid", std::to_string(program_pid_)}, 10).output);
    }
    return ids;
}

std::vector<std::string> Session::find_windows_by_name(const std::string& name, int timeout_s) {
    if (timeout_s > 0) {
        return lines_of(xdotool({"search", "--sync", "--onlyvisible", "--name", name}, timeout_s).output);
    }
    return lines_of(xdotool({"search", "--onlyvisible", "--name", name}, 10).output);
}

std::optional<WindowGeometry> Session::window_geometry(const std::string& window_id) {
    CommandResult r = xdotool({"getwindowgeometry", "--shell", window_id}, 10);
    if (r.exit_code != 0) return std::nullopt;
    // Output lines: WINDOW=.., X=.., Y=.., WIDTH=.., HEIGHT=.., SCREEN=..
    WindowGeometry g;
    const std::pair<const char*, int*> fields[] = {
        {"X", &g.x}, {"Y", &g.y}, {"WIDTH", &g.width}, {"HEIGHT", &g.height}};
    int found = 0;
    for (const std::string& line : lines_of(r.output)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        for (const auto& [key, value] : fields) {
            if (line.compare(0, eq, key) == 0) {
                *value = std::atoi(line.c_str() + eq + 1);
                ++found;
            }
        }
    }
    if (found != 4) return std::nullopt;
    return g;
}

bool Session::click(int x, int y, int button) {
    return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)})
               .exit_code == 0;
}

bool Session::press_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key"};
    args.insert(args.end(), keys.begin(), keys.end());
    return xdotool(args).exit_code == 0;
}

std::string Session::focused_window() {
    const std::vector<std::string> ids = lines_of(xdotool({"getwindowfocus"}, 10).output);
    return ids.empty() ? std::string() : ids.front();
}

bool Session::wait_for_window_gone(const std::string& window_id, std::chrono::milliseconds timeout) {
    return wait_until(
        [&] {
            const std::vector<std::string> ids = visible_windows();
            return std::find(ids.begin(), ids.end(), window_id) == ids.end();
        },
        timeout);
}

fs::path Session::screenshot(const std::string& label) {
    std::error_code ec;
    const fs::path file = fs::current_path(ec) / "e2e-screenshots" / (label + ".png");
    return save_screenshot(file) ? file : fs::path();
}

bool Session::save_screenshot(const fs::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    fs::remove(file, ec);
    run({"import", "-display", display_, "-window", "root", file.string()}, 20);
    return fs::exists(file, ec);
}

std::optional<WindowGeometry> Session::colour_box(const fs::path& png, const WindowGeometry& region,
                                                  const std::string& colour) {
    const std::string crop = std::to_string(region.width) + "x" + std::to_string(region.height) + "+" +
                             std::to_string(region.x) + "+" + std::to_string(region.y);
    // Everything else turns black, and trimming the black border leaves the box.
    const CommandResult r = run({"convert", png.string(), "-crop", crop, "+repage", "-fill", "black",
                                 "+opaque", colour, "-trim", "-format", "%X %Y %w %h", "info:"},
                                20);
    int x = -1, y = -1, w = 0, h = 0;
    if (r.exit_code != 0 || std::sscanf(r.output.c_str(), "%d %d %d %d", &x, &y, &w, &h) != 4 || x < 0 ||
        y < 0)
        return std::nullopt;
    return WindowGeometry{region.x + x, region.y + y, w, h};
}

namespace {

std::string crop_of(const WindowGeometry& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
           std::to_string(r.y);
}

long count_from(const CommandResult& r) {
    if (r.exit_code != 0) return -1;
    return static_cast<long>(std::llround(std::atof(r.output.c_str())));
}

}  // namespace

long Session::colour_pixels(const fs::path& png, const WindowGeometry& region, const std::string& colour) {
    return count_from(
        run({"convert", png.string(), "-crop", crop_of(region), "+repage", "-fill", "black", "+opaque",
             colour, "-fill", "white", "-opaque", colour, "-format", "%[fx:mean*w*h]", "info:"},
            20));
}

long Session::differing_pixels(const fs::path& a, const fs::path& b, const WindowGeometry& region) {
    const std::string crop = crop_of(region);
    return count_from(run(
        {"convert",    "(",     a.string(), "-crop",          crop,   "+repage",  ")",          "(",
         b.string(),   "-crop", crop,       "+repage",        ")",    "-compose", "difference", "-composite",
         "-threshold", "0",     "-format",  "%[fx:mean*w*h]", "info:"},
        20));
}

std::vector<std::vector<bool>> Session::colour_mask(const fs::path& png, const WindowGeometry& region,
                                                    const std::string& colour) {
    // One byte a pixel: 255 where the colour is, 0 elsewhere.
    const CommandResult r =
        run({"convert", png.string(), "-crop", crop_of(region), "+repage", "-fill", "black", "+opaque",
             colour, "-fill", "white", "-opaque", colour, "-depth", "8", "gray:-"},
            20);
    const std::size_t width = static_cast<std::size_t>(region.width);
    if (r.exit_code != 0 || width == 0 || r.output.size() != width * static_cast<std::size_t>(region.height))
        return {};
    std::vector<std::vector<bool>> mask(static_cast<std::size_t>(region.height), std::vector<bool>(width));
    for (std::size_t i = 0; i < r.output.size(); ++i) mask[i / width][i % width] = r.output[i] != 0;
    return mask;
}

std::vector<std::uint8_t> Session::rgb_pixels(const fs::path& png, const WindowGeometry& region) {
    const CommandResult r =
        run({"convert", png.string(), "-crop", crop_of(region), "+repage", "-depth", "8", "rgb:-"}, 20);
    const std::size_t size = static_cast<std::size_t>(region.width) * static_cast<std::size_t>(region.height);
    if (r.exit_code != 0 || size == 0 || r.output.size() != size * 3) return {};
    return std::vector<std::uint8_t>(r.output.begin(), r.output.end());
}

std::string Session::program_log() const {
    std::ifstream in(temp_root_ / "program.log", std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void Session::report_failure() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string label = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : label) c = c == '/' ? '_' : c;
    const auto shot = screenshot(label);
    keep_files();
    std::cerr << "screenshot: " << (shot.empty() ? "(none)" : shot.string()) << "\n"
              << "run directory kept: " << temp_root().string() << "\n"
              << "program output:\n"
              << program_log() << "\n";
}

}  // namespace tirabel::e2e
