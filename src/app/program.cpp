#include "app/program.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include "app/main_window.h"
#include "app/startup.h"
#include "draw/random.h"
#include "platform/fonts.h"
#include "platform/mixed_audio.h"
#include "platform/process_end.h"
#include "platform/qt_platform.h"
#include "platform/resources.h"
#include "platform/screen_cover.h"
#include "store/run_lock.h"
#include "text/utf8_path.h"

namespace tirabel::app {

namespace {
constexpr std::chrono::milliseconds kRunLockWait{3000};
}

bool install_qt_translations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

int run_program(int& argc, char** argv, const ProgramOptions& options) {
    platform::install_quiet_sound_messages();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tirabel"));
    install_qt_translations();
    platform::init_resources();
    QIcon icon;
    for (int size : {16, 32, 48, 256}) icon.addFile(QStringLiteral(":/icons/tirabel-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    platform::register_font_substitutes();
    QFont base(platform::ui_font_family());
    base.setPointSize(9);
    QApplication::setFont(base);

    platform::QtDialogs dialogs;
    platform::MixedAudio audio;
    platform::QtShell shell;
    platform::QtClock clock;
    draw::SystemRandom random;
    const platform::Platform platform{dialogs, audio, shell, clock, random};

    const std::filesystem::path run_directory =
        options.run_directory.empty()
            ? text::utf8_path(QCoreApplication::applicationDirPath().toStdString())
            : options.run_directory;
    // One program per run folder, held until this function returns (or the process dies).
    // A restart starts its new program before the old one has ended: hence the wait.
    store::RunLock run_lock;
    if (run_lock.acquire(run_directory, kRunLockWait) == store::RunLock::Result::busy) {
        dialogs.message(QStringLiteral("抽奖程序已经在运行！"));
        // Not started: a script or desktop that started us must be able to tell.
        return 1;
    }

    draw::ParticipantPool pool;
    MainWindow window(run_directory, platform, pool);
    dialogs.set_parent(&window);
    if (!run_startup(window)) return 0;
    platform::cover_screen_exactly(window);
    if (options.on_ready && !options.on_ready(window)) return 0;
    // Load the music's decoders once the window is up, so the first draw does not stall on them.
    QTimer::singleShot(300, &window, [&audio] { audio.prepare(); });
    const int status = app.exec();
    // The exit synced the results; once more, should the loop have ended some other way.
    window.results_log().sync();
    platform::end_process(status);
    return status;
}

}  // namespace tirabel::app
