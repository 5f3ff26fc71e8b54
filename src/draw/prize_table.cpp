#include "draw/prize_table.h"

#include "text/number.h"

namespace tirabel::draw {

double PrizeTable::quota(int k) const { return text::text_to_number(fields_.level_quota(k)); }

std::int32_t PrizeTable::batch(int k) const { return text::text_to_int(fields_.level_batch(k)); }

std::optional<int> PrizeTable::find_level(std::string_view name) const {
    for (int k = 1; k <= kLevelCount; ++k) {
        if (fields_.level_name(k) == name) return k;
    }
    return std::nullopt;
}

bool PrizeTable::is_level_closed(int k) const { return text::nearly_equal(quota(k), closed_at(k)); }

bool PrizeTable::is_available(std::string_view name) const {
    // Every level of that name counts, not only the first: two levels sharing a name block
    // each other once either is closed.
    for (int k = 1; k <= kLevelCount; ++k) {
        if (fields_.level_name(k) == name && is_level_closed(k)) return false;
    }
    return true;
}

}  // namespace tirabel::draw
