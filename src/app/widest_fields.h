#pragma once
// The widest entries of a list's fields are found by the board's helper; the results window
// still asks for them by this name.
#include "board/widest_fields.h"

namespace tirabel::app {

using board::WidestFields;

}  // namespace tirabel::app
