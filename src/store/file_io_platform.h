#pragma once
// What file_io.cpp needs of the system beside file_io.h: the one file of file_io_posix.cpp and
// file_io_windows.cpp that the build picks gives it.
#include <cstdint>
#include <filesystem>
#include <string>

namespace tirabel::store {

std::uint64_t current_process();
// True only when no process `id` runs any more: one we may not look at still counts as running.
bool process_ended(std::uint64_t id);

// "." + the target's name + kTemporaryMark + this process's number + "-": the start of the name
// of every temporary file that write_file_atomically makes for `target`.
std::string temporary_name_prefix(const std::filesystem::path& target);

}  // namespace tirabel::store
