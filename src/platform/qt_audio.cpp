// Sounds and music on Qt Multimedia. The objects are made on first use: creating them opens the
// audio backend, which the program's start must not wait for, least of all on a machine without
// a sound server. There every call still returns at once and nothing is heard.
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QBuffer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

#include "platform/qt_platform.h"

namespace tirabel::platform {

namespace {

std::unique_ptr<QSoundEffect> make_effect(const char* resource_url) {
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl(QString::fromLatin1(resource_url)));
    return effect;
}

}  // namespace

QtAudio::QtAudio() = default;

QtAudio::~QtAudio() {
    // The player refers to its output, and the sink reads the clip: let them go first.
    player_.reset();
    output_.reset();
    clip_sink_.reset();
    clip_.reset();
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
    QAudioFormat format;
    format.setSampleRate(11025);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    clip_ = std::make_unique<QBuffer>();
    clip_->setData(pcm);
    clip_->open(QIODevice::ReadOnly);
    clip_sink_ = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    clip_sink_->start(clip_.get());
}

void QtAudio::stop_clip() {
    if (clip_sink_) clip_sink_->stop();
    clip_sink_.reset();
    clip_.reset();
}

void QtAudio::play(Sound sound) {
    std::unique_ptr<QSoundEffect>& wanted = sound == Sound::Tick ? tick_ : result_;
    std::unique_ptr<QSoundEffect>& other = sound == Sound::Tick ? result_ : tick_;
    if (!wanted) {
        wanted = make_effect(sound == Sound::Tick ? "qrc:/sounds/tick.wav" : "qrc:/sounds/result.wav");
    }
    // One sound at a time: a new one cuts the one playing, the same one starts over.
    if (other) other->stop();
    wanted->stop();
    wanted->play();
}

void QtAudio::make_player() {
    if (player_) return;
    player_ = std::make_unique<QMediaPlayer>();
    output_ = std::make_unique<QAudioOutput>();
    player_->setAudioOutput(output_.get());
    player_->setLoops(QMediaPlayer::Infinite);
}

void QtAudio::prepare() {
    if (!tick_) tick_ = make_effect("qrc:/sounds/tick.wav");
    if (!result_) result_ = make_effect("qrc:/sounds/result.wav");
    make_player();
}

void QtAudio::loop_music(const QString& file) {
    make_player();
    player_->stop();
    // Drop the old source even when the name is the same: the file may have been replaced since.
    player_->setSource(QUrl());
    if (!QFileInfo(file).isFile()) return;
    player_->setSource(QUrl::fromLocalFile(file));
    player_->play();
}

void QtAudio::stop_all() {
    stop_clip();
    if (player_) player_->stop();
    if (tick_) tick_->stop();
    if (result_) result_->stop();
}

}  // namespace tirabel::platform
