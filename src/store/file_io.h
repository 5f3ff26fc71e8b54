#pragma once
// Whole-file reading and safe whole-file writing for the program's data files.
#include <filesystem>
#include <string>
#include <string_view>

namespace tirabel::store {

enum class ReadStatus { ok, missing, failed };

struct FileBytes {
    ReadStatus status = ReadStatus::failed;
    std::string bytes;  // the whole file when status is ok
};

// Reads a regular file whole. A path that does not exist gives `missing`; a directory, a file
// without read permission or a read error gives `failed`.
FileBytes read_file_bytes(const std::filesystem::path& path);

// Writes `bytes` to a new file in the same folder and renames it over `path`, so readers see
// either the old or the new content, never a truncated file. An existing file's permission
// bits are kept. Returns false (and leaves no temporary file behind) when anything fails.
bool write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Copies the regular file `source` onto `target` through write_file_atomically, so a copy that
// fails half way leaves the earlier target whole. A source that is the target itself is left
// as it is (true). False when the source cannot be read or the target cannot be written.
bool copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace tirabel::store
