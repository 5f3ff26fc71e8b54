#pragma once
// The eight prize levels. Names, quotas, batch sizes and designated winners live in the
// settings panel's fields and are read through LevelFields at the moment they are needed;
// only the run-time counters are kept here.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tirabel::draw {

inline constexpr int kLevelCount = 8;

// Read access to the level fields (GBK bytes), k = 1..8, slot = 1..3.
class LevelFields {
public:
    virtual ~LevelFields() = default;
    virtual std::string level_name(int k) const = 0;
    virtual std::string level_quota(int k) const = 0;
    virtual std::string level_batch(int k) const = 0;
    virtual std::string designated(int k, int slot) const = 0;
};

class PrizeTable {
public:
    explicit PrizeTable(const LevelFields& fields) : fields_(fields) {}

    std::string name(int k) const { return fields_.level_name(k); }
    double quota(int k) const;        // text_to_number of the quota field
    std::int32_t batch(int k) const;  // batch field truncated toward zero
    std::string designated(int k, int slot) const { return fields_.designated(k, slot); }

    // First level (1..8) whose name equals the text byte for byte.
    std::optional<int> find_level(std::string_view name) const;

    // Quota number equals closed_at within 1e-7.
    bool is_level_closed(int k) const;

    // False when any level named `name` is closed.
    bool is_available(std::string_view name) const;

    std::int32_t drawn_count(int k) const { return drawn_count_[k - 1]; }
    void set_drawn_count(int k, std::int32_t v) { drawn_count_[k - 1] = v; }
    std::int32_t closed_at(int k) const { return closed_at_[k - 1]; }
    void set_closed_at(int k, std::int32_t v) { closed_at_[k - 1] = v; }

private:
    const LevelFields& fields_;
    std::array<std::int32_t, kLevelCount> drawn_count_{};
    std::array<std::int32_t, kLevelCount> closed_at_{};
};

// The values that tie the running draw to the selected level.
struct DrawState {
    bool rolling = false;
    std::int32_t next_winner_number = 1;
    std::int32_t end_number = 0;
    std::int32_t batch_size = 0;
    std::int32_t frame_delay_ms = 30;
};

// The availability refusal shared by Start and level selection.
inline constexpr const char* kLevelUnavailableMessage = "没有本奖项或本奖项已经抽取完毕！";

}  // namespace tirabel::draw
