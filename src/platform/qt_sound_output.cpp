// The sound output through Qt Multimedia: where the desktop has no PulseAudio protocol to talk
// to (sound_output_linux.cpp speaks it where it has).
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include "platform/sound_engine.h"

namespace tirabel::platform {

namespace {

// A stream of Qt Multimedia's, written to (push mode) from the sound thread.
class SinkStream final : public SoundStream {
public:
    explicit SinkStream(QAudioSink* sink) : sink_(sink), io_(sink->start()) {}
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
        return sink_->bytesFree();
    }

    void write(const char* data, qint64 bytes) override { io_->write(data, bytes); }

private:
    QAudioSink* sink_;
    QIODevice* io_;  // the sink's, gone with its stream
};

class SinkOutput final : public SoundOutput {
public:
    std::unique_ptr<SoundStream> open(int buffer_ms) override {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return nullptr;
        QAudioFormat format;
        format.setSampleRate(sound::kMixRate);
        format.setChannelCount(sound::kMixChannels);
        format.setSampleFormat(QAudioFormat::Int16);
        auto* sink = new QAudioSink(device, format);
        sink->setBufferSize(format.bytesForDuration(qint64{buffer_ms} * 1000));
        auto stream = std::make_unique<SinkStream>(sink);
        if (!stream->started()) return nullptr;
        return stream;
    }
};

}  // namespace

std::unique_ptr<SoundOutput> qt_sound_output() { return std::make_unique<SinkOutput>(); }

}  // namespace tirabel::platform
