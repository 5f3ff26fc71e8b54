#pragma once
// The configuration file of a fresh folder, for the configuration tests of every system.
#include <gtest/gtest.h>

#include <filesystem>

#include "store/config_file.h"
#include "support/temp_dir.h"

namespace tirabel::store {

class ConfigFileTest : public ::testing::Test {
protected:
    testing::TempDir dir_;
    std::filesystem::path file_ = dir_ / kConfigFileName;
    ConfigFile config_{file_};
};

}  // namespace tirabel::store
