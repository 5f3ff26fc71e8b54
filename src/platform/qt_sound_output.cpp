// The sound output through Qt Multimedia: where the desktop has no PulseAudio protocol to talk
// to (sound_output_linux.cpp speaks it where it has).
//
// The stream opens at a format of the output's own, and the mix is converted on its way in:
// some systems open a stream only at the format they mix at (Windows under Wine, where the
// converter Qt would use is missing), and a stream the output need not convert costs it nothing.
//
// A stream here stays on the device it opened on (Windows), so it follows the default output
// itself: once another output is the default, it says it failed and the engine opens one there.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <memory>
#include <optional>
#include <vector>

#include "platform/default_output_watch.h"
#include "platform/sound_engine.h"
#include "sound/output_format.h"

namespace tirabel::platform {

namespace {

std::optional<sound::SampleFormat> sample_format(QAudioFormat::SampleFormat format) {
    switch (format) {
        case QAudioFormat::UInt8: return sound::SampleFormat::u8;
        case QAudioFormat::Int16: return sound::SampleFormat::s16;
        case QAudioFormat::Int32: return sound::SampleFormat::s32;
        case QAudioFormat::Float: return sound::SampleFormat::f32;
        default: return std::nullopt;
    }
}

// A stream of Qt Multimedia's, written to (push mode) from the sound thread.
class SinkStream final : public SoundStream {
public:
    SinkStream(QAudioSink* sink, const sound::OutputFormat& format, QByteArray device,
               std::shared_ptr<DefaultOutputWatch> watch)
        : sink_(sink),
          io_(sink->start()),
          converter_(format),
          device_(std::move(device)),
          watch_(std::move(watch)) {}
    ~SinkStream() override {
        io_ = nullptr;
        sink_->stop();
        // Its destructor runs the thread's pending events: later, from the event loop itself,
        // not from inside a feed.
        sink_->deleteLater();
    }
    bool started() const { return io_ != nullptr && sink_->state() != QAudio::StoppedState; }

    qint64 writable() override {
        // Stopped with an error: the server went away. An error of the stream itself (its
        // device removed) shows only as the room left in it, which the server no longer tells.
        const QAudio::Error error = sink_->error();
        if (sink_->state() == QAudio::StoppedState || error == QAudio::OpenError ||
            error == QAudio::IOError || error == QAudio::FatalError)
            return -1;
        if (watch_->moved_from(device_)) return -1;
        const qint64 room = sink_->bytesFree();
        if (room <= 0) return 0;
        return static_cast<qint64>(converter_.mix_frames_for(static_cast<std::size_t>(room))) *
               sound::kMixFrameBytes;
    }

    void write(const char* data, qint64 bytes) override {
        converted_.clear();
        converter_.convert(reinterpret_cast<const std::int16_t*>(data),
                           static_cast<std::size_t>(bytes / sound::kMixFrameBytes), converted_);
        io_->write(converted_.data(), static_cast<qint64>(converted_.size()));
    }

private:
    QAudioSink* sink_;
    QIODevice* io_;  // the sink's, gone with its stream
    sound::OutputConverter converter_;
    std::vector<char> converted_;
    const QByteArray device_;  // the id of the output it plays to
    std::shared_ptr<DefaultOutputWatch> watch_;
};

class SinkOutput final : public SoundOutput {
public:
    SinkOutput()
        : watch_(
              std::make_shared<DefaultOutputWatch>([] { return QMediaDevices::defaultAudioOutput().id(); })) {
    }

    std::unique_ptr<SoundStream> open(int buffer_ms) override {
        if (!devices_) {
            // Made here, on the sound thread: its event loop (the one that times the feeds)
            // brings the word that the outputs changed between two feeds, from whatever thread
            // Qt hears it on.
            devices_ = std::make_unique<QMediaDevices>();
            QObject::connect(devices_.get(), &QMediaDevices::audioOutputsChanged, devices_.get(),
                             [watch = watch_] { watch->outputs_changed(); });
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return nullptr;
        // The format the output says it prefers; the same as floating point, which is how
        // outputs mix (one that converts nothing opens only at that); the mix as it is.
        const QAudioFormat preferred = device.preferredFormat();
        QAudioFormat as_float = preferred;
        as_float.setSampleFormat(QAudioFormat::Float);
        QAudioFormat as_mixed;
        as_mixed.setSampleRate(sound::kMixRate);
        as_mixed.setChannelCount(sound::kMixChannels);
        as_mixed.setSampleFormat(QAudioFormat::Int16);
        for (const QAudioFormat& format : {preferred, as_float, as_mixed}) {
            const std::optional<sound::SampleFormat> sample = sample_format(format.sampleFormat());
            if (!sample || format.sampleRate() < 1000 || format.channelCount() < 1) continue;
            auto* sink = new QAudioSink(device, format);
            sink->setBufferSize(format.bytesForDuration(qint64{buffer_ms} * 1000));
            auto stream = std::make_unique<SinkStream>(
                sink, sound::OutputFormat{format.sampleRate(), format.channelCount(), *sample}, device.id(),
                watch_);
            if (stream->started()) return stream;
        }
        return nullptr;
    }

private:
    std::shared_ptr<DefaultOutputWatch> watch_;
    std::unique_ptr<QMediaDevices> devices_;  // lives on the sound thread, where open() is called
};

}  // namespace

std::unique_ptr<SoundOutput> qt_sound_output() { return std::make_unique<SinkOutput>(); }

}  // namespace tirabel::platform
