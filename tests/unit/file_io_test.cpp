#include "store/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "disk_room.h"
#include "temp_dir.h"

namespace tirabel::store {
namespace {

namespace fs = std::filesystem;
using testing::DiskRoom;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

TEST(CopyFileAtomically, ReplacesTheTargetOrLeavesItWhole) {
    const struct {
        const char* what;
        void (*prepare)(const TempDir& dir);
        const char* source;  // in the folder
        bool copied;
        std::string target_after;
    } cases[] = {
        {"a new file", [](const TempDir& d) { write_bytes(d / "src.jpg", "new"); }, "src.jpg", true, "new"},
        {"over an older one",
         [](const TempDir& d) {
             write_bytes(d / "src.jpg", "new");
             write_bytes(d / "target.jpg", "old");
         },
         "src.jpg", true, "new"},
        {"the target itself", [](const TempDir& d) { write_bytes(d / "target.jpg", "old"); }, "target.jpg",
         true, "old"},
        {"a link to the target",
         [](const TempDir& d) {
             write_bytes(d / "target.jpg", "old");
             fs::create_symlink("target.jpg", d / "link.jpg");
         },
         "link.jpg", true, "old"},
        {"a missing source", [](const TempDir& d) { write_bytes(d / "target.jpg", "old"); }, "gone.jpg",
         false, "old"},
        {"a folder as source",
         [](const TempDir& d) {
             fs::create_directory(d / "folder.jpg");
             write_bytes(d / "target.jpg", "old");
         },
         "folder.jpg", false, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.prepare(dir);
        EXPECT_EQ(copy_file_atomically(dir / c.source, dir / "target.jpg"), c.copied);
        EXPECT_EQ(read_bytes(dir / "target.jpg"), c.target_after);
    }
}

TEST(CopyFileAtomically, CopyCutShortByAFullDiskLeavesTheEarlierFile) {
    TempDir dir;
    write_bytes(dir / "target.jpg", "the earlier picture");
    write_bytes(dir / "src.jpg", std::string(64 * 1024, 'n'));
    {
        DiskRoom room(1000);
        EXPECT_FALSE(copy_file_atomically(dir / "src.jpg", dir / "target.jpg"));
    }
    EXPECT_EQ(read_bytes(dir / "target.jpg"), "the earlier picture");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2) << "a temporary file was left behind";
}

}  // namespace
}  // namespace tirabel::store
