#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "platform/qt_platform.h"

namespace tirabel::platform {

void QtShell::open_document(const QString& path) {
    // The desktop picks the program; whether one was found is not our business.
    if (path.isEmpty()) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtShell::start_self() {
    // A fresh copy from our own folder, which is also the run directory; no arguments.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {},
                            QCoreApplication::applicationDirPath());
}

}  // namespace tirabel::platform
