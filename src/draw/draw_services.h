#pragma once
// What the draw needs of the program around it besides the view: time, questions to the
// operator, sounds, and the event loop it runs nested in. Each is small so that a test or a
// benchmark gives only what it watches, and the window hands over the platform's own services
// where they fit as they are.
#include <string_view>

#include "draw/clock.h"

namespace tirabel::draw {

// Modal boxes for the operator. Texts and captions are program literals in UTF-8; an empty
// caption means the program's default caption. A box runs an event loop of its own, so
// commands of the window can run inside it.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void message(std::string_view text, std::string_view caption = {}) = 0;
    virtual bool ok_cancel(std::string_view text, std::string_view caption) = 0;
};

// The draw's sounds, by what they mean rather than by file: the window knows where the music is.
class DrawSounds {
public:
    virtual ~DrawSounds() = default;
    virtual void play_tick() = 0;
    virtual void play_result() = 0;
    // Loop the background music (silent when its file is missing).
    virtual void start_music() = 0;
    virtual void stop_all_sounds() = 0;
};

// The program the draw runs inside. Window events are processed through here rather than
// through the clock, because the window first puts on the screen what it held back while a
// large batch was fixed: whatever runs inside must see the screen as the draw left it.
class DrawHost {
public:
    virtual ~DrawHost() = default;
    // Process the pending window events (Stop, a nested Start or any command may run inside).
    virtual void process_events() = 0;
    // Brings what the window shows up to date at once, without handling any input or timer,
    // so nothing of the window can run in the middle of the caller.
    virtual void repaint_now() = 0;
    // True once the program is ending: loops and waits return at once.
    virtual bool quitting() const = 0;
    // A draw has begun: the configuration file is to be marked hidden (where the system has
    // such a mark).
    virtual void mark_config_hidden() = 0;
};

struct DrawServices {
    // Frames are paced and the celebration timed on it; its own process_events is not the
    // draw's (see DrawHost).
    Clock& clock;
    Prompts& prompts;
    DrawSounds& sounds;
    DrawHost& host;
};

}  // namespace tirabel::draw
