#pragma once
#include <QImage>
#include <QString>

namespace tirabel::platform {
// Registers the built-in pictures and sounds (they live in a static library, so the linker
// would otherwise drop them). Safe to call more than once.
void init_resources();

// A built-in picture ("name.png") with one pixel per point, and its sharper twin
// ("name@2x.png", two pixels per point) for screens with more than one.
QImage builtin_picture(const QString& resource);
QImage builtin_sharper_picture(const QString& resource);
}  // namespace tirabel::platform
