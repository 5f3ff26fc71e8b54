// Windows places windows where the program asks: the screen with the pointer is known, and no
// compositor is asked.
#include "app/show_screen.h"

namespace tirabel::app {

QScreen* compositor_screen() { return nullptr; }

}  // namespace tirabel::app
