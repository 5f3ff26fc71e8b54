#pragma once
// The desktop services handed to the main window.
#include "draw/random.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

namespace tirabel::platform {

struct Platform {
    Dialogs& dialogs;
    Audio& audio;
    Shell& shell;
    Clock& clock;
    draw::RandomSource& random;
};

}  // namespace tirabel::platform
