#include "draw/participant_pool.h"

#include <utility>

namespace tirabel::draw {

std::string_view ParticipantPool::at(std::size_t pos) const {
    if (pos < 1 || pos > live_) return {};
    std::size_t i = index_of(pos);
    return std::string_view(bytes_).substr(starts_[i], starts_[i + 1] - starts_[i]);
}

void ParticipantPool::remove(std::size_t pos) {
    if (pos < 1 || pos > live_) return;
    if (alive_.empty()) alive_.assign(starts_.size() - 1, true);
    std::size_t i = index_of(pos);
    if (!tree_valid_) build_tree();
    alive_[i] = false;
    for (std::size_t j = i + 1; j < tree_.size(); j += j & (~j + 1)) --tree_[j];
    --live_;
    ++removed_;
}

void ParticipantPool::append(std::string_view entry) {
    if (starts_.empty()) starts_.push_back(0);
    bytes_.append(entry);
    starts_.push_back(bytes_.size());
    ++live_;
    if (!alive_.empty()) {
        alive_.push_back(true);
        tree_valid_ = false;  // rebuilt when next needed
    }
}

void ParticipantPool::reserve(std::size_t entries, std::size_t bytes) {
    starts_.reserve(entries + 1);
    bytes_.reserve(bytes);
}

void ParticipantPool::adopt(std::string bytes, std::vector<std::uint64_t> starts) {
    clear();
    if (starts.size() < 2 || starts.front() != 0 || starts.back() != bytes.size()) return;
    bytes_ = std::move(bytes);
    starts_ = std::move(starts);
    live_ = starts_.size() - 1;
}

void ParticipantPool::clear() {
    bytes_.clear();
    starts_.clear();
    live_ = 0;
    removed_ = 0;
    tree_.clear();
    tree_valid_ = false;
    alive_.clear();
}

std::size_t ParticipantPool::index_of(std::size_t pos) const {
    if (removed_ == 0) return pos - 1;  // nothing removed yet: positions are storage indexes
    if (!tree_valid_) build_tree();
    // Descend the Fenwick tree to the smallest index whose live prefix count reaches pos.
    std::size_t n = tree_.size() - 1;
    std::size_t step = 1;
    while (step * 2 <= n) step *= 2;
    std::size_t idx = 0;
    std::size_t left = pos;
    for (; step > 0; step /= 2) {
        std::size_t next = idx + step;
        if (next <= n && tree_[next] < left) {
            idx = next;
            left -= tree_[next];
        }
    }
    return idx;  // 1-based tree index idx + 1 is the entry: storage index idx
}

void ParticipantPool::build_tree() const {
    // Linear-time construction: each node passes its sum up to its parent once.
    std::size_t n = starts_.empty() ? 0 : starts_.size() - 1;
    tree_.assign(n + 1, 0);
    for (std::size_t j = 1; j <= n; ++j) {
        tree_[j] += (alive_.empty() || alive_[j - 1]) ? 1 : 0;
        std::size_t parent = j + (j & (~j + 1));
        if (parent <= n) tree_[parent] += tree_[j];
    }
    tree_valid_ = true;
}

}  // namespace tirabel::draw
