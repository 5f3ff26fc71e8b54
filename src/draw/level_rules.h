#pragma once
// Where the draw stands on a prize level once the operator has chosen it. Startup, the level
// selection and the draw tests all take it from here, so the rule has one spelling.
#include <cstdint>

#include "draw/prize_table.h"

namespace tirabel::draw {

struct LevelStart {
    // A level resumes after the winners it already has in this run; a fresh one starts at 1.
    std::int32_t next_winner_number = 1;
    // The winners of a level of quota Q are numbered 1 to Q, so its draw ends when the next
    // number reaches Q + 1. The quota is the number of its field's text as it stands now; the
    // sum is truncated toward zero (saturating), so a quota of 2.5 gives 3 and one of -5 gives -4.
    std::int32_t end_number = 0;
};

// Level k, 1 to 8, as the table holds it at this moment.
LevelStart level_start(const PrizeTable& table, int k);

}  // namespace tirabel::draw
