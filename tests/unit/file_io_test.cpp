// Reading and writing whole files as every system does it; file_io_posix_test.cpp adds what only
// POSIX systems can put in a file's place (FIFOs, devices, links, a full disk, other users).
#include "store/file_io.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "store/file_io_platform.h"
#include "support/temp_dir.h"
#include "unprivileged.h"

namespace tirabel::store {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::names_in;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// What each kind of name gives a reader with a limit of 16 bytes.
TEST(ReadFileBytes, TakesRegularFilesWithinTheLimitUnderAnyName) {
    // The same 16-byte limit as the POSIX tests, so exactly 16 bytes is accepted and 17 refused.
    constexpr std::size_t kLimit = 16;
    const struct {
        const char* what;
        const char* name;
        void (*prepare)(const fs::path& file);
        ReadStatus status;
        std::string bytes;
    } cases[] = {
        {"a small file", "file", [](const fs::path& f) { write_bytes(f, "A0001\r\n"); }, ReadStatus::ok, "A0001\r\n"},
        {"a Chinese name", "抽奖号码库.txt", [](const fs::path& f) { write_bytes(f, "张"); }, ReadStatus::ok, "张"},
        {"an empty file", "file", [](const fs::path& f) { write_bytes(f, ""); }, ReadStatus::ok, ""},
        {"a file of exactly the limit", "file", [](const fs::path& f) { write_bytes(f, std::string(kLimit, 'x')); },
         ReadStatus::ok, std::string(kLimit, 'x')},
        {"a file one byte over the limit", "file",
         [](const fs::path& f) { write_bytes(f, std::string(kLimit + 1, 'x')); }, ReadStatus::failed, ""},
        {"nothing there", "file", [](const fs::path&) {}, ReadStatus::missing, ""},
        {"no folder there", "missing/file", [](const fs::path&) {}, ReadStatus::missing, ""},
        {"a folder", "file", [](const fs::path& f) { fs::create_directory(f); }, ReadStatus::failed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // A name may hold a folder part: "missing/file" has no folder, and that must still read as
        // missing rather than failed.
        const fs::path file = dir / c.name;
        c.prepare(file);
        const FileBytes read = read_file_bytes(file, kLimit);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.bytes, c.bytes);
        // Only ok makes readable_file true; missing and failed both give false.
        EXPECT_EQ(readable_file(file, kLimit), c.status == ReadStatus::ok);
    }
}

// Writing twice to one name must replace the contents, with no temporary left beside it.
TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNothingElse) {
    TempDir dir;
    const fs::path file = dir / "抽奖结果.txt";
    EXPECT_TRUE(write_file_atomically(file, "one\r\n"));
    // Built with an explicit length of 6 so the NUL byte stays in the string; from a bare C string
    // it would stop at "two".
    EXPECT_TRUE(write_file_atomically(file, std::string("two\0\r\n", 6)));
    EXPECT_EQ(read_bytes(file), std::string("two\0\r\n", 6));
    EXPECT_THAT(names_in(dir.path()), ElementsAre("抽奖结果.txt"));
    // With no folder there the write fails, and nothing new appears in the TempDir.
    EXPECT_FALSE(write_file_atomically(dir / "missing" / "file", "x")) << "no folder, no file";
    EXPECT_THAT(names_in(dir.path()), ElementsAre("抽奖结果.txt"));
}

TEST(WriteFileAtomically, LeavesAReadOnlyFileAlone) {
    TIRABEL_RUN_UNPRIVILEGED();
    TempDir dir;
    const fs::path file = dir / "peizhi.a";
    write_bytes(file, "old");
    // Owner read only, so the write is refused and the file keeps "old".
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_FALSE(write_file_atomically(file, "new"));
    EXPECT_EQ(read_bytes(file), "old");
    EXPECT_THAT(names_in(dir.path()), ElementsAre("peizhi.a"));
    // With write permission given back, the same call succeeds, which shows the refusal came from
    // the mode alone.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(write_file_atomically(file, "new"));
    EXPECT_EQ(read_bytes(file), "new");
}

TEST(RemoveLeftoverTemporaries, RemovesThoseOfProgramsThatAreGoneOnly) {
    TempDir dir;
    // No system hands out a process number this high (Linux stops at 2^22, Windows far below).
    const std::string gone = std::string(".peizhi.a") + kTemporaryMark + "2147483640-5-0";
    // This process's own prefix with "5-0" added: the writer is alive, so the name must survive.
    const std::string ours = temporary_name_prefix(dir / "peizhi.a") + "5-0";
    // No leading dot, so it is not one of ours even though its number is gone.
    const std::string not_ours = "peizhi.a.tmp-2147483640-5-0";
    for (const std::string& name : {gone, ours, not_ours}) write_bytes(dir / name, "x");
    remove_leftover_temporaries(dir.path());
    // Only gone is removed; the two others stay, listed in this order.
    EXPECT_THAT(names_in(dir.path()), ElementsAre(ours, not_ours));
}

}  // namespace
}  // namespace tirabel::store
