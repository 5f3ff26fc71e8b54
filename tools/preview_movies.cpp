// Pictures of the seven celebration movies as the audience sees them: the draw screen at
// 1920 x 1080 with three winners, and each movie laid over it at a few moments. For looking at
// the movies after changing them or the player; writes movie<N>-<ms>.png.
//
// Usage: QT_QPA_PLATFORM=offscreen tirabel_preview_movies [output folder] [background.jpg]
#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/fonts.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/text_access.h"
#include "draw/random.h"
#include "platform/null_platform.h"
#include "platform/qt_platform.h"
#include "presentation/effects_window.h"
#include "text/codec.h"

using namespace tirabel;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app::register_font_substitutes();
    const std::filesystem::path out = argc > 1 ? argv[1] : ".";
    const std::filesystem::path run = std::filesystem::temp_directory_path() / "tirabel-preview";
    std::filesystem::create_directories(run);
    // The movie files go with the run folder, not into the user's own cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString((run / "cache").string())));
    std::ofstream(run / "抽奖号码库.txt", std::ios::binary) << text::gbk("A0001 张伟\r\n");
    if (argc > 2)
        std::filesystem::copy_file(argv[2], run / "底图.jpg",
                                   std::filesystem::copy_options::overwrite_existing);

    platform::NullDialogs dialogs;
    platform::NullAudio audio;
    platform::NullShell shell;
    platform::QtClock clock;
    draw::SeededRandom random(1);
    platform::Platform platform{dialogs, audio, shell, clock, random};
    draw::ParticipantPool pool;
    app::MainWindow window(run, platform, pool);
    if (!app::run_startup(window, QSize(1920, 1080))) return 1;
    QWidget* names = window.control(QStringLiteral("透明标签_中奖人"));
    names->resize(names->width(), 300);
    app::set_text_bytes(names, text::gbk("A0042 王芳\r\nA0107 李娜\r\nA0233 张伟"));
    app::set_text_bytes(window.control(QStringLiteral("透明标签_恭喜")), text::gbk("恭喜：一等奖"));
    window.control(QStringLiteral("透明标签_恭喜"))->show();

    for (int n = 1; n <= presentation::kMovieCount; ++n) {
        auto* effects = new presentation::EffectsWindow(window, n);
        effects->show();
        for (int ms : {300, 900, 1500, 2500}) {
            effects->show_moment(ms / 1000.0);
            const std::filesystem::path file =
                out / ("movie" + std::to_string(n) + "-" + std::to_string(ms) + ".png");
            window.grab().save(QString::fromStdString(file.string()));
            std::printf("%s: %zu sparks\n", file.c_str(), effects->sparks().size());
        }
        effects->close();
        QCoreApplication::processEvents();
    }
    return 0;
}
