// Program entry: the platform services, the empty pool, the main window and the event loop.
#include <QApplication>
#include <QDir>
#include <QTimer>

#include "app/fonts.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "draw/random.h"
#include "platform/qt_platform.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tirabel"));
    tirabel::app::register_font_substitutes();
    QFont base(QStringLiteral("Noto Sans CJK SC"));
    base.setPointSize(9);
    QApplication::setFont(base);

    tirabel::platform::QtDialogs dialogs;
    tirabel::platform::QtAudio audio;
    tirabel::platform::QtShell shell;
    tirabel::platform::QtClock clock;
    tirabel::draw::SystemRandom random;
    tirabel::platform::Platform platform{dialogs, audio, shell, clock, random};

    tirabel::draw::ParticipantPool pool;
    const std::filesystem::path run_directory = QCoreApplication::applicationDirPath().toStdString();
    tirabel::app::MainWindow window(run_directory, platform, pool);
    dialogs.set_parent(&window);
    if (!tirabel::app::run_startup(window)) return 0;
    // Open the sound device once the window is up, so the first draw does not stall on it.
    QTimer::singleShot(300, &window, [&audio] { audio.prepare(); });
    return app.exec();
}
