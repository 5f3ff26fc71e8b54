#include "app/program.h"

#include <QApplication>
#include <QTimer>

#include "app/fonts.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "draw/random.h"
#include "platform/qt_platform.h"

namespace tirabel::app {

int run_program(int& argc, char** argv, const ProgramOptions& options) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tirabel"));
    register_font_substitutes();
    QFont base(QStringLiteral("Noto Sans CJK SC"));
    base.setPointSize(9);
    QApplication::setFont(base);

    platform::QtDialogs dialogs;
    platform::QtAudio audio;
    platform::QtShell shell;
    platform::QtClock clock;
    draw::SystemRandom random;
    const platform::Platform platform{dialogs, audio, shell, clock, random};

    draw::ParticipantPool pool;
    const std::filesystem::path run_directory =
        options.run_directory.empty()
            ? std::filesystem::path(QCoreApplication::applicationDirPath().toStdString())
            : options.run_directory;
    MainWindow window(run_directory, platform, pool);
    dialogs.set_parent(&window);
    if (!run_startup(window)) return 0;
    if (options.on_ready && !options.on_ready(window)) return 0;
    // Open the sound device once the window is up, so the first draw does not stall on it.
    QTimer::singleShot(300, &window, [&audio] { audio.prepare(); });
    return app.exec();
}

}  // namespace tirabel::app
