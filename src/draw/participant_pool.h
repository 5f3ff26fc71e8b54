#pragma once
// The entries that can still be drawn, with 1-based positions. Filled once at startup; a draw
// without repeats removes the drawn position (later entries move up by one).
//
// Entries are kept in one byte buffer with offsets, so a million-entry list costs little more
// than the file itself, and removal keeps a Fenwick tree of live entries: finding and removing
// a position is O(log n) instead of moving the whole tail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tirabel::draw {

class ParticipantPool {
public:
    std::size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }

    // Entry at a 1-based position, 1 <= pos <= size().
    std::string_view at(std::size_t pos) const;

    // Calls `visit` with every entry, in order: one pass over the buffer, where asking at() for
    // each would look every position up afresh.
    template <typename Visit>
    void for_each_entry(Visit visit) const {
        const std::size_t n = starts_.empty() ? 0 : starts_.size() - 1;
        const std::string_view all(bytes_);
        for (std::size_t i = 0; i < n; ++i)
            if (alive_.empty() || alive_[i]) visit(all.substr(starts_[i], starts_[i + 1] - starts_[i]));
    }

    // Remove the entry at a 1-based position; out-of-range positions are ignored.
    void remove(std::size_t pos);

    // Append an entry (startup only).
    void append(std::string_view entry);

    // Capacity hints for loading.
    void reserve(std::size_t entries, std::size_t bytes);

    // Loading fast path: replaces the contents with entries already packed back to back in
    // `bytes`; `starts` holds each entry's offset followed by the end offset (entries + 1
    // values, the first 0, the last bytes.size()). Taking the buffer over spares a second copy
    // of a large pool file.
    void adopt(std::string bytes, std::vector<std::uint64_t> starts);

    void clear();

private:
    std::size_t index_of(std::size_t pos) const;  // 0-based storage index of a live position
    void build_tree() const;

    std::string bytes_;
    std::vector<std::uint64_t> starts_;  // entry i is bytes_[starts_[i], starts_[i+1])
    std::size_t live_ = 0;
    std::size_t removed_ = 0;
    mutable std::vector<std::uint32_t> tree_;  // Fenwick tree of live flags, built on first removal
    mutable bool tree_valid_ = false;
    std::vector<bool> alive_;
};

}  // namespace tirabel::draw
