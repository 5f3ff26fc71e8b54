#pragma once
// All test doubles in one place, handed out as the platform services the main window takes.
#include <cstdint>

#include "draw/random.h"
#include "platform/platform.h"
#include "support/manual_clock.h"
#include "support/recording_audio.h"
#include "support/recording_shell.h"
#include "support/scripted_dialogs.h"

namespace tirabel::testing {

struct TestPlatform {
    explicit TestPlatform(std::uint64_t seed = 20240101) : random(seed) {}

    platform::Platform services() { return {dialogs, audio, shell, clock, random}; }

    ScriptedDialogs dialogs;
    RecordingAudio audio;
    RecordingShell shell;
    ManualClock clock;
    draw::SeededRandom random;
};

}  // namespace tirabel::testing
