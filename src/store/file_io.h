#pragma once
// Whole-file reading and safe whole-file writing for the program's data files.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tirabel::store {

enum class ReadStatus { ok, missing, failed };

// The most the program reads of each kind of file. No real event comes near them; what goes
// beyond is treated as unreadable, so a stray huge file can neither stall the show nor take the
// machine's memory.
inline constexpr std::size_t kMiB = std::size_t{1} << 20;
inline constexpr std::size_t kPictureLimit = 64 * kMiB;  // pictures and movies
// Music is read while it plays, a little at a time, never whole: an hour's mix is a few hundred
// megabytes.
inline constexpr std::size_t kMusicLimit = 1024 * kMiB;
inline constexpr std::size_t kListLimit = 256 * kMiB;    // participant list, results file
inline constexpr std::size_t kSettingsLimit = 1 * kMiB;  // configuration, title file, movie pages

// True when `path` names a regular file of at most `limit` bytes that can be read (as
// read_file_bytes would take it).
bool readable_file(const std::filesystem::path& path, std::size_t limit);

struct FileBytes {
    ReadStatus status = ReadStatus::failed;
    std::string bytes;  // the whole file when status is ok
};

// Reads a regular file of at most `limit` bytes whole, links followed. It never blocks and never
// opens anything else: a path that does not exist gives `missing`; a FIFO, a device, a folder, a
// file over the limit or without read permission, a read error, or a file that grows past the
// limit while it is read gives `failed`. `before_filling`, when given, sees the buffer once
// before the first byte is put in it (to advise the kernel on a large one).
FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t limit,
                          void (*before_filling)(const void* buffer, std::size_t size) = nullptr);

// Writes `bytes` to a new file in the same folder and renames it over `path`, so readers see
// either the old or the new content, never a truncated file. An existing file's permission
// bits are kept; a read-only file is left alone (false). A symbolic link is written through:
// the file it points to gets the bytes and the link stays. When no new file can be made in the
// folder (it cannot be written to) an existing writable file is rewritten in place instead,
// its old content put back if that fails. Returns false (and leaves no temporary file behind)
// when anything fails.
bool write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Marks the name of write_file_atomically's temporary files: "." + name + mark + pid + "-" ...
inline constexpr const char* kTemporaryMark = ".tmp-";

// Removes from `folder` the temporary files that writes of ours left behind when their program
// was killed half way: only names of our own pattern, only regular files, and only those of
// processes that are gone.
void remove_leftover_temporaries(const std::filesystem::path& folder);

// Gives the file the hidden attribute alone (read-only and archive cleared with it), where the
// system has one: Windows. Linux has no such attribute, and nothing happens there. A missing file
// stays missing; a failure is silent.
void set_hidden_attribute(const std::filesystem::path& path);

// A list of a million entries means two big buffers (the file's bytes and the entry offsets)
// that are filled once, right after they are allocated. Touched a 4 KiB page at a time that is
// thousands of page faults, which can be most of the load time in a fresh process; asking for
// transparent huge pages first makes it a few dozen. Only whole 2 MiB blocks inside the buffer
// are advised, so nothing beyond it changes; where the advice is not supported (or the system
// has none) it is ignored. Fits read_file_bytes's `before_filling`.
void advise_huge_pages(const void* data, std::size_t size);

// Copies the regular file `source` of at most `limit` bytes onto `target` through
// write_file_atomically, so a copy that fails half way leaves the earlier target whole. A
// source that is the target itself is left as it is (true). False, with the target untouched,
// when the source cannot be read (read_file_bytes) or the target cannot be written.
bool copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target,
                          std::size_t limit);

}  // namespace tirabel::store
