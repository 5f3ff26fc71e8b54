#pragma once
// Platform services that show, play and start nothing: for programs that draw the show without
// an operator or a sound device (the benchmarks, the movie preview).
#include <optional>

#include "platform/platform.h"

namespace tirabel::platform {

class NullDialogs final : public Dialogs {
public:
    void message(const QString&, const QString&) override {}
    bool ok_cancel(const QString&, const QString&) override { return false; }
    std::optional<QString> input_text(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> open_file(const QString&) override { return {}; }
    std::optional<FontChoice> choose_font(const FontChoice&) override { return {}; }
};

class NullAudio final : public Audio {
public:
    void play(Sound) override {}
    void loop_music(const QString&) override {}
    void stop_all() override {}
    void play_clip(const QByteArray&) override {}
    void stop_clip() override {}
};

class NullShell final : public Shell {
public:
    void open_document(const QString&) override {}
    void start_self() override {}
    void end_program() override {}
};

}  // namespace tirabel::platform
