#pragma once
// Screen-relative placement of the show elements and their stored positions.
#include <QSize>

namespace tirabel::app {
class MainWindow;
}

namespace tirabel::presentation {

// The handle and the Stop button follow the Start button's place.
void align_button_group(app::MainWindow& window);

// Places the window over the whole screen (`screen`: its width and height) and the show
// elements relative to it; sets the titles on the way.
void place_presentation_controls(app::MainWindow& window, QSize screen);

// Moves elements to the positions stored in section zweizhi.
void restore_positions(app::MainWindow& window, QSize screen);

}  // namespace tirabel::presentation
