#pragma once
// Audio that only writes down what it was asked to play.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"

namespace tirabel::testing {

class RecordingAudio final : public platform::Audio {
public:
    // "tick", "result", "music:<path as UTF-8>" and "stop", in the order of the calls.
    const std::vector<std::string>& events() const { return events_; }
    int count(std::string_view event) const {
        return static_cast<int>(std::count(events_.begin(), events_.end(), event));
    }
    // True from loop_music until the next stop_all.
    bool music_playing() const { return music_playing_; }
    void clear() { events_.clear(); }

    void play(platform::Sound sound) override {
        events_.push_back(sound == platform::Sound::Tick ? "tick" : "result");
    }
    void loop_music(const QString& file) override {
        events_.push_back("music:" + file.toStdString());
        music_playing_ = true;
    }
    void stop_all() override {
        events_.push_back("stop");
        music_playing_ = false;
    }
    // "clip:<number of samples>" and "stop clip".
    void play_clip(const QByteArray& samples) override {
        events_.push_back("clip:" + std::to_string(samples.size()));
    }
    void stop_clip() override { events_.push_back("stop clip"); }

private:
    std::vector<std::string> events_;
    bool music_playing_ = false;
};

}  // namespace tirabel::testing
