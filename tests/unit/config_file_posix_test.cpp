// The configuration file where only POSIX systems can put it: permission bits, FIFOs,
// devices.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "config_file_fixture.h"
#include "hostile_files.h"
#include "store/file_io.h"
#include "support/temp_dir.h"
#include "unprivileged.h"

namespace tirabel::store {
namespace {

using testing::read_bytes;
using testing::write_bytes;

TEST_F(ConfigFileTest, WriteLeavesNoTemporaryFileAndKeepsPermissions) {
    write_bytes(file_, "[zbt]\r\na=1\r\n");
    std::filesystem::permissions(file_, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read);
    config_.write("zbt", "a", "2");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{kConfigFileName});
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// What is no configuration file gives the defaults and is left as it is: a write never puts a
// file of ours in its place, and neither may wait on a FIFO or read a device or a huge file.
TEST_F(ConfigFileTest, WhatIsNoConfigurationFileIsNeitherReadNorReplaced) {
    const struct {
        const char* what;
        void (*prepare)(const std::filesystem::path& file);
    } cases[] = {
        {"a folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }},
        {"a FIFO", [](const std::filesystem::path& f) { testing::make_fifo(f); }},
        {"a link to /dev/zero", [](const std::filesystem::path& f) { testing::make_device_link(f); }},
        {"a file over the size limit",
         [](const std::filesystem::path& f) {
             testing::make_sparse_file(f, kSettingsLimit + 1, "[zbt]\r\nzbt=1\r\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file_);
        c.prepare(file_);
        const auto status = std::filesystem::symlink_status(file_);
        testing::FifoRelease guard({file_});
        EXPECT_EQ(config_.read("zbt", "zbt", "<default>"), "<default>");
        config_.write("zbt", "zbt", "x");
        EXPECT_FALSE(guard.blocked()) << "waited in the open of a FIFO";
        EXPECT_EQ(std::filesystem::symlink_status(file_).type(), status.type());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
    }
}

TEST_F(ConfigFileTest, UnreadableFileIsNeitherReadNorReplaced) {
    TIRABEL_RUN_UNPRIVILEGED();
    write_bytes(file_, "[zbt]\r\na=1\r\n");
    std::filesystem::permissions(file_, std::filesystem::perms::none);
    EXPECT_EQ(config_.read("zbt", "a", "<default>"), "<default>");
    config_.write("zbt", "b", "2");
    std::filesystem::permissions(file_, std::filesystem::perms::owner_read);
    EXPECT_EQ(read_bytes(file_), "[zbt]\r\na=1\r\n");
}

}  // namespace
}  // namespace tirabel::store
