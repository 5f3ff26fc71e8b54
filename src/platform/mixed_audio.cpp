// The program's sounds and music, through its one stream (sound_engine.h). The window thread only says what
// is to be heard; the sound engine's threads meet the sound server, so nothing here ever waits for it, least
// of all on a machine without one: there every call still returns at once and nothing is heard.

#include "platform/mixed_audio.h"

#include <QtGlobal>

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

MixedAudio::MixedAudio() : MixedAudio(default_sound_output()) {}

MixedAudio::MixedAudio(std::unique_ptr<SoundOutput> output)
    : engine_(std::make_unique<SoundEngine>(std::move(output))) {}

MixedAudio::~MixedAudio() = default;

void MixedAudio::play(Sound sound) {
    if (sound == Sound::Tick)
        engine_->strike_tick();
    else
        engine_->play_result();
}

void MixedAudio::loop_music(const QString& file) { engine_->loop_music(file); }

void MixedAudio::stop_all() { engine_->stop_all(); }

void MixedAudio::prepare() { engine_->warm_up(); }

void MixedAudio::play_clip(const QByteArray& samples) { engine_->play_clip(samples); }

void MixedAudio::stop_clip() { engine_->stop_clip(); }

}  // namespace tirabel::platform
