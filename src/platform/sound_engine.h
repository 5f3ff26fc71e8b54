#pragma once
// The program's one sound stream and what feeds it. A sound server runs its output at its
// longest latency (about two seconds) while no stream is open and mixes that far ahead: a
// stream opened then waits behind the silence already mixed, so a sound that opened a stream
// of its own came late or not at all. Here one stream is opened when the program starts, asks
// for a short latency and stays open; every sound is a voice of one mixer (sound/mixer.h)
// written into it.
//
// Three threads meet in the mixer, each holding its lock for a few microseconds at a time: the
// window's, which starts and stops the sounds; the sound thread, which mixes and feeds the
// stream and which nothing else runs on, so that no pause, dialog or nested event loop of the
// window, nor the decoder starting or stopping, holds it up; and the music thread, which
// decodes the music into the mixer. When the stream fails (the server went away, the device
// was removed) it is opened again on the default output as soon as that takes it; when it
// stops taking samples without failing, a new one takes its place.
#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>

#include "sound/mixer.h"

class QThread;

namespace tirabel::platform {

// A stream open on an output. Called from the sound thread only; deleting it closes it.
class SoundStream {
public:
    virtual ~SoundStream() = default;
    // Bytes the stream takes now; negative once it has failed.
    virtual qint64 writable() = 0;
    virtual void write(const char* data, qint64 bytes) = 0;
};

// Where the streams go: the default sound output, or a test's stand-in.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // A stream in the mixer's format on the default output, asking for `buffer_ms` of
    // latency; nothing when there is no output to take one now.
    virtual std::unique_ptr<SoundStream> open(int buffer_ms) = 0;
};

// The default output of the desktop's sound server: through the PulseAudio protocol on Linux
// (PulseAudio, or PipeWire's server for it), through Qt Multimedia elsewhere.
std::unique_ptr<SoundOutput> default_sound_output();
// The default output through Qt Multimedia.
std::unique_ptr<SoundOutput> qt_sound_output();

// The mixer and the one lock every thread takes to use it.
struct SharedMix {
    SharedMix();
    std::mutex lock;
    sound::Mixer mixer;
    // Counts the music started and stopped: what the decoder of an earlier piece delivers late
    // is left out.
    unsigned piece = 0;
    // A piece of music is playing (or about to: its decoder may not have delivered yet).
    bool music_on = false;
    // The sound thread rests: nothing plays, and the stream is left to run dry (it stays open,
    // and the output keeps its short latency). A sound started now wakes it.
    bool resting = false;
};

class SoundEngine {
public:
    // What the stream is asked to keep ahead of the speaker (servers keep about three
    // quarters of it): short, so that a tick sounds with its frame and the fanfare with the
    // names, and still many feeds long, so that a feed held up by a busy machine comes in time.
    static constexpr int kBufferMs = 50;
    static constexpr int kFeedMs = 5;
    // Without a stream the sounds still go on in time, unheard, and need no such haste.
    static constexpr int kUnheardFeedMs = 100;
    // How often a stream that cannot be opened is tried again.
    static constexpr int kReopenMs = 500;
    // A stream that has taken nothing for this long is stuck (its server stopped reading it
    // without a word): a new one takes its place. A stream just opened may wait longer:
    // PulseAudio lets it wait behind what its output mixed ahead while it was quiet, up to two
    // seconds.
    static constexpr int kStuckMs = 200;
    static constexpr int kFirstSamplesMs = 3000;
    // After this long with nothing to play the sound thread rests, looking at the stream only
    // this often: an evening is mostly quiet, and feeding silence every few milliseconds costs
    // more than everything else the idle program does.
    static constexpr int kRestAfterMs = 500;
    static constexpr int kRestingLookMs = 500;

    // Starts the threads; the stream opens at once.
    explicit SoundEngine(std::unique_ptr<SoundOutput> output);
    // Closes the stream and ends the threads. A thread stuck in the sound server (a server that
    // stopped answering) does not keep the program from ending: it is left to end with it.
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    void strike_tick();
    void play_result();
    void play_clip(const QByteArray& samples);
    void stop_clip();
    void loop_music(const QString& file);
    void stop_all();
    // Decodes the tick once, so that the decoders are loaded before the first draw's music.
    void warm_up();

private:
    class Feeder;
    class MusicPlayer;

    // Wakes the sound thread when it rests; called with the mixer's lock held, after a sound
    // was started.
    void wake_locked();

    std::shared_ptr<SharedMix> mix_;  // shared with the threads, which may outlive the engine
    QThread* sound_thread_;
    Feeder* feeder_;  // lives on the sound thread and is deleted there
    QThread* music_thread_;
    MusicPlayer* player_;  // lives on the music thread and is deleted there
};

}  // namespace tirabel::platform
