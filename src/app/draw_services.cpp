/*
 * Routes the draw's prompts, sounds and host calls to the main window's platform dialogs, audio
 * and clock. Before a box opens, events run or the window repaints, it flushes the screen's
 * held-back winner and results text, so the controls show what the draw has reached.
 */
#include "app/draw_services.h"

#include <QString>

#include "app/draw_screen.h"
#include "app/main_window.h"
#include "presentation/background_music.h"
#include "text/utf8_path.h"

namespace tirabel::app {
namespace {

// Takes the length from the view, so the bytes need not end in a zero byte.
QString literal(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

draw::DrawServices WindowDrawServices::services() { return {window_.platform().clock, *this, *this, *this}; }

void WindowDrawServices::message(std::string_view text, std::string_view caption) {
    screen_.flush();
    // An empty caption uses the dialog call without one rather than passing an empty title.
    if (caption.empty())
        window_.platform().dialogs.message(literal(text));
    else
        window_.platform().dialogs.message(literal(text), literal(caption));
}

bool WindowDrawServices::ok_cancel(std::string_view text, std::string_view caption) {
    screen_.flush();
    return window_.platform().dialogs.ok_cancel(literal(text), literal(caption));
}

void WindowDrawServices::play_tick() { window_.platform().audio.play(platform::Sound::Tick); }
void WindowDrawServices::play_result() { window_.platform().audio.play(platform::Sound::Result); }

void WindowDrawServices::start_music() {
    window_.platform().audio.loop_music(
        QString::fromStdString(text::utf8_string(window_.run_directory() / presentation::kMusicFile)));
}

void WindowDrawServices::stop_all_sounds() { window_.platform().audio.stop_all(); }

// Flushes first, because running events lets the window paint the controls.
void WindowDrawServices::process_events() {
    screen_.flush();
    window_.platform().clock.process_events();
}

void WindowDrawServices::repaint_now() {
    screen_.flush();
    window_.repaint();
}

bool WindowDrawServices::quitting() const { return window_.quitting(); }

void WindowDrawServices::mark_config_hidden() { window_.config().mark_hidden(); }

}  // namespace tirabel::app
