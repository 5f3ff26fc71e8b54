#pragma once
// Sounds and music. Failures (no sound server, missing file) are silent.
#include <QByteArray>
#include <QString>

namespace tirabel::platform {

enum class Sound { Tick, Result };

class Audio {
public:
    virtual ~Audio() = default;
    // Play a built-in sound asynchronously; a new one replaces the one playing.
    virtual void play(Sound sound) = 0;
    // Loop an MP3 file endlessly (a playing one is stopped first).
    virtual void loop_music(const QString& file) = 0;
    // Stop the music and any sound.
    virtual void stop_all() = 0;
    // Play a clip of PCM samples (11,025 Hz, 8-bit unsigned, mono) alongside whatever else
    // plays; a new clip replaces the clip playing. stop_clip() ends it.
    virtual void play_clip(const QByteArray& samples) = 0;
    virtual void stop_clip() = 0;
    // Loads what the music needs ahead of the first draw (loading it can take a second).
    virtual void prepare() {}
};

}  // namespace tirabel::platform
