#pragma once
// The draw engine wired to the fake screen and level fields, with a seeded random source and a
// manual clock, and helpers that do what the operator would: choose a level, press Start and
// press Stop at a given frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "draw/draw_cycle.h"
#include "draw/level_rules.h"
#include "fake_draw_screen.h"
#include "support/temp_dir.h"
#include "text/number.h"
#include "text/utf8_path.h"

namespace tirabel::draw::fakes {

inline std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        auto end = text.find("\r\n");
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    return lines;
}

inline constexpr int kFirstPrize = 2;  // 一等奖

class DrawCycleFixture : public ::testing::Test {
protected:
    DrawCycleFixture() {
        std::filesystem::create_directory(run_dir_);
        fill_pool(20);
    }

    // The pool: "P01".."Pnn", or the given entries.
    void fill_pool(int n) {
        pool_.clear();
        for (int i = 1; i <= n; ++i) pool_.append((i < 10 ? "P0" : "P") + std::to_string(i));
    }
    void fill_pool(const std::vector<std::string>& entries) {
        pool_.clear();
        for (const auto& e : entries) pool_.append(e);
    }

    void set_level(int k, std::string quota, std::string batch) {
        fields_.quotas[k - 1] = std::move(quota);
        fields_.batches[k - 1] = std::move(batch);
    }

    // What choosing level k in the selector does to the draw state.
    void select(int k) {
        screen_.selector = fields_.names[k - 1];
        const LevelStart start = level_start(table_, k);
        state_.next_winner_number = start.next_winner_number;
        state_.end_number = start.end_number;
    }

    // Presses Start; Stop is pressed during frame `stop_at` of this draw (never when 0).
    void draw(int stop_at = 1) {
        const int base = screen_.events;
        screen_.on_events = [this, base, stop_at](int call) {
            if (call - base == stop_at) cycle_.stop_draw();
        };
        cycle_.start_draw();
    }

    // The entries of all winner lines so far, in order.
    std::vector<std::string> winners() const {
        std::vector<std::string> entries;
        for (const auto& line : split_lines(results_.text())) {
            auto sep = line.find("  ------  ");
            if (sep != std::string::npos) entries.push_back(line.substr(0, sep));
        }
        return entries;
    }

    bool in_pool_entries(const std::string& entry) const { return original_.count(entry) > 0; }

    testing::TempDir dir_;
    std::filesystem::path run_dir_ = dir_ / "run";
    FakePrizeFields fields_;
    PrizeTable table_{fields_};
    ParticipantPool pool_;
    DrawState state_;
    SeededRandom random_{20240607};
    ResultsLog results_{run_dir_ / text::utf8_path(kResultsFileName),
                        [] { return std::string("20240101-000000"); }};
    FakeDrawScreen screen_;
    DrawCycle cycle_{screen_.view(), screen_.services(), table_, pool_, state_, random_, results_};
    std::set<std::string> original_ = [] {
        std::set<std::string> s;
        for (int i = 1; i <= 99; ++i) s.insert((i < 10 ? "P0" : "P") + std::to_string(i));
        return s;
    }();
};

}  // namespace tirabel::draw::fakes
