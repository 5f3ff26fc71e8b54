// The interface reset where only POSIX systems can make it fail: a file size limit standing for
// a full disk, folders without write permission.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "disk_room.h"
#include "interface_reset_fixture.h"
#include "store/config_file.h"
#include "support/temp_dir.h"
#include "text/codec.h"
#include "unprivileged.h"

namespace tirabel::store {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::names_in;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;
using text::gbk;


// A reset that cannot write the configuration changes nothing at all: the background stays
// where it is, so the restart would not be a half reset.
TEST(InterfaceReset, WhenTheConfigurationCannotBeWrittenNothingChanges) {
    const std::string old_config = gbk("[zbt]\r\n一等奖=旧\r\n");
    const struct {
        const char* what;
        void (*prepare)(const TempDir& dir);
        rlim_t disk_room;  // 0: as much as there is
    } cases[] = {
        {"a read-only configuration file",
         [](const TempDir& d) { fs::permissions(d / kConfigFileName, fs::perms::owner_read); }, 0},
        {"a full disk", [](const TempDir&) {}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_bytes(dir / kConfigFileName, old_config);
        write_bytes(dir / kBackgroundFile, "picture");
        write_bytes(dir / kBackgroundBackupFile, "old backup");
        c.prepare(dir);
        bool done = true;
        {
            std::optional<testing::DiskRoom> room;
            if (c.disk_room) room.emplace(c.disk_room);
            done = reset_run_directory(dir.path(), three_levels());
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(read_bytes(dir / kConfigFileName), old_config);
        EXPECT_EQ(read_bytes(dir / kBackgroundFile), "picture");
        EXPECT_EQ(read_bytes(dir / kBackgroundBackupFile), "old backup");
        EXPECT_THAT(names_in(dir.path()),
                    ElementsAre(kConfigFileName, kBackgroundFile, kBackgroundBackupFile));
    }
}

// A folder that cannot be written to: a writable configuration file is rebuilt in place (the
// background cannot be set aside there and stays); without one the reset cannot be done.
TEST(InterfaceReset, ReadOnlyFolder) {
    TIRABEL_RUN_UNPRIVILEGED();
    const std::string old_config = gbk("[zbt]\r\n一等奖=旧\r\n");
    const struct {
        const char* what;
        bool config;
        bool done;
    } cases[] = {
        {"with a writable configuration file", true, true},
        {"without a configuration file", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.config) write_bytes(dir / kConfigFileName, old_config);
        write_bytes(dir / kBackgroundFile, "picture");
        const std::vector<std::string> before = names_in(dir.path());
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        const bool done = reset_run_directory(dir.path(), three_levels());
        fs::permissions(dir.path(), fs::perms::owner_all);
        EXPECT_EQ(done, c.done);
        if (c.config) {
            EXPECT_EQ(ConfigFile(dir / kConfigFileName).read("zbt", "zbt"), gbk("某某公司年会"));
            EXPECT_EQ(ConfigFile(dir / kConfigFileName).read("zbt", "滚动速度"), "30");
        }
        EXPECT_EQ(read_bytes(dir / kBackgroundFile), "picture");
        EXPECT_EQ(names_in(dir.path()), before);
    }
}

}  // namespace
}  // namespace tirabel::store
