#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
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
    // The same file, no arguments, and our current directory, where cjini.txt is looked for.
    // startDetached returns once the new process runs: it cannot be "ready" any sooner, as it
    // waits for the run folder that this program holds until it ends.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {}, QDir::currentPath());
}

void QtShell::end_program() {
    // Leaves every running event loop, a modal dialog's or a drag's included.
    QCoreApplication::exit(0);
}

}  // namespace tirabel::platform
