#include "presentation/titles.h"

#include <QDir>
#include <QFile>

#include "app/main_window.h"
#include "app/text_access.h"
#include "text/codec.h"

namespace tirabel::presentation {

void restore_titles(app::MainWindow& window) {
    const std::string fallback = text::gbk(kDefaultTitle);
    app::set_text_bytes(window.control(QStringLiteral("透明标签_主标题")),
                        window.config().read("zbt", "zbt", fallback));
    app::set_text_bytes(window.control(QStringLiteral("透明标签_副标题")),
                        window.config().read("zbt", "fbt", fallback));
}

void apply_title_override(app::MainWindow& window) {
    // Only read here: a title file on a read-only medium still counts.
    QFile file(QDir::current().filePath(QString::fromUtf8(kTitleOverrideFile)));
    if (!file.open(QIODevice::ReadOnly)) return;
    QWidget* title = window.control(QStringLiteral("透明标签_主标题"));
    if (file.size() != 0) {
        const QByteArray bytes = file.readAll();
        app::set_text_bytes(title,
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return;
    }
    file.close();
    app::set_widget_text(title, QStringLiteral("请在这里写入公司名称"));
    window.platform().dialogs.message(QStringLiteral("请写入公司名称"));
}

}  // namespace tirabel::presentation
