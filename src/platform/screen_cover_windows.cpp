// The X fix-up has no counterpart here: on Windows Qt's own plugin sizes a full-screen window
// from the monitor. Whether a scale such as 150 % leaves it a pixel off there, as it does on X,
// has not been seen on a real Windows machine yet; Wine runs at 100 %.
#include <QWidget>

#include "platform/screen_cover.h"

namespace tirabel::platform {

void cover_screen_exactly(QWidget&) {}

}  // namespace tirabel::platform
