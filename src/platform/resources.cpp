/*
 * Registers the built-in resources once and loads built-in pictures, the sharper one from the name
 * with "@2x" before its extension, at two pixels per point.
 */
#include "platform/resources.h"

#include <QtGlobal>

static void init_assets() { Q_INIT_RESOURCE(assets); }

namespace tirabel::platform {

void init_resources() {
    // A function-local static is initialised only once, even with concurrent callers, so later
    // calls register nothing again.
    static const bool done = (init_assets(), true);
    (void)done;
}

QImage builtin_picture(const QString& resource) { return QImage(resource); }

QImage builtin_sharper_picture(const QString& resource) {
    QString sharper = resource;
    sharper.insert(sharper.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
    QImage image(sharper);
    image.setDevicePixelRatio(2);
    return image;
}

}  // namespace tirabel::platform
