#pragma once
// Screen-relative placement of the show elements and their stored positions.
#include <QPoint>
#include <QSize>

class QWidget;

namespace tirabel::widgets {
struct WindowParts;
}

namespace tirabel::presentation {

// The handle and the Stop button follow the Start button's place.
void align_button_group(const widgets::WindowParts& window);

// Places the window over the whole screen (`screen`: its width and height) and the show
// elements relative to it; sets the titles on the way.
void place_presentation_controls(const widgets::WindowParts& window, QSize screen);

// Moves elements to the positions stored in section zweizhi.
void restore_positions(const widgets::WindowParts& window, QSize screen);

// Puts the level selector and the button group on top of everything else, so no label placed
// over them can take their clicks.
void raise_selector_and_buttons(const widgets::WindowParts& window);

// The winners stay in view: lines of a batch that do not fit between their label's top and the
// level selector's row go into columns, beside the prize picture where the width allows.
void keep_winners_in_view(const widgets::WindowParts& window);

// Lets the operator drag the show elements with the left button: a press on a title, the
// names, the congratulation line, the level selector, its caption, the progress line, the prize
// picture or the button handle, or a Ctrl-press on Start, moves the element (the handle and
// Start move the button group) until the release; its place is then stored and the elements
// that belong in front are raised. A plain press on Start still starts the draw, and a click
// on the selector that does not move it still opens its list.
void install_layout_editing(const widgets::WindowParts& window);

// One drag: `pressed` is the control the left button went down on, at `press_global`.
void drag_to_move(const widgets::WindowParts& window, QWidget* pressed, QPoint press_global);

}  // namespace tirabel::presentation
