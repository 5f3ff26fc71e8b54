// Sounds and music on Qt Multimedia, through the program's one stream (sound_engine.h). The
// window thread only says what is to be heard; the sound engine's threads meet the sound
// server, so nothing here ever waits for it, least of all on a machine without one: there every
// call still returns at once and nothing is heard.

#include "platform/qt_platform.h"
#include "platform/sound_engine.h"

namespace tirabel::platform {

namespace {

// What Qt says, as warnings, when there is no sound server: on an event laptop without sound that
// is how things are, not a fault, and the terminal stays quiet about it.
constexpr const char* kNoSoundServerMessages[] = {
    "No audio device detected",
    "PulseAudioService: pa_context_connect() failed",
};
QtMessageHandler g_next_handler = nullptr;

void quiet_about_sound_server(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg)
        for (const char* known : kNoSoundServerMessages)
            if (message == QLatin1String(known)) return;
    if (g_next_handler) g_next_handler(type, context, message);
}

}  // namespace

void install_quiet_sound_messages() {
    static const bool installed = [] {
        g_next_handler = qInstallMessageHandler(quiet_about_sound_server);
        return true;
    }();
    (void)installed;
}

QtAudio::QtAudio() : QtAudio(default_sound_output()) {}

QtAudio::QtAudio(std::unique_ptr<SoundOutput> output)
    : engine_(std::make_unique<SoundEngine>(std::move(output))) {}

QtAudio::~QtAudio() = default;

void QtAudio::play(Sound sound) {
    if (sound == Sound::Tick)
        engine_->strike_tick();
    else
        engine_->play_result();
}

void QtAudio::loop_music(const QString& file) { engine_->loop_music(file); }

void QtAudio::stop_all() { engine_->stop_all(); }

void QtAudio::prepare() { engine_->warm_up(); }

void QtAudio::play_clip(const QByteArray& samples) { engine_->play_clip(samples); }

void QtAudio::stop_clip() { engine_->stop_clip(); }

}  // namespace tirabel::platform
