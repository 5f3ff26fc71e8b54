// Sounds and music on Qt Multimedia. The objects are made on first use: creating them opens the
// audio backend, which the program's start must not wait for, least of all on a machine without
// a sound server. There every call still returns at once and nothing is heard.
//
// Every sound (the music, the rolling tick, the fanfare, a movie's bursts) goes out as a stream of
// our own with a short buffer. A stream that asks for no latency lets the sound server choose
// its longest, which on a quiet server is more than a second: the fanfare would come long after
// the names. Each sound gets a fresh stream when it starts, which is what a sound server expects
// of a new sound; the stream ends when the sound is over.
#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QUrl>
#include <cstring>

#include "platform/qt_platform.h"
#include "platform/tick_train.h"
#include "store/file_io.h"
#include "text/utf8_path.h"

namespace tirabel::platform {

namespace {

// The rolling sound's stream stays open this long after the last tick asked for: through any
// frame delay an operator would choose, so a slow roll is not a new stream at every frame.
constexpr int kTickQuietMs = 1500;
// What a stream keeps ahead of the speaker: short, so a tick sounds near its frame and the
// fanfare with the names; longer for the music, which must not stop while the draw keeps the
// program busy, and waits for nothing once it runs.
constexpr int kBufferUs = 60000;
constexpr int kMusicBufferUs = 250000;

// A sound the server reads for as long as it plays, with no end of its own: it always has
// samples, silence when there is nothing else, so its stream never runs dry and stops.
class EndlessSource : public QIODevice {
public:
    EndlessSource() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (1 << 20); }

protected:
    qint64 writeData(const char*, qint64) override { return -1; }
};

// The rolling sound as the sound server reads it: the tick train, one stream for the whole roll.
class TickSource final : public EndlessSource {
public:
    explicit TickSource(TickTrain& train) : train_(train) {}

protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 frames = max / train_.bytes_per_frame();
        train_.read(reinterpret_cast<std::int16_t*>(data), static_cast<std::size_t>(frames));
        return frames * train_.bytes_per_frame();
    }

private:
    TickTrain& train_;
};

// The music as the sound server reads it: decoded from its file while it plays, up to a second
// and a half ahead (the decoder holds back until that is taken), and started again from the top
// when it ends. While the decoder has nothing ready (at the start, after the top) the stream gets
// silence rather than nothing, so it keeps running. A file that cannot be decoded is silence.
//
// Music used to go through a media player, which now and then, after a few draws, went on
// writing to the sound server stamped for a moment far in the future: it said it played, and
// the hall heard nothing from then on.
class MusicSource final : public EndlessSource {
public:
    MusicSource(const QString& file, const QAudioFormat& format)
        : frame_bytes_(format.bytesPerFrame()), ahead_bytes_(format.bytesForDuration(1500000)) {
        decoder_.setAudioFormat(format);
        decoder_.setSource(QUrl::fromLocalFile(file));
        QObject::connect(&decoder_, &QAudioDecoder::bufferReady, &decoder_, [this] { take_decoded(ahead_bytes_); });
        QObject::connect(&decoder_, &QAudioDecoder::finished, &decoder_, [this] { finished_ = true; });
        QObject::connect(&decoder_, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), &decoder_,
                         [this](QAudioDecoder::Error) { failed_ = true; });
        decoder_.start();
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        max -= max % frame_bytes_;
        take_decoded(max);
        const qint64 n = std::min<qint64>(max, pending_.size() - taken_);
        std::memcpy(data, pending_.constData() + taken_, static_cast<std::size_t>(n));
        taken_ += n;
        std::memset(data + n, 0, static_cast<std::size_t>(max - n));
        if (n < max && finished_ && !failed_ && played_any_) {
            // The end of the piece: once more from the top.
            finished_ = false;
            decoder_.stop();
            decoder_.start();
        }
        return max;
    }

private:
    // Takes what the decoder has ready until `wanted` bytes wait to be played.
    void take_decoded(qint64 wanted) {
        while (pending_.size() - taken_ < wanted && decoder_.bufferAvailable()) {
            const QAudioBuffer buffer = decoder_.read();
            if (!buffer.isValid()) break;
            pending_.remove(0, taken_);
            taken_ = 0;
            pending_.append(buffer.constData<char>(), buffer.byteCount());
            played_any_ = true;
        }
    }

    QAudioDecoder decoder_;
    QByteArray pending_;
    qint64 taken_ = 0;
    const int frame_bytes_;
    const qint64 ahead_bytes_;
    bool finished_ = false, failed_ = false, played_any_ = false;
};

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

}  // namespace

void QtAudio::Voice::start(std::unique_ptr<QIODevice> from, const QAudioFormat& format, int buffer_us) {
    stop();
    source = std::move(from);
    sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    sink->setBufferSize(format.bytesForDuration(buffer_us));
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

void install_quiet_sound_messages() {
    static const bool installed = [] {
        g_next_handler = qInstallMessageHandler(quiet_about_sound_server);
        return true;
    }();
    (void)installed;
}

QtAudio::QtAudio() {
    tick_quiet_.setSingleShot(true);
    tick_quiet_.setInterval(kTickQuietMs);
    QObject::connect(&tick_quiet_, &QTimer::timeout, [this] { tick_voice_.stop(); });
}

QtAudio::~QtAudio() {
    // The streams read their sounds: they go first.
    stop_all();
    warm_up_.reset();
}

void QtAudio::make_sounds() {
    if (tick_) return;
    tick_ = std::make_unique<TickTrain>(read_wave(QStringLiteral(":/sounds/tick.wav")));
    const Pcm result = read_wave(QStringLiteral(":/sounds/result.wav"));
    result_samples_ = QByteArray(reinterpret_cast<const char*>(result.samples.data()),
                                 static_cast<qsizetype>(result.samples.size() * sizeof(std::int16_t)));
    result_format_ = int16_format(result.sample_rate, result.channels);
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
    clip_voice_.start(std::move(buffer), int16_format(11025, 1), kBufferUs);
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
                              int16_format(tick_->tick().sample_rate, tick_->tick().channels), kBufferUs);
        tick_quiet_.start();
        return;
    }
    tick_quiet_.stop();
    tick_voice_.stop();
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(result_samples_);  // shared, not copied
    buffer->open(QIODevice::ReadOnly);
    result_voice_.start(std::move(buffer), result_format_, kBufferUs);
}

void QtAudio::prepare() {
    make_sounds();
    // Meeting the sound server opens the audio backend: done now, it does not hold up the
    // first draw.
    QMediaDevices::defaultAudioOutput();
    // So does the first decoding, which loads the decoders: the tick's file is decoded once now,
    // and the music of the first draw starts as soon as any other draw's.
    if (warm_up_) return;
    QFile tick(QStringLiteral(":/sounds/tick.wav"));
    if (!tick.open(QIODevice::ReadOnly)) return;
    warm_up_ = std::make_unique<QAudioDecoder>();
    auto* bytes = new QBuffer(warm_up_.get());
    bytes->setData(tick.readAll());
    bytes->open(QIODevice::ReadOnly);
    warm_up_->setSourceDevice(bytes);
    QAudioDecoder* decoder = warm_up_.get();
    auto done = [this, decoder] {
        QMetaObject::invokeMethod(
            decoder, [this, decoder] { if (warm_up_.get() == decoder) warm_up_.reset(); }, Qt::QueuedConnection);
    };
    QObject::connect(decoder, &QAudioDecoder::bufferReady, decoder, [decoder] { decoder->read(); });
    QObject::connect(decoder, &QAudioDecoder::finished, decoder, done);
    QObject::connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), decoder, done);
    decoder->start();
}

void QtAudio::loop_music(const QString& file) {
    music_voice_.stop();
    // Only a regular file of a music file's size goes to the decoder, which would wait on a
    // FIFO and read a device for ever.
    if (!store::readable_file(text::utf8_path(file.toStdString()), store::kPictureLimit)) return;
    const QAudioFormat format = int16_format(44100, 2);
    music_voice_.start(std::make_unique<MusicSource>(file, format), format, kMusicBufferUs);
}

void QtAudio::stop_all() {
    music_voice_.stop();
    tick_quiet_.stop();
    tick_voice_.stop();
    result_voice_.stop();
    clip_voice_.stop();
}

}  // namespace tirabel::platform
