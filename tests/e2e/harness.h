#pragma once
// End-to-end harness: the real tirabel executable on a private Xvfb display, in a temporary run
// directory, driven with xdotool. Plain C++ and POSIX so that the tests exercise the program
// exactly as an operator starts it, with no Qt in the test process.
//
// Everything started here (Xvfb, weston with its Xwayland, the program and its children) is
// killed and reaped by the destructor, so a failing or crashing test leaves no process behind.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tirabel::e2e {

struct CommandResult {
    int exit_code = -1;  // -1 when the command could not be started or was killed by a signal
    std::string output;  // standard output; standard error goes to the session's log
};

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const WindowGeometry& g) {
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// How the programs of a session reach its desktop.
enum class Desktop {
    x11,       // the Xvfb itself, without a window manager
    wayland,   // weston nested in the Xvfb, through Qt's Wayland platform
    xwayland,  // the same weston, as X programs through its Xwayland
};

enum class SoundServer {
    pulseaudio,  // PulseAudio itself
    pipewire,    // PipeWire with WirePlumber and its PulseAudio server, as on a Debian 12 desktop
};

// What the hall heard: the samples recorded from the null output's monitor, and when each
// piece of them arrived. The moment a sample was played is known from the pieces' arrival, not
// from the first sample: the output hands its monitor what it mixes, up to two seconds at once,
// and its clock drifts from the wall clock.
class HallRecording {
public:
    struct Piece {
        std::chrono::steady_clock::time_point arrival;
        std::uint64_t bytes = 0;  // recorded with this piece, from the start
    };
    HallRecording() = default;
    HallRecording(std::filesystem::path raw, std::vector<Piece> pieces);

    // Seconds into the recording at which the hall heard the moment `t`, placed by the pieces
    // that arrived within three seconds of it; -1 when none did.
    double at(std::chrono::steady_clock::time_point t) const;
    // RMS amplitude (0 to 1) over `length` seconds from `start`, through a band-pass filter
    // (band "400-480", in Hz) when one is given; -1 when sox cannot filter.
    double level(double start, double length, const std::string& band = {}) const;

private:
    const std::vector<std::int16_t>& samples(const std::string& band) const;

    std::filesystem::path raw_;
    std::vector<Piece> pieces_;
    mutable std::map<std::string, std::vector<std::int16_t>> filtered_;  // by band, "" unfiltered
};

class Session {
public:
    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;

    // Starts Xvfb on the first free display from :90 upward, with one screen of the given size
    // (kScreenWidth x kScreenHeight when none is given), and creates the temporary folders.
    // Throws std::runtime_error when no display can be started.
    Session();
    Session(int screen_width, int screen_height);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::filesystem::path& run_directory() const { return run_dir_; }
    // Makes `folder` (inside the session's temporary folder) the run directory that
    // write_file, read_file and start_program work in from now on.
    void set_run_directory(const std::filesystem::path& folder) { run_dir_ = folder; }
    // HOME of every program started: a private folder of the session.
    const std::filesystem::path& home_directory() const { return home_dir_; }
    const std::string& display() const { return display_; }
    // The Xvfb screen's size in pixels.
    int screen_width() const { return screen_width_; }
    int screen_height() const { return screen_height_; }

    // Writes `bytes` unchanged to `relative_name` (UTF-8 file name) inside the run directory,
    // creating parent folders.
    void write_file(const std::string& relative_name, std::string_view bytes) const;
    std::optional<std::string> read_file(const std::string& relative_name) const;

    // Copies the built executable (or the one TIRABEL_E2E_PROGRAM names, to see what the tests
    // make of another build) into the run directory and starts it there. The program started
    // before, if any, keeps running (see other_program_running) and the new one is the program
    // every other call is about.
    pid_t start_program();
    // Starts `argv` in `cwd` as the program is started, in the same private desktop, and makes
    // it the current program: for a command that starts the program by exec, such as the
    // launcher, the program keeps its process id. `user` runs it as that user (needs root).
    pid_t start_command(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                        std::optional<uid_t> user = std::nullopt);
    pid_t program_pid() const { return program_pid_; }
    // Starts `argv` in `cwd` beside the program, in the same private desktop, without making it
    // the current program: a helper that plays another program of the desktop. It is ended
    // with the session; other_program_running tells whether it still runs.
    pid_t start_beside(const std::vector<std::string>& argv, const std::filesystem::path& cwd);
    // Whether a program started before the current one still runs.
    bool other_program_running(pid_t pid);
    // Ends a program started before the current one at once, as a crash would (SIGKILL).
    void kill_other_program(pid_t pid);
    // After the program restarted itself: the program whose visible window is named `title`
    // and is not the current program becomes the current one (it is not a child of this
    // process; it is ended with the session all the same). False when none shows up in time.
    bool follow_restarted_program(const std::string& title, std::chrono::milliseconds timeout);

    // Waits for a visible window of the program; returns its ids (empty on timeout).
    std::vector<std::string> wait_for_window(int timeout_s = 20);
    // Visible windows of the program right now.
    std::vector<std::string> visible_windows();
    // Visible windows whose name matches `name` (any process); waits up to timeout_s with
    // --sync when timeout_s > 0.
    std::vector<std::string> find_windows_by_name(const std::string& name, int timeout_s = 0);
    std::optional<WindowGeometry> window_geometry(const std::string& window_id);

    // Runs weston in the Xvfb as the desktop of every program started from now on, with one
    // output per area. Each output is a window of the Xvfb at its area, and the areas lie side
    // by side from the left edge, as weston places its outputs: screenshots and the pointer
    // and keys of xdotool reach weston's desktop at the same places. Throws
    // std::runtime_error when weston does not come up; it is ended with the session.
    void start_weston(Desktop desktop, const std::vector<WindowGeometry>& outputs);

    // Runs a sound server of the session's own with one null output named "hall", the default
    // one, for every program started from now on; what they play can be recorded from it.
    // Nothing else plays to it: as on a desktop where nothing sounds, the output runs at its
    // longest latency until a stream asks for a shorter one. Throws std::runtime_error when
    // the server does not come up; it is ended with the session.
    void start_sound_server(SoundServer server = SoundServer::pulseaudio);
    // Ends the server the programs talk to at once, as a crash does, and starts it again with
    // its null output after `away` (a recording ends with it). Throws when it does not come
    // back.
    void restart_sound_server(std::chrono::milliseconds away);
    // Holds the server the programs talk to still for `held` (SIGSTOP, then SIGCONT), as a
    // server that hangs and recovers: its socket stays open, it answers nothing meanwhile.
    void freeze_sound_server(std::chrono::milliseconds held);
    // How many playback streams of the process `pid` the server holds now; -1 when pactl
    // cannot tell.
    int sound_streams_of(pid_t pid);
    // Records what the hall hears into `raw` (16-bit stereo samples at 44,100 Hz, no header)
    // until stop_recording, as a listener that leaves the output's latency as it is. Throws when
    // it cannot record.
    void start_recording(const std::filesystem::path& raw);
    HallRecording stop_recording();

    // Splits the screen into monitors as a desktop with two displays has them (RandR monitors);
    // programs then see one screen per monitor. True when xrandr took it.
    bool add_monitor(const std::string& name, const WindowGeometry& area);

    // Runs a command (searched in PATH) on this display, bounded by `timeout_s`; its standard
    // error goes to the session's log.
    CommandResult run(const std::vector<std::string>& argv, int timeout_s);
    // Runs `xdotool args...` against this display, bounded by `timeout_s`.
    CommandResult xdotool(const std::vector<std::string>& args, int timeout_s = 20);
    // Moves the pointer to a screen point and clicks `button` there (1 left, 3 right). True when
    // xdotool succeeded.
    bool click(int x, int y, int button = 1);
    // Types keys one after another (xdotool key names: "Return", "Down", "space", "Home"), to
    // whatever window has the keyboard focus. True when xdotool succeeded.
    bool press_keys(const std::vector<std::string>& keys);
    // The X window that has the keyboard focus, empty when xdotool cannot tell.
    std::string focused_window();
    // Waits until none of the visible windows is `window_id`.
    bool wait_for_window_gone(const std::string& window_id, std::chrono::milliseconds timeout);

    // Polls `condition` every 50 ms until it holds or `timeout` passes.
    template <typename Condition>
    static bool wait_until(Condition condition, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            sleep_ms(50);
        }
    }

    // Exit status of the program once it has ended, or nullopt if it still runs after `timeout`.
    // A program ended by a signal reports 128 + signal number.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
    bool program_running();
    // Processes running `program`: started by its path, by its path as Windows names it under
    // Wine (Z:\\...), or by a relative name from its folder. Any process, not only ours.
    static std::vector<pid_t> processes_running(const std::filesystem::path& program);
    // Ends the current program (SIGTERM to its process group, SIGKILL after 3 seconds).
    void stop_program() { stop_process(program_pid_, &program_status_); }

    // The smallest rectangle around the pixels of exactly `colour` (an ImageMagick colour such
    // as "rgb(255,255,255)") inside `region` of a PNG file, in screen coordinates; nullopt when
    // there are none.
    std::optional<WindowGeometry> colour_box(const std::filesystem::path& png, const WindowGeometry& region,
                                             const std::string& colour);

    // How many pixels inside `region` are exactly `colour`, and how many differ between two
    // screenshots; -1 when ImageMagick could not tell.
    long colour_pixels(const std::filesystem::path& png, const WindowGeometry& region,
                       const std::string& colour);
    long differing_pixels(const std::filesystem::path& a, const std::filesystem::path& b,
                          const WindowGeometry& region);
    // Where the pixels of exactly `colour` are inside `region`: a row of flags for each row of
    // the region, top to bottom; empty when ImageMagick could not tell.
    std::vector<std::vector<bool>> colour_mask(const std::filesystem::path& png, const WindowGeometry& region,
                                               const std::string& colour);
    // The pixels inside `region` as red, green and blue bytes, row by row from the top left;
    // empty when ImageMagick could not tell.
    std::vector<std::uint8_t> rgb_pixels(const std::filesystem::path& png, const WindowGeometry& region);

    // Saves a screenshot of the whole screen; returns its path (empty when it failed).
    std::filesystem::path screenshot(const std::string& label);
    // Saves a screenshot of the whole screen to `file` (PNG), creating its folder.
    bool save_screenshot(const std::filesystem::path& file);
    // The program's standard output and error so far.
    std::string program_log() const;
    // Keeps the temporary folders after the session ends (for a failed test).
    void keep_files() { keep_files_ = true; }
    // After a failed test: a screenshot named after the test, the files kept, and where they
    // are and what the program printed written to stderr.
    void report_failure();
    const std::filesystem::path& temp_root() const { return temp_root_; }

    static void sleep_ms(int ms);

private:
    void start_xvfb(int width, int height);
    // NAME=value settings that connect a program to the desktop, and the names to drop.
    std::pair<std::vector<std::string>, std::vector<std::string>> desktop_environment() const;
    void stop_process(pid_t& pid, std::optional<int>* status = nullptr);
    // The environment of the sound server and of its tools: the session's own folders.
    std::vector<std::string> sound_environment() const;
    // Starts the server programs talk to (pulseaudio, or pipewire-pulse) and its null output.
    void start_pulse_server();
    pid_t spawn_sound_program(const std::vector<std::string>& argv, const std::string& log);

    std::filesystem::path temp_root_;
    std::filesystem::path run_dir_;
    std::filesystem::path home_dir_;
    std::filesystem::path runtime_dir_;
    std::string display_;
    int screen_width_ = 0;
    int screen_height_ = 0;
    pid_t xvfb_pid_ = -1;
    Desktop desktop_ = Desktop::x11;
    pid_t weston_pid_ = -1;
    std::string wayland_socket_;
    std::string xwayland_display_;
    SoundServer sound_server_ = SoundServer::pulseaudio;
    pid_t sound_server_pid_ = -1;       // the one programs talk to
    std::vector<pid_t> sound_helpers_;  // PipeWire's session bus, core and session manager
    std::filesystem::path sound_socket_;
    pid_t recorder_pid_ = -1;
    std::thread recorder_reader_;
    std::filesystem::path recording_file_;
    std::mutex recording_mutex_;
    std::vector<HallRecording::Piece> recording_pieces_;
    pid_t program_pid_ = -1;
    std::optional<int> program_status_;
    std::vector<pid_t> other_programs_;  // started before the current one, not yet reaped
    bool program_is_child_ = true;       // false for a program that restarted itself
    bool keep_files_ = false;
};

}  // namespace tirabel::e2e
