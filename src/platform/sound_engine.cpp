#include "platform/sound_engine.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioFormat>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "store/file_io.h"
#include "text/utf8_path.h"

namespace tirabel::platform {

namespace {

// The music is decoded this far ahead: the decoder holds back until it is taken.
constexpr std::size_t kMusicAheadFrames = sound::kMixRate * 3 / 2;
// How often the music thread looks whether the mixer wants more (it also does whenever the
// decoder has something new).
constexpr int kMusicPollMs = 100;
// The most one feed writes: what a stream takes after a stall of the thread, or the time a
// stream that is not open lets pass.
constexpr qint64 kMostFramesAtOnce = sound::kMixRate / 2;
// How long the end of the program waits for each thread.
constexpr unsigned long kShutDownWaitMs = 2000;

QAudioFormat mix_format() {
    QAudioFormat format;
    format.setSampleRate(sound::kMixRate);
    format.setChannelCount(sound::kMixChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

sound::Pcm read_wave(const QString& resource) {
    QFile file(resource);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (auto pcm = sound::parse_wave(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            return std::move(*pcm);
    }
    return sound::Pcm{};
}

// Runs `command` on `object`'s thread, after everything posted there before.
template <typename Object, typename Command>
void post(Object* object, Command command) {
    QMetaObject::invokeMethod(
        object, [object, command] { command(*object); }, Qt::QueuedConnection);
}

}  // namespace

SharedMix::SharedMix()
    : mixer(read_wave(QStringLiteral(":/sounds/tick.wav")), read_wave(QStringLiteral(":/sounds/result.wav")),
            // Every sound at the level it was made at, as each had on a stream of its own.
            sound::Volumes{1, 1, 1, 1}) {}

// Mixes and feeds the stream, every few milliseconds, on the sound thread.
class SoundEngine::Feeder final : public QObject {
public:
    Feeder(std::unique_ptr<SoundOutput> output, std::shared_ptr<SharedMix> mix)
        : output_(std::move(output)), mix_(std::move(mix)), timer_(this) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kFeedMs);
        connect(&timer_, &QTimer::timeout, this, [this] { feed(); });
    }
    ~Feeder() override { shut_down(); }

    void start() {
        clock_.start();
        feed();
        timer_.start();
    }

    void shut_down() {
        timer_.stop();
        stream_.reset();
    }

    void wake() {
        {
            std::lock_guard lock(mix_->lock);
            if (!mix_->resting) return;
            mix_->resting = false;
        }
        const qint64 now = clock_.elapsed();
        // The stream ran dry while the thread rested: neither stuck nor late.
        fed_ms_ = took_ms_ = now;
        timer_.setInterval(kFeedMs);
        feed();
    }

private:
    void feed();
    // While resting: only whether the stream failed, or a stream can be opened.
    void look_at_stream(qint64 now);
    // A new stream, in place of the one there is (which is closed only once the new one is
    // open: an output left without a stream goes back to its longest latency).
    bool open_stream(qint64 now);

    std::unique_ptr<SoundOutput> output_;
    std::shared_ptr<SharedMix> mix_;
    std::unique_ptr<SoundStream> stream_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 next_open_ms_ = 0;  // when to try again for a stream
    qint64 fed_ms_ = 0;        // the last feed
    qint64 took_ms_ = 0;       // when the stream last took samples
    int takes_ = 0;            // feeds at which the stream took samples
    qint64 sounded_ms_ = 0;    // when the mix last had something to play
    std::vector<std::int16_t> frames_;
};

bool SoundEngine::Feeder::open_stream(qint64 now) {
    // Not again before a while, even when this one opens: a server that is starting again may
    // take a connection and drop it at once, over and over.
    next_open_ms_ = now + kReopenMs;
    std::unique_ptr<SoundStream> fresh = output_->open(kBufferMs);
    if (!fresh) return false;
    stream_ = std::move(fresh);
    took_ms_ = now;
    takes_ = 0;
    return true;
}

void SoundEngine::Feeder::look_at_stream(qint64 now) {
    if (stream_ && stream_->writable() < 0) stream_.reset();
    if (!stream_ && now >= next_open_ms_) open_stream(now);
    fed_ms_ = now;
}

void SoundEngine::Feeder::feed() {
    const qint64 now = clock_.elapsed();
    bool resting;
    {
        std::lock_guard lock(mix_->lock);
        resting = mix_->resting;
    }
    if (resting) {
        look_at_stream(now);
        return;
    }
    if (!stream_ && now >= next_open_ms_) open_stream(now);
    qint64 frames = 0;
    if (stream_) {
        const qint64 bytes = stream_->writable();
        if (bytes < 0) {
            // The stream failed: a new one on whatever output is the default now, at once
            // unless one was tried just now.
            stream_.reset();
            if (now >= next_open_ms_) open_stream(now);
        } else if (bytes >= sound::kMixFrameBytes) {
            frames = bytes / sound::kMixFrameBytes;
            took_ms_ = now;
            ++takes_;
        } else if (now - took_ms_ > (takes_ > 1 ? kStuckMs : kFirstSamplesMs) && now >= next_open_ms_) {
            open_stream(now);
        }
    }
    if (!stream_) {
        // Without a stream the sounds go on all the same, unheard: none of them sounds late,
        // out of its moment, once a stream is back.
        frames = (now - fed_ms_) * sound::kMixRate / 1000;
    }
    fed_ms_ = now;
    frames = std::min(frames, kMostFramesAtOnce);
    frames_.resize(static_cast<std::size_t>(std::max<qint64>(frames, 0)) * sound::kMixChannels);
    {
        std::lock_guard lock(mix_->lock);
        if (frames > 0) mix_->mixer.mix(frames_.data(), static_cast<std::size_t>(frames));
        if (!mix_->mixer.silent() || mix_->music_on) {
            sounded_ms_ = now;
        } else if (now - sounded_ms_ >= kRestAfterMs) {
            // Decided under the lock, so that a sound started from now on sees the rest and
            // ends it.
            mix_->resting = true;
        }
        const int interval = mix_->resting ? kRestingLookMs : stream_ ? kFeedMs : kUnheardFeedMs;
        if (timer_.interval() != interval) timer_.setInterval(interval);
    }
    if (stream_ && frames > 0)
        stream_->write(reinterpret_cast<const char*>(frames_.data()), frames * sound::kMixFrameBytes);
}

// Decodes the music into the mixer, on the music thread: starting and stopping a decoder takes
// tens of milliseconds, which the stream must not wait for.
class SoundEngine::MusicPlayer final : public QObject {
public:
    explicit MusicPlayer(std::shared_ptr<SharedMix> mix) : mix_(std::move(mix)), poll_(this) {
        poll_.setInterval(kMusicPollMs);
        connect(&poll_, &QTimer::timeout, this, [this] { take(); });
    }
    ~MusicPlayer() override { stop(); }

    void play(const QString& file, unsigned piece);
    void stop();
    void warm_up();

private:
    // Opens the piece and starts a decoder at its top; false when the file cannot be read.
    bool start_round();
    void take();
    void push(const QAudioBuffer& buffer);
    void ended();
    // This piece plays no more: what it left in the mixer plays out, and then nothing.
    void silence();

    std::shared_ptr<SharedMix> mix_;
    QTimer poll_;
    unsigned piece_ = 0;
    unsigned round_ = 0;  // counts the rounds of every piece
    QString file_name_;
    // The music: its file, opened here and handed to the decoder, and the decoder.
    std::unique_ptr<QFile> file_;
    std::unique_ptr<QAudioDecoder> decoder_;
    std::unique_ptr<QAudioDecoder> warm_up_;
};

void SoundEngine::MusicPlayer::play(const QString& file, unsigned piece) {
    stop();
    piece_ = piece;
    file_name_ = file;
    if (!start_round()) silence();
}

bool SoundEngine::MusicPlayer::start_round() {
    // Only a regular file within the music's size goes to the decoder, which would wait on a
    // FIFO and read a device for ever. The decoder gets the file opened, not its name: it
    // reads from it while the music plays, so no size limit of its own applies, and it needs
    // no way of its own to open names.
    auto opened = std::make_unique<QFile>(file_name_);
    if (!store::readable_file(text::utf8_path(file_name_.toStdString()), store::kMusicLimit) ||
        !opened->open(QIODevice::ReadOnly) || opened->isSequential() ||
        opened->size() > static_cast<qint64>(store::kMusicLimit))
        return false;
    file_ = std::move(opened);
    decoder_ = std::make_unique<QAudioDecoder>();
    decoder_->setAudioFormat(mix_format());
    decoder_->setSourceDevice(file_.get());
    QAudioDecoder* decoder = decoder_.get();
    // What a decoder says is about its own round of the piece, told by the round's number: a
    // word that comes late, after another round or piece has started, is left out. Not by the
    // decoder's address, which the next round's decoder may well be given.
    const unsigned round = ++round_;
    connect(decoder, &QAudioDecoder::bufferReady, this, [this] { take(); });
    // A file that cannot be decoded plays nothing.
    connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this, [this, round] {
        if (round_ == round) silence();
    });
    // Not from inside the decoder's own signal: the decoder is replaced.
    connect(decoder, &QAudioDecoder::finished, this, [this, round] {
        QMetaObject::invokeMethod(
            this,
            [this, round] {
                if (round_ == round && decoder_) ended();
            },
            Qt::QueuedConnection);
    });
    decoder_->start();
    poll_.start();
    return true;
}

void SoundEngine::MusicPlayer::stop() {
    poll_.stop();
    decoder_.reset();  // before the file it reads
    file_.reset();
}

void SoundEngine::MusicPlayer::take() {
    while (decoder_ && decoder_->bufferAvailable()) {
        {
            std::lock_guard lock(mix_->lock);
            if (mix_->piece != piece_ || mix_->mixer.music().wanted(kMusicAheadFrames) == 0) return;
        }
        const QAudioBuffer buffer = decoder_->read();
        if (!buffer.isValid()) return;
        push(buffer);
    }
}

void SoundEngine::MusicPlayer::push(const QAudioBuffer& buffer) {
    const QAudioFormat format = buffer.format();
    std::vector<std::int16_t> converted;
    const std::int16_t* frames = buffer.constData<std::int16_t>();
    std::size_t count = static_cast<std::size_t>(buffer.frameCount());
    if (format != mix_format()) {
        // The decoder was asked for the stream's format; should it deliver 16-bit samples of
        // another rate or layout, they are converted, and anything else is left out.
        if (format.sampleFormat() != QAudioFormat::Int16 || format.channelCount() < 1) return;
        converted = sound::to_mix_format(
            sound::Pcm{format.sampleRate(), format.channelCount(),
                       std::vector<std::int16_t>(frames, frames + buffer.sampleCount())});
        frames = converted.data();
        count = converted.size() / sound::kMixChannels;
    }
    std::lock_guard lock(mix_->lock);
    if (mix_->piece == piece_) mix_->mixer.music().push(frames, count);
}

void SoundEngine::MusicPlayer::silence() {
    std::lock_guard lock(mix_->lock);
    if (mix_->piece == piece_) mix_->music_on = false;
}

void SoundEngine::MusicPlayer::ended() {
    take();
    {
        std::lock_guard lock(mix_->lock);
        if (mix_->piece != piece_) return;
        if (!mix_->mixer.music().piece_ended()) {
            mix_->music_on = false;
            return;
        }
    }
    // Once more from the top, decoded while the end of this round still plays, by a decoder of
    // its own on the file opened again. A decoder started again after its end does not always
    // start from the top: Windows' keeps its source where it ended (the file's position is not
    // its own), finds the end at once and plays nothing more.
    stop();
    if (!start_round()) silence();
}

void SoundEngine::MusicPlayer::warm_up() {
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
            this,
            [this, decoder] {
                if (warm_up_.get() == decoder) warm_up_.reset();
            },
            Qt::QueuedConnection);
    };
    connect(decoder, &QAudioDecoder::bufferReady, decoder, [decoder] { decoder->read(); });
    connect(decoder, &QAudioDecoder::finished, this, done);
    connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this, done);
    decoder->start();
}

SoundEngine::SoundEngine(std::unique_ptr<SoundOutput> output)
    : mix_(std::make_shared<SharedMix>()),
      sound_thread_(new QThread),
      feeder_(new Feeder(std::move(output), mix_)),
      music_thread_(new QThread),
      player_(new MusicPlayer(mix_)) {
    sound_thread_->setObjectName(QStringLiteral("sound"));
    music_thread_->setObjectName(QStringLiteral("music"));
    feeder_->moveToThread(sound_thread_);
    player_->moveToThread(music_thread_);
    QObject::connect(sound_thread_, &QThread::finished, feeder_, &QObject::deleteLater);
    QObject::connect(music_thread_, &QThread::finished, player_, &QObject::deleteLater);
    // The stream holds 50 ms and is fed every 5 ms: on a busy two-core laptop (a movie decoding,
    // the rolling names drawn, a virus scan) a thread of ordinary priority can wait longer than
    // that for a core, and the speaker hears the gap. The sound thread does little each time and
    // goes back to sleep, so running it before everything else costs the rest next to nothing.
    // (Windows honours this; Linux's ordinary scheduler has no such levels for a user's program.)
    sound_thread_->start(QThread::TimeCriticalPriority);
    music_thread_->start();
    post(feeder_, [](Feeder& f) { f.start(); });
}

SoundEngine::~SoundEngine() {
    // Each thread ends once what was posted to it before has run; one that does not end in
    // time is left running, and its thread object with it.
    post(player_, [](MusicPlayer& p) {
        p.stop();
        QThread::currentThread()->quit();
    });
    post(feeder_, [](Feeder& f) {
        f.shut_down();
        QThread::currentThread()->quit();
    });
    if (music_thread_->wait(kShutDownWaitMs)) delete music_thread_;
    if (sound_thread_->wait(kShutDownWaitMs)) delete sound_thread_;
}

void SoundEngine::strike_tick() {
    std::lock_guard lock(mix_->lock);
    mix_->mixer.strike_tick();
    wake_locked();
}

void SoundEngine::play_result() {
    std::lock_guard lock(mix_->lock);
    mix_->mixer.play_result();
    wake_locked();
}

void SoundEngine::play_clip(const QByteArray& samples) {
    const sound::Pcm clip =
        sound::clip_pcm(std::string_view(samples.constData(), static_cast<std::size_t>(samples.size())));
    std::lock_guard lock(mix_->lock);
    mix_->mixer.play_clip(clip);
    wake_locked();
}

void SoundEngine::stop_clip() {
    std::lock_guard lock(mix_->lock);
    mix_->mixer.stop_clip();
}

void SoundEngine::loop_music(const QString& file) {
    unsigned piece;
    {
        std::lock_guard lock(mix_->lock);
        mix_->mixer.music().clear();
        piece = ++mix_->piece;
        mix_->music_on = true;
        wake_locked();
    }
    post(player_, [file, piece](MusicPlayer& p) { p.play(file, piece); });
}

void SoundEngine::stop_all() {
    {
        std::lock_guard lock(mix_->lock);
        mix_->mixer.stop_all();
        ++mix_->piece;
        mix_->music_on = false;
    }
    post(player_, [](MusicPlayer& p) { p.stop(); });
}

void SoundEngine::wake_locked() {
    if (mix_->resting) post(feeder_, [](Feeder& f) { f.wake(); });
}

void SoundEngine::warm_up() {
    post(player_, [](MusicPlayer& p) { p.warm_up(); });
}

}  // namespace tirabel::platform
