#pragma once
// Which screen the show goes on.

class QScreen;

namespace tirabel::app {

// The screen for the main window: with a projector beside the laptop, the operator puts the
// pointer on the projector's screen before starting the program.
// - On X, the screen that holds the mouse pointer.
// - On Wayland a client learns where the pointer is only once it is over one of its own
//   windows, so the compositor chooses: a new window goes where it puts new windows (the
//   screen with the pointer or with the keyboard focus), and the show follows it there.
// The primary screen when none can be told; null only without any screen.
QScreen* show_screen();

// On Wayland with more than one screen: the screen where the compositor puts a new window, as a
// probe window finds it (up to 3 s). Null with one screen, or where no compositor chooses
// (Windows).
QScreen* compositor_screen();

}  // namespace tirabel::app
