// The sound engine as the program runs it (its threads, the mixer, the music decoder), playing
// into a stand-in for the sound server that takes samples in real time and keeps them: every
// sound in the one stream, a failed or stuck stream replaced, the music decoded from its file
// round and round.
#include "platform/sound_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/default_output_watch.h"
#include "platform/mixed_audio.h"
#include "sound/mixer.h"
#include "support/qt_path.h"
#include "support/temp_dir.h"

namespace tirabel {
namespace {

using Samples = std::vector<std::int16_t>;

// What the stand-in server saw, shared between the test and the engine's sound thread.
struct Hall {
    std::mutex lock;
    Samples heard;                 // everything written, in order, stream after stream
    std::vector<std::string> log;  // "open 1", "close 1", ...
    bool refuse = false;           // no server: no stream opens
    int fail_up_to = 0;            // the streams up to this one have failed
    int stuck_up_to = 0;           // the streams up to this one take nothing more
    // The priority of the thread each stream was asked for from.
    std::vector<QThread::Priority> opened_at;
};

class HallStream final : public platform::SoundStream {
public:
    HallStream(std::shared_ptr<Hall> hall, int number, int buffer_ms)
        : hall_(std::move(hall)), number_(number), buffer_(qint64{buffer_ms} * sound::kMixRate / 1000 * 4) {
        clock_.start();
    }
    ~HallStream() override {
        std::lock_guard lock(hall_->lock);
        hall_->log.push_back("close " + std::to_string(number_));
    }
    qint64 writable() override {
        std::lock_guard lock(hall_->lock);
        if (number_ <= hall_->fail_up_to) return -1;
        if (number_ <= hall_->stuck_up_to) return 0;
        // The server plays at its rate, and has room for its buffer on top of what it played.
        const qint64 played = clock_.elapsed() * sound::kMixRate / 1000 * 4;
        return std::clamp<qint64>(played + buffer_ - written_, 0, buffer_);
    }
    void write(const char* data, qint64 bytes) override {
        std::lock_guard lock(hall_->lock);
        const auto* samples = reinterpret_cast<const std::int16_t*>(data);
        hall_->heard.insert(hall_->heard.end(), samples, samples + bytes / 2);
        written_ += bytes;
    }

private:
    std::shared_ptr<Hall> hall_;
    const int number_;
    const qint64 buffer_;
    qint64 written_ = 0;
    QElapsedTimer clock_;
};

class HallOutput final : public platform::SoundOutput {
public:
    explicit HallOutput(std::shared_ptr<Hall> hall) : hall_(std::move(hall)) {}
    std::unique_ptr<platform::SoundStream> open(int buffer_ms) override {
        std::lock_guard lock(hall_->lock);
        hall_->opened_at.push_back(QThread::currentThread()->priority());
        if (hall_->refuse) return nullptr;
        hall_->log.push_back("open " + std::to_string(++opened_));
        return std::make_unique<HallStream>(hall_, opened_, buffer_ms);
    }

private:
    std::shared_ptr<Hall> hall_;
    int opened_ = 0;
};

class SoundEngineTest : public ::testing::Test {
protected:
    std::shared_ptr<Hall> hall_ = std::make_shared<Hall>();
    std::unique_ptr<platform::MixedAudio> audio_;

    void SetUp() override {
        audio_ = std::make_unique<platform::MixedAudio>(std::make_unique<HallOutput>(hall_));
    }

    // Waits up to `ms` for `condition` on what the hall saw.
    template <typename Condition>
    bool wait_for(Condition condition, int ms = 3000) {
        QElapsedTimer watch;
        watch.start();
        for (;;) {
            {
                std::lock_guard lock(hall_->lock);
                if (condition(*hall_)) return true;
            }
            if (watch.elapsed() > ms) return false;
            QThread::msleep(10);
        }
    }
    std::size_t heard_so_far() {
        std::lock_guard lock(hall_->lock);
        return hall_->heard.size();
    }
    // Where `sound` begins among the samples heard from `from` on; -1 when it is not there.
    long find(const Samples& sound, std::size_t from = 0) {
        std::lock_guard lock(hall_->lock);
        const Samples& heard = hall_->heard;
        if (from > heard.size()) return -1;
        const auto at = std::search(heard.begin() + static_cast<std::ptrdiff_t>(from), heard.end(),
                                    sound.begin(), sound.end());
        return at == heard.end() ? -1 : static_cast<long>(at - heard.begin());
    }
    bool silent_from(std::size_t from) {
        std::lock_guard lock(hall_->lock);
        return std::all_of(hall_->heard.begin() + static_cast<std::ptrdiff_t>(from), hall_->heard.end(),
                           [](std::int16_t s) { return s == 0; });
    }
    std::vector<std::string> log() {
        std::lock_guard lock(hall_->lock);
        return hall_->log;
    }
};

Samples start_of(const char* resource, std::size_t samples) {
    QFile file(QString::fromUtf8(resource));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << resource;
    const QByteArray bytes = file.readAll();
    const auto pcm =
        sound::parse_wave(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!pcm) return {};
    return Samples(pcm->samples.begin(), pcm->samples.begin() + static_cast<std::ptrdiff_t>(samples));
}

TEST_F(SoundEngineTest, EverySoundGoesIntoTheOneStreamOpenedAtTheStart) {
    ASSERT_TRUE(wait_for([](const Hall& h) { return h.heard.size() > 4410; }))
        << "no stream opened at the start";
    const Samples tick = start_of(":/sounds/tick.wav", 256), fanfare = start_of(":/sounds/result.wav", 256);
    const std::string clip_bytes(2000, '\xA0');
    const Samples clip = sound::to_mix_format(sound::clip_pcm(clip_bytes));
    ASSERT_FALSE(clip.empty());

    std::size_t from = heard_so_far();
    audio_->play(platform::Sound::Tick);
    ASSERT_TRUE(wait_for([&](const Hall& h) { return h.heard.size() > from + 8820; }));
    EXPECT_GE(find(tick, from), 0) << "no tick";

    from = heard_so_far();
    audio_->play(platform::Sound::Result);
    ASSERT_TRUE(wait_for([&](const Hall& h) { return h.heard.size() > from + 8820; }));
    EXPECT_GE(find(fanfare, from), 0) << "no fanfare";

    audio_->stop_all();
    from = heard_so_far() + 4410;  // what was in the stream before Stop
    audio_->play_clip(QByteArray(clip_bytes.data(), static_cast<qsizetype>(clip_bytes.size())));
    ASSERT_TRUE(wait_for([&](const Hall& h) { return h.heard.size() > from + 17640; }));
    EXPECT_GE(find(Samples(clip.begin(), clip.begin() + 256), from), 0) << "no clip";

    audio_->stop_clip();
    from = heard_so_far() + 4410;
    ASSERT_TRUE(wait_for([&](const Hall& h) { return h.heard.size() > from + 8820; }));
    EXPECT_TRUE(silent_from(from)) << "sound after the clip was stopped";
    EXPECT_EQ(log(), (std::vector<std::string>{"open 1"})) << "the stream did not stay open";
}

// The stream is fed from a thread that a busy machine runs before the window's and the
// decoders': a feed that waited for a core would be a gap in the sound.
TEST_F(SoundEngineTest, TheStreamIsFedFromAThreadOfTheHighestPriority) {
    ASSERT_TRUE(wait_for([](const Hall& h) { return !h.heard.empty(); }));
    std::lock_guard lock(hall_->lock);
    ASSERT_FALSE(hall_->opened_at.empty());
    EXPECT_EQ(hall_->opened_at.front(), QThread::TimeCriticalPriority);
}

TEST_F(SoundEngineTest, AFailedStreamIsOpenedAgainOnceTheServerIsBack) {
    ASSERT_TRUE(wait_for([](const Hall& h) { return !h.heard.empty(); }));
    {
        std::lock_guard lock(hall_->lock);
        hall_->fail_up_to = 1;  // the server went away...
        hall_->refuse = true;
    }
    QThread::msleep(1500);
    EXPECT_EQ(log(), (std::vector<std::string>{"open 1", "close 1"}));
    {
        std::lock_guard lock(hall_->lock);
        hall_->refuse = false;  // ...and came back
    }
    ASSERT_TRUE(wait_for([](const Hall& h) { return h.log.size() == 3; }, 2000)) << "no new stream";
    EXPECT_EQ(log().back(), "open 2");
    const std::size_t from = heard_so_far();
    audio_->play(platform::Sound::Tick);
    ASSERT_TRUE(wait_for([&](const Hall& h) { return h.heard.size() > from + 8820; }));
    EXPECT_GE(find(start_of(":/sounds/tick.wav", 256), from), 0) << "no tick after the server came back";
}

// A server coming back up may take each stream and drop it at once: the engine does not ask
// again and again as fast as it can.
TEST_F(SoundEngineTest, AServerThatDropsEveryStreamIsAskedAgainOnlyTwiceASecond) {
    ASSERT_TRUE(wait_for([](const Hall& h) { return !h.heard.empty(); }));
    {
        std::lock_guard lock(hall_->lock);
        hall_->fail_up_to = 1000;
    }
    QThread::msleep(2000);
    const std::vector<std::string> seen = log();
    const auto opened =
        std::count_if(seen.begin(), seen.end(), [](const std::string& e) { return e.rfind("open", 0) == 0; });
    EXPECT_GE(opened, 3) << "the failed stream was not opened again";
    EXPECT_LE(opened, 6) << "streams asked for as fast as they fail";
}

TEST_F(SoundEngineTest, AStreamThatTakesNothingMoreIsReplacedBeforeItIsClosed) {
    ASSERT_TRUE(wait_for([](const Hall& h) { return h.heard.size() > 4410; }));
    audio_->play(platform::Sound::Result);  // something to play: the stream is fed
    {
        std::lock_guard lock(hall_->lock);
        hall_->stuck_up_to = 1;
    }
    ASSERT_TRUE(wait_for([](const Hall& h) { return h.log.size() == 3; }, 2000)) << "the stuck stream stayed";
    // The new stream opens first: an output left without any stream would go back to its
    // longest latency.
    EXPECT_EQ(log(), (std::vector<std::string>{"open 1", "open 2", "close 1"}));
    const std::size_t from = heard_so_far();
    audio_->play(platform::Sound::Tick);
    ASSERT_TRUE(wait_for([&](const Hall& h) { return h.heard.size() > from + 8820; }));
    EXPECT_GE(find(start_of(":/sounds/tick.wav", 256), from), 0) << "no tick in the new stream";
}

TEST_F(SoundEngineTest, WhileNothingPlaysTheStreamRunsDryAndStaysOpen) {
    audio_->play(platform::Sound::Tick);
    ASSERT_TRUE(wait_for([](const Hall& h) { return h.heard.size() > 44100; })) << "no stream";
    // The tick is over; half a second later the engine rests.
    QThread::msleep(1000);
    const std::size_t resting = heard_so_far();
    QThread::msleep(1000);
    EXPECT_EQ(heard_so_far(), resting) << "silence is still written";
    audio_->play(platform::Sound::Result);
    ASSERT_TRUE(wait_for([&](const Hall& h) { return h.heard.size() > resting + 8820; }));
    EXPECT_GE(find(start_of(":/sounds/result.wav", 256), resting), 0) << "no fanfare after the rest";
    EXPECT_EQ(log(), (std::vector<std::string>{"open 1"}));
}

// A WAV file of `seconds` of a tone at full scale on the left and silence on the right,
// declaring `declared` bytes of samples (more than it holds: a file of a larger size, its tail
// left sparse).
void write_music(const std::filesystem::path& file, double seconds, std::uint32_t declared = 0) {
    const auto frames = static_cast<std::uint32_t>(seconds * sound::kMixRate);
    std::string wav = "RIFF";
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    auto u16 = [&](std::uint16_t v) {
        wav += static_cast<char>(v & 0xFF);
        wav += static_cast<char>(v >> 8);
    };
    const std::uint32_t data = declared ? declared : frames * 4;
    u32(36 + data);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(sound::kMixRate);
    u32(sound::kMixRate * 4);
    u16(4);
    u16(16);
    wav += "data";
    u32(data);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto s =
            static_cast<std::int16_t>(std::lround(20000 * std::sin(i * 2 * M_PI * 441 / sound::kMixRate)));
        u16(static_cast<std::uint16_t>(s));
        u16(0);
    }
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), out);
    std::fclose(out);
    if (declared) std::filesystem::resize_file(file, 44 + std::uint64_t{declared});
}

// Frames of the left channel heard loud (the music's tone) from `from` on.
std::size_t loud_frames(const Samples& heard, std::size_t from) {
    std::size_t n = 0;
    for (std::size_t i = from - from % 2; i < heard.size(); i += 2) n += std::abs(heard[i]) > 1000;
    return n;
}

TEST_F(SoundEngineTest, MusicIsDecodedFromItsFileRoundAndRoundUntilStop) {
    testing::TempDir dir;
    write_music(dir.file("round.wav"), 0.25);
    ASSERT_TRUE(wait_for([](const Hall& h) { return !h.heard.empty(); }));
    std::size_t from = heard_so_far();
    audio_->loop_music(testing::qt_path(dir.file("round.wav")));
    // A quarter second of tone, heard for more than two and a half times as long: it went round.
    ASSERT_TRUE(
        wait_for([&](const Hall& h) { return loud_frames(h.heard, from) > 5 * sound::kMixRate / 8; }, 8000))
        << "the music did not go round";

    audio_->stop_all();
    from = heard_so_far() + 4410;
    ASSERT_TRUE(wait_for([&](const Hall& h) { return h.heard.size() > from + 22050; }));
    EXPECT_TRUE(silent_from(from)) << "music after Stop";
}

TEST_F(SoundEngineTest, MusicOverSixtyFourMegabytesPlaysAndAFifoNeverReachesTheDecoder) {
    testing::TempDir dir;
    // 70 MB, a second of it tone: read as it plays, never whole.
    write_music(dir.file("mix.wav"), 1.0, 70'000'000);
    ASSERT_EQ(::mkfifo(dir.file("fifo.wav").c_str(), 0600), 0);
    ASSERT_TRUE(wait_for([](const Hall& h) { return !h.heard.empty(); }));

    std::size_t from = heard_so_far();
    audio_->loop_music(testing::qt_path(dir.file("fifo.wav")));  // a decoder would wait for a writer for ever
    QThread::msleep(300);
    audio_->loop_music(testing::qt_path(dir.file("mix.wav")));
    EXPECT_TRUE(
        wait_for([&](const Hall& h) { return loud_frames(h.heard, from) > sound::kMixRate / 4; }, 8000))
        << "the 70 MB music is not heard";
    audio_->stop_all();
}

// A stream through Qt stays on the device it opened on: it asks whether the default output
// moved, and fails once it has, so that the engine opens one on the new default.
TEST(DefaultOutputWatch, AStreamMovesOnlyWhenAnotherOutputIsTheDefault) {
    struct Case {
        const char* name;
        QByteArray default_now;
        bool moved;
    };
    const Case cases[] = {{"the same output", "speakers", false},
                          {"a projector made the default", "hdmi", true},
                          {"no default at all: the stream fails by itself if its device went", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DefaultOutputWatch watch([&] { return c.default_now; });
        EXPECT_EQ(watch.moved_from("speakers"), c.moved);
    }
}

// Looking costs a walk over the system's devices: not at every feed, but at once when Qt says
// the outputs changed, and twice a second all the same, should that word never come.
TEST(DefaultOutputWatch, LooksAtOnceWhenToldAndOtherwiseTwiceASecond) {
    QByteArray default_now = "speakers";
    int looks = 0;
    platform::DefaultOutputWatch watch([&] {
        ++looks;
        return default_now;
    });
    EXPECT_FALSE(watch.moved_from("speakers"));
    default_now = "usb";
    EXPECT_FALSE(watch.moved_from("speakers")) << "looked again at once, unasked";
    watch.outputs_changed();
    EXPECT_TRUE(watch.moved_from("speakers")) << "not looked at once when the outputs changed";
    EXPECT_EQ(looks, 2);

    // A stream opened on the new default; then the default moves once more, unannounced.
    EXPECT_FALSE(watch.moved_from("usb"));
    default_now = "bluetooth";
    QElapsedTimer watch_clock;
    watch_clock.start();
    while (!watch.moved_from("usb") && watch_clock.elapsed() < 3000) QThread::msleep(10);
    EXPECT_GE(watch_clock.elapsed(), platform::DefaultOutputWatch::kLookMs - 50);
    EXPECT_LE(watch_clock.elapsed(), platform::DefaultOutputWatch::kLookMs + 300) << "the move was not seen";
}

}  // namespace
}  // namespace tirabel
