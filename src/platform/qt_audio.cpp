// Sounds and music on Qt Multimedia. The objects are made on first use: creating them opens the
// audio backend, which the program's start must not wait for, least of all on a machine without
// a sound server. There every call still returns at once and nothing is heard.
//
// The short sounds (the rolling tick, the fanfare, a movie's bursts) each go out as a stream of
// our own with a short buffer. A stream that asks for no latency lets the sound server choose
// its longest, which on a quiet server is more than a second: the fanfare would come long after
// the names. Each sound gets a fresh stream when it starts, which is what a sound server expects
// of a new sound; the stream ends when the sound is over.
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include "platform/qt_platform.h"
#include "platform/tick_train.h"

namespace tirabel::platform {

namespace {

// The rolling sound's stream stays open this long after the last tick asked for: through any
// frame delay an operator would choose, so a slow roll is not a new stream at every frame.
constexpr int kTickQuietMs = 1500;
// What a stream keeps ahead of the speaker: short, so a tick sounds near its frame and the
// fanfare with the names.
constexpr int kBufferUs = 60000;

// The rolling sound as the sound server reads it: the tick train, one stream for the whole roll.
class TickSource final : public QIODevice {
public:
    explicit TickSource(TickTrain& train) : train_(train) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (1 << 20); }

protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 frames = max / train_.bytes_per_frame();
        train_.read(reinterpret_cast<std::int16_t*>(data), static_cast<std::size_t>(frames));
        return frames * train_.bytes_per_frame();
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TickTrain& train_;
};

QAudioFormat int16_format(int rate, int channels) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

Pcm read_wave(const QString& resource) {
    QFile file(resource);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (auto pcm = parse_wave(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            return std::move(*pcm);
    }
    return Pcm{44100, 2, {}};
}

QByteArray pcm_bytes(const Pcm& pcm) {
    return QByteArray(reinterpret_cast<const char*>(pcm.samples.data()),
                      static_cast<qsizetype>(pcm.samples.size() * sizeof(std::int16_t)));
}

}  // namespace

void QtAudio::Voice::start(std::unique_ptr<QIODevice> from, const QAudioFormat& format) {
    stop();
    source = std::move(from);
    sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    sink->setBufferSize(format.bytesForDuration(kBufferUs));
    // A sound that has run out ends its stream (later: not from inside the stream's own signal).
    QObject::connect(sink.get(), &QAudioSink::stateChanged, sink.get(), [this, s = sink.get()](QAudio::State state) {
        if (state == QAudio::IdleState && source && source->atEnd())
            QMetaObject::invokeMethod(s, [this, s] { if (sink.get() == s) stop(); }, Qt::QueuedConnection);
    });
    sink->start(source.get());
}

QtAudio::Voice::~Voice() { stop(); }

void QtAudio::Voice::stop() {
    if (sink) sink->stop();
    sink.reset();
    source.reset();
}

QtAudio::QtAudio() {
    tick_quiet_.setSingleShot(true);
    tick_quiet_.setInterval(kTickQuietMs);
    QObject::connect(&tick_quiet_, &QTimer::timeout, [this] { tick_voice_.stop(); });
}

QtAudio::~QtAudio() {
    // The player refers to its output, and the streams read their sounds: let them go first.
    player_.reset();
    output_.reset();
    stop_all();
}

void QtAudio::make_sounds() {
    if (tick_) return;
    tick_ = std::make_unique<TickTrain>(read_wave(QStringLiteral(":/sounds/tick.wav")));
    result_ = std::make_unique<Pcm>(read_wave(QStringLiteral(":/sounds/result.wav")));
}

void QtAudio::play_clip(const QByteArray& samples) {
    stop_clip();
    if (samples.isEmpty()) return;
    // A stream of its own, so the clip is heard together with the other sounds. Samples go out
    // as 16-bit, which every sound server takes.
    QByteArray pcm(samples.size() * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<qint16*>(pcm.data());
    for (qsizetype i = 0; i < samples.size(); ++i)
        out[i] = static_cast<qint16>((static_cast<int>(static_cast<unsigned char>(samples[i])) - 128) * 256);
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(pcm);
    buffer->open(QIODevice::ReadOnly);
    clip_voice_.start(std::move(buffer), int16_format(11025, 1));
}

void QtAudio::stop_clip() { clip_voice_.stop(); }

void QtAudio::play(Sound sound) {
    make_sounds();
    // One sound at a time: a new one cuts the one playing, the same one starts over.
    if (sound == Sound::Tick) {
        result_voice_.stop();
        tick_->strike();
        if (!tick_voice_.sink)
            tick_voice_.start(std::make_unique<TickSource>(*tick_),
                              int16_format(tick_->tick().sample_rate, tick_->tick().channels));
        tick_quiet_.start();
        return;
    }
    tick_quiet_.stop();
    tick_voice_.stop();
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(pcm_bytes(*result_));
    buffer->open(QIODevice::ReadOnly);
    result_voice_.start(std::move(buffer), int16_format(result_->sample_rate, result_->channels));
}

void QtAudio::make_player() {
    if (player_) return;
    player_ = std::make_unique<QMediaPlayer>();
    output_ = std::make_unique<QAudioOutput>();
    player_->setAudioOutput(output_.get());
    player_->setLoops(QMediaPlayer::Infinite);
}

void QtAudio::prepare() {
    make_sounds();
    make_player();
}

void QtAudio::loop_music(const QString& file) {
    make_player();
    const QFileInfo info(file);
    if (!info.isFile()) {
        player_->stop();
        player_->setSource(QUrl());
        music_ = {};
        return;
    }
    // The same file as last time, unchanged since: it plays again from its start as it is
    // loaded. Loading it afresh for every draw left the odd draw without music (the player
    // said it played, and nothing came out), and takes a second or more before the first note.
    const MusicFile wanted{info.absoluteFilePath(), info.size(), info.lastModified()};
    const auto status = player_->mediaStatus();
    if (wanted == music_ && status != QMediaPlayer::NoMedia && status != QMediaPlayer::InvalidMedia) {
        player_->setPosition(0);
        player_->play();
        return;
    }
    player_->stop();
    // Drop the old source even when the name is the same: the file has been replaced since.
    player_->setSource(QUrl());
    player_->setSource(QUrl::fromLocalFile(file));
    player_->play();
    music_ = wanted;
}

void QtAudio::stop_all() {
    if (player_) player_->stop();
    tick_quiet_.stop();
    tick_voice_.stop();
    result_voice_.stop();
    clip_voice_.stop();
}

}  // namespace tirabel::platform
