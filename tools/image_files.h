#pragma once
// What the picture generators share: the output folder named on the command line, and saving a
// picture with a line that says what was written.
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <cstdio>

namespace tirabel::tools {

// The first argument, or the current folder; created when missing.
inline QDir output_directory(int argc, char** argv) {
    const QString directory = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(directory);
    return QDir(directory);
}

// Writes `image` to `path` as PNG and prints its size; false, with the reason on stderr, when it
// could not.
inline bool save_image(const QImage& image, const QString& path) {
    QImageWriter writer(path, "png");
    if (!writer.write(image)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    std::printf("%s: %d x %d\n", qPrintable(path), image.width(), image.height());
    return true;
}

}  // namespace tirabel::tools
