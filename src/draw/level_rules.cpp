/*
 * Computes where a level's draw resumes and ends from the table's current drawn count and quota.
 */
#include "draw/level_rules.h"

#include "text/number.h"

namespace tirabel::draw {

LevelStart level_start(const PrizeTable& table, int k) {
    const std::int32_t drawn = table.drawn_count(k);
    // A drawn count of zero or below resumes at 1; a quota of 3 ends at 4.
    return {drawn > 0 ? drawn + 1 : 1, text::truncate_to_int(table.quota(k) + 1)};
}

}  // namespace tirabel::draw
