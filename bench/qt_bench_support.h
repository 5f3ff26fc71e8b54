#pragma once
// The Qt side of the benchmarks: one offscreen application set up as the program sets up its
// own, and platform services that show, play and start nothing.
#include <QApplication>
#include <QFont>
#include <optional>

#include "app/fonts.h"
#include "platform/platform.h"

namespace tirabel::bench {

class NoDialogs final : public platform::Dialogs {
public:
    void message(const QString&, const QString&) override {}
    bool ok_cancel(const QString&, const QString&) override { return false; }
    std::optional<QString> input_text(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> open_file(const QString&) override { return {}; }
    std::optional<platform::FontChoice> choose_font(const platform::FontChoice&) override { return {}; }
};

class NoAudio final : public platform::Audio {
public:
    void play(platform::Sound) override {}
    void loop_music(const QString&) override {}
    void stop_all() override {}
};

class NoShell final : public platform::Shell {
public:
    void open_document(const QString&) override {}
    void start_self() override {}
    void end_program() override {}
};

// One QApplication for the whole benchmark run, set up as the program sets up its own.
inline void ensure_application() {
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");  // the figure must not depend on the desktop it runs on
    static int argc = 1;
    static char name[] = "tirabel_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends
    QApplication::setApplicationName(QStringLiteral("Tirabel"));
    app::register_font_substitutes();
    QFont base(QStringLiteral("Noto Sans CJK SC"));
    base.setPointSize(9);
    QApplication::setFont(base);
}

}  // namespace tirabel::bench
