#pragma once
// A results log in a fresh run folder, for the results tests of every system.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "draw/results_log.h"
#include "support/temp_dir.h"
#include "text/utf8_path.h"

namespace tirabel::draw {

inline constexpr const char* kStamp = "20240101-120000";

class ResultsLogTest : public ::testing::Test {
protected:
    ResultsLogTest() { std::filesystem::create_directory(run_); }

    ResultsLog make_log() const {
        return ResultsLog(file_, [] { return std::string(kStamp); });
    }

    testing::TempDir dir_;
    std::filesystem::path run_ = dir_ / "run";
    std::filesystem::path file_ = run_ / text::utf8_path(kResultsFileName);
    std::filesystem::path backups_ = run_ / text::utf8_path(kResultsBackupFolder);
};

}  // namespace tirabel::draw
