#include "store/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "disk_room.h"
#include "hostile_files.h"
#include "temp_dir.h"

namespace tirabel::store {
namespace {

namespace fs = std::filesystem;
using testing::DiskRoom;
using testing::FifoRelease;
using testing::make_device_link;
using testing::make_fifo;
using testing::make_sparse_file;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// What each kind of file gives a reader with a limit of 16 bytes. Nothing may wait or read on
// without end: a FIFO and a device are not files to read, and a file over the limit is refused
// before it is read.
TEST(ReadFileBytes, TakesOnlyRegularFilesWithinTheLimit) {
    constexpr std::size_t kLimit = 16;
    const struct {
        const char* what;
        void (*prepare)(const fs::path& file);
        ReadStatus status;
        std::string bytes;
    } cases[] = {
        {"a small file", [](const fs::path& f) { write_bytes(f, "A0001\r\n"); }, ReadStatus::ok, "A0001\r\n"},
        {"an empty file", [](const fs::path& f) { write_bytes(f, ""); }, ReadStatus::ok, ""},
        {"a file of exactly the limit", [](const fs::path& f) { write_bytes(f, std::string(kLimit, 'x')); },
         ReadStatus::ok, std::string(kLimit, 'x')},
        {"a file one byte over the limit",
         [](const fs::path& f) { write_bytes(f, std::string(kLimit + 1, 'x')); }, ReadStatus::failed, ""},
        {"a huge sparse file", [](const fs::path& f) { make_sparse_file(f, std::uintmax_t{2} << 30); },
         ReadStatus::failed, ""},
        {"a link to a small file",
         [](const fs::path& f) {
             write_bytes(f.parent_path() / "real", "abc");
             fs::create_symlink("real", f);
         },
         ReadStatus::ok, "abc"},
        {"nothing there", [](const fs::path&) {}, ReadStatus::missing, ""},
        {"a dangling link", [](const fs::path& f) { fs::create_symlink("gone", f); }, ReadStatus::missing,
         ""},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, ReadStatus::failed, ""},
        {"a FIFO", [](const fs::path& f) { make_fifo(f); }, ReadStatus::failed, ""},
        {"a link to /dev/zero", [](const fs::path& f) { make_device_link(f); }, ReadStatus::failed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "file";
        c.prepare(file);
        FifoRelease guard({file});
        const FileBytes read = read_file_bytes(file, kLimit);
        EXPECT_FALSE(guard.blocked()) << "the read waited in the open of a FIFO";
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(readable_file(file, kLimit), c.status == ReadStatus::ok);
    }
}

TEST(CopyFileAtomically, ReplacesTheTargetOrLeavesItWhole) {
    constexpr std::size_t kLimit = 1024;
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
        {"a FIFO as source",
         [](const TempDir& d) {
             make_fifo(d / "fifo.jpg");
             write_bytes(d / "target.jpg", "old");
         },
         "fifo.jpg", false, "old"},
        {"a source over the limit",
         [](const TempDir& d) {
             write_bytes(d / "big.jpg", std::string(kLimit + 1, 'b'));
             write_bytes(d / "target.jpg", "old");
         },
         "big.jpg", false, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.prepare(dir);
        FifoRelease guard({dir / c.source});
        EXPECT_EQ(copy_file_atomically(dir / c.source, dir / "target.jpg", kLimit), c.copied);
        EXPECT_FALSE(guard.blocked()) << "the copy waited in the open of a FIFO";
        EXPECT_EQ(read_bytes(dir / "target.jpg"), c.target_after);
    }
}

TEST(CopyFileAtomically, CopyCutShortByAFullDiskLeavesTheEarlierFile) {
    TempDir dir;
    write_bytes(dir / "target.jpg", "the earlier picture");
    write_bytes(dir / "src.jpg", std::string(64 * 1024, 'n'));
    {
        DiskRoom room(1000);
        EXPECT_FALSE(copy_file_atomically(dir / "src.jpg", dir / "target.jpg", kPictureLimit));
    }
    EXPECT_EQ(read_bytes(dir / "target.jpg"), "the earlier picture");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2) << "a temporary file was left behind";
}

}  // namespace
}  // namespace tirabel::store
