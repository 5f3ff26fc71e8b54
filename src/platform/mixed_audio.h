#pragma once
// The program's sounds and music: every one a voice of the mixer that feeds the program's one
// stream on the desktop's default sound output (sound_engine.h). That output is the sound
// server's, spoken to through the PulseAudio protocol on Linux (sound_output_linux.cpp) and
// through Qt Multimedia on Windows (qt_sound_output.cpp).
#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/audio.h"

namespace tirabel::platform {

class SoundEngine;
class SoundOutput;

// Leaves out Qt's warnings that there is no sound server, and passes every other message on.
void install_quiet_sound_messages();

class MixedAudio final : public Audio {
public:
    // The sounds go to the desktop's default sound output, or to `output`; the stream opens at
    // once, on the sound thread.
    MixedAudio();
    explicit MixedAudio(std::unique_ptr<SoundOutput> output);
    ~MixedAudio() override;
    void play(Sound sound) override;
    void loop_music(const QString& file) override;
    void stop_all() override;
    void prepare() override;
    void play_clip(const QByteArray& samples) override;
    void stop_clip() override;

private:
    std::unique_ptr<SoundEngine> engine_;
};

}  // namespace tirabel::platform
