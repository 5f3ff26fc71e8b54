#pragma once
// Qt implementations of the platform interfaces.
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/platform.h"

class QAudioDecoder;
class QAudioSink;
class QIODevice;

namespace tirabel::platform {

class TickTrain;

class QtDialogs final : public Dialogs {
public:
    // Dialogs are owned by and centred on `parent` (may be set later).
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }
    void message(const QString& text, const QString& caption = kDefaultCaption) override;
    bool ok_cancel(const QString& text, const QString& caption) override;
    std::optional<QString> input_text(const QString& prompt, const QString& caption,
                                      const QString& prefill) override;
    std::optional<QString> open_file(const QString& filter) override;
    std::optional<FontChoice> choose_font(const FontChoice& initial) override;

private:
    QPointer<QWidget> parent_;
};

// Leaves out Qt's warnings that there is no sound server, and passes every other message on.
void install_quiet_sound_messages();

class QtAudio final : public Audio {
public:
    QtAudio();
    ~QtAudio() override;
    void play(Sound sound) override;
    void loop_music(const QString& file) override;
    void stop_all() override;
    void prepare() override;
    void play_clip(const QByteArray& samples) override;
    void stop_clip() override;

private:
    // One sound on its way to the speaker: a stream and what it reads.
    struct Voice {
        std::unique_ptr<QIODevice> source;
        std::unique_ptr<QAudioSink> sink;
        void start(std::unique_ptr<QIODevice> from, const QAudioFormat& format, int buffer_us);
        void stop();
        ~Voice();
    };

    void make_sounds();

    std::unique_ptr<TickTrain> tick_;
    QByteArray result_samples_;
    QAudioFormat result_format_;
    Voice music_voice_, tick_voice_, result_voice_, clip_voice_;
    std::unique_ptr<QAudioDecoder> warm_up_;  // a first decoding, ahead of the first draw
    QTimer tick_quiet_;  // ends the rolling sound's stream once the draw no longer strikes it
};

class QtShell final : public Shell {
public:
    void open_document(const QString& path) override;
    void start_self() override;
    void end_program() override;
};

class QtClock final : public Clock {
public:
    QtClock() { timer_.start(); }
    std::uint64_t tick_ms() override;
    void pause(int ms) override;
    void process_events() override;

private:
    QElapsedTimer timer_;
};

}  // namespace tirabel::platform
