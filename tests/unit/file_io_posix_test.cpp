/*
 * Checks, on POSIX systems, how read_file_bytes, readable_file, copy_file_atomically,
 * write_file_atomically and remove_leftover_temporaries deal with what can stand in a file's
 * place: FIFOs, device links, sparse files, symlinks, folders, a disk that fills up and folders
 * the process may not write. Most tests are tables of cases, each run in a fresh TempDir that a
 * captureless function first prepares. One store call is made per case, then the test checks both
 * its result and the folder's listing, so a stray temporary shows up as an extra name. FifoRelease
 * surrounds each call that could open a FIFO, and its blocked() tells whether that call waited.
 * DiskRoom narrows the free room for the scope that holds it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "disk_room.h"
#include "hostile_files.h"
#include "store/config_file.h"
#include "store/file_io.h"
#include "support/temp_dir.h"
#include "unprivileged.h"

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
    // Sixteen bytes lets one case sit exactly on the limit (16 bytes, ok) and the next one byte
    // over it (17 bytes, failed).
    constexpr std::size_t kLimit = 16;
    const struct {
        const char* what;
        // A plain function pointer takes only lambdas without captures; kLimit can still be used
        // inside them because it is a constexpr local that is only read.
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
             // The relative link target "real" is resolved against the link's own folder, so the
             // link names this sibling file.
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
    // Each case gets its own TempDir, so nothing one case makes can change the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "file";
        c.prepare(file);
        // The guard is made after prepare, over the path about to be read, so it only covers the
        // read below.
        FifoRelease guard({file});
        const FileBytes read = read_file_bytes(file, kLimit);
        EXPECT_FALSE(guard.blocked()) << "the read waited in the open of a FIFO";
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.bytes, c.bytes);
        // readable_file must agree with read_file_bytes: true for ok, false for both missing and
        // failed.
        EXPECT_EQ(readable_file(file, kLimit), c.status == ReadStatus::ok);
    }
}

// Copying a file onto itself, directly or through a link to it, counts as success and keeps the
// bytes the target had.
TEST(CopyFileAtomically, ReplacesTheTargetOrLeavesItWhole) {
    constexpr std::size_t kLimit = 1024;
    const struct {
        const char* what;
        void (*prepare)(const TempDir& dir);
        // Source is a name inside the TempDir; the target is target.jpg in every case.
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
             // A relative link in the same folder, so link.jpg and target.jpg reach the same file.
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
        // Only the source can be a FIFO here, so only its path is guarded.
        FifoRelease guard({dir / c.source});
        EXPECT_EQ(copy_file_atomically(dir / c.source, dir / "target.jpg", kLimit), c.copied);
        EXPECT_FALSE(guard.blocked()) << "the copy waited in the open of a FIFO";
        // In the failing cases the target must still hold "old": a refused copy never touches it.
        EXPECT_EQ(read_bytes(dir / "target.jpg"), c.target_after);
    }
}

// A 65536-byte source against 1000 bytes of room: the copy has to fail part way, and the target
// must keep its earlier bytes.
TEST(CopyFileAtomically, CopyCutShortByAFullDiskLeavesTheEarlierFile) {
    TempDir dir;
    write_bytes(dir / "target.jpg", "the earlier picture");
    write_bytes(dir / "src.jpg", std::string(64 * 1024, 'n'));
    {
        // The DiskRoom lives only in this block, so the reads and the listing below run after it
        // is gone.
        DiskRoom room(1000);
        EXPECT_FALSE(copy_file_atomically(dir / "src.jpg", dir / "target.jpg", kPictureLimit));
    }
    EXPECT_EQ(read_bytes(dir / "target.jpg"), "the earlier picture");
    // The folder should hold exactly target.jpg and src.jpg; a third entry would be a temporary
    // the failed copy left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2) << "a temporary file was left behind";
}

// An event folder that cannot be written to, holding files that can (a share prepared by IT):
// no temporary file can be made there, so every setting, picture and music change is written
// into its file in place rather than lost.
TEST(WriteFileAtomically, InAFolderThatCannotBeWrittenToWritesInPlace) {
    // The case relies on permission bits being enforced, and on POSIX the root user is not held
    // back by them.
    TIRABEL_RUN_UNPRIVILEGED();
    const struct {
        const char* what;
        const char* file;
        std::string old_bytes;
        // Returns whether the write reported success; the configuration case returns true itself
        // because it gets no result from ConfigFile::write.
        bool (*write)(const TempDir& dir, const fs::path& file);
        std::string after;
    } cases[] = {
        {"a configuration key", "peizhi.a", "[zbt]\r\nzbt=old\r\n",
         [](const TempDir&, const fs::path& f) {
             ConfigFile(f).write("zbt", "zbt", "new title");
             return true;
         },
         "[zbt]\r\nzbt=new title\r\n"},
        {"the title file, shorter", "cjini.txt", "a long old title",
         [](const TempDir&, const fs::path& f) { return write_file_atomically(f, "new"); }, "new"},
        {"the background picture, longer", "底图.jpg", "old",
         [](const TempDir& d, const fs::path& f) {
             return copy_file_atomically(d / "chosen" / "photo.jpg", f, kPictureLimit);
         },
         "a new photo"},
        {"the music in its own folder", "wav/bjyy.mp3", "old",
         [](const TempDir& d, const fs::path& f) {
             return copy_file_atomically(d / "chosen" / "song.mp3", f, kPictureLimit);
         },
         "a new song"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path folder = dir / "event";
        const fs::path file = folder / c.file;
        // For "wav/bjyy.mp3" this makes both event and event/wav, so the file can sit one folder
        // down.
        fs::create_directories(file.parent_path());
        fs::create_directories(dir / "chosen");
        write_bytes(dir / "chosen" / "photo.jpg", "a new photo");
        write_bytes(dir / "chosen" / "song.mp3", "a new song");
        write_bytes(file, c.old_bytes);
        // Read and search without write: the files in the folder can still be opened, but no entry
        // can be added or renamed, so no temporary can be made beside the file.
        const auto read_only = fs::perms::owner_read | fs::perms::owner_exec;
        fs::permissions(folder, read_only);
        // When the file sits directly in event this repeats the call above; for the music it also
        // locks event/wav.
        fs::permissions(file.parent_path(), read_only);
        const bool written = c.write(dir, file);
        // Write permission comes back right after the call, before any check reads the folder.
        fs::permissions(file.parent_path(), fs::perms::owner_all);
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_TRUE(written);
        EXPECT_EQ(read_bytes(file), c.after);
        // The folder holding the file must list only that file: the in-place write leaves nothing
        // else.
        EXPECT_EQ(testing::names_in(file.parent_path()), std::vector<std::string>{file.filename().string()});
    }

    // Without a file to write into, or when the disk is full half way, nothing changes.
    TempDir dir;
    write_bytes(dir / "kept.jpg", "the earlier picture");
    // The whole TempDir becomes read-only, and new.jpg does not exist, so there is no file to
    // write into in place.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(write_file_atomically(dir / "new.jpg", "bytes"));
    {
        // Eight bytes of room against a 30-byte text: the in-place write runs out part way and
        // must report false.
        DiskRoom room(8);
        EXPECT_FALSE(write_file_atomically(dir / "kept.jpg", "a picture longer than the room"));
    }
    fs::permissions(dir.path(), fs::perms::owner_all);
    // Both failures must leave kept.jpg with its earlier bytes and no other name in the folder.
    EXPECT_EQ(read_bytes(dir / "kept.jpg"), "the earlier picture");
    EXPECT_EQ(testing::names_in(dir.path()), std::vector<std::string>{"kept.jpg"});
}

// A read-only file is the operator's word: it is left as it is, as the results file is. A
// link is written through: the file it points to gets the bytes, and the link stays a link.
TEST(WriteFileAtomically, HonoursReadOnlyFilesAndWritesThroughLinks) {
    const struct {
        const char* what;
        bool read_only;
        bool link;
        bool written;
    } cases[] = {
        {"a read-only file", true, false, false},
        {"a link to a file", false, true, true},
        {"a link to a read-only file", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directory(dir / "elsewhere");
        const fs::path real = dir / "elsewhere" / "cjini.txt";
        // With a link, the name written to is the link in the TempDir and the real file sits in
        // elsewhere.
        const fs::path name = c.link ? dir / "cjini.txt" : real;
        write_bytes(real, "old");
        // An absolute link target, since real is a full path, unlike the relative links in the
        // tests above.
        if (c.link) fs::create_symlink(real, name);
        // No write bit is left for anyone, so the file counts as read-only.
        if (c.read_only) fs::permissions(real, fs::perms::owner_read | fs::perms::group_read);
        // The mode is taken after any chmod, so the check below requires every write, successful
        // or not, to leave the mode as it found it.
        const fs::perms mode = fs::status(real).permissions();

        EXPECT_EQ(write_file_atomically(name, "new"), c.written);
        EXPECT_EQ(read_bytes(real), c.written ? "new" : "old");
        EXPECT_EQ(fs::status(real).permissions(), mode);
        // The link must still be a link: writing through it must not put a regular file in its
        // place.
        EXPECT_EQ(fs::is_symlink(name), c.link);
        // Only the real file may be in elsewhere, so no temporary is left beside it.
        EXPECT_EQ(testing::names_in(dir / "elsewhere"), std::vector<std::string>{"cjini.txt"});
    }
}

// What a write killed half way leaves behind is removed at the next start; nothing else is.
TEST(RemoveLeftoverTemporaries, RemovesOnlyOurOwnOfProgramsThatAreGone) {
    TempDir dir;
    // A process that has ended: its number is free (for a while).
    const pid_t gone = [] {
        // The child exits at once, and waitpid reaps it so its number no longer belongs to a
        // running process.
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }();
    const std::string dead = std::to_string(gone);
    // The test's parent process is running, so its number stands for a program that may still be
    // writing.
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> leftovers = {".peizhi.a.tmp-" + dead + "-123-0",
                                                ".底图.jpg.tmp-" + dead + "-77-12"};
    // Kept, in order: a process still alive, a plain file, a name without the leading dot, one
    // with no number, and one with a number but not the two after it.
    const std::vector<std::string> kept = {
        ".peizhi.a.tmp-" + alive + "-123-0",  // its program may still be writing
        "peizhi.a",
        "peizhi.a.tmp-" + dead + "-1-1",  // not hidden: not one of ours
        ".notes.tmp-old",
        ".x.tmp-" + dead,
    };
    for (const auto& n : leftovers) write_bytes(dir / n, "half");
    for (const auto& n : kept) write_bytes(dir / n, "keep");
    // A folder with a leftover's name stays: only files are removed.
    fs::create_directory(dir / (".folder.tmp-" + dead + "-1-1"));

    remove_leftover_temporaries(dir.path());
    std::vector<std::string> expected = kept;
    expected.push_back(".folder.tmp-" + dead + "-1-1");
    // Sorted because the comparison is of whole vectors, element by element.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing::names_in(dir.path()), expected);
}

}  // namespace
}  // namespace tirabel::store
