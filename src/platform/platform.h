#pragma once
// The desktop services handed to the main window.
#include "draw/clock.h"
#include "draw/random.h"
#include "platform/audio.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

namespace tirabel::platform {

// The clock's interface is the core's, since the draw paces its frames on it too; the desktop
// side names it here as one of its services.
using Clock = draw::Clock;

struct Platform {
    Dialogs& dialogs;
    Audio& audio;
    Shell& shell;
    Clock& clock;
    draw::RandomSource& random;
};

}  // namespace tirabel::platform
