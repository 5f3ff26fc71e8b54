#pragma once
// What file_io.cpp needs of the system beside file_io.h: the one file of file_io_posix.cpp and
// file_io_windows.cpp that the build picks gives it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "store/file_io.h"

namespace tirabel::store {

std::uint64_t current_process();
// True only when no process `id` runs any more: one we may not look at still counts as running.
bool process_ended(std::uint64_t id);

// The whole of an opened file that was `size` bytes when it was looked at, as read_file_bytes
// gives it: `read` puts up to `room` bytes `into` the buffer and says how many (0 at the end, -1
// on an error).
FileBytes read_opened_file(std::size_t size, std::size_t limit,
                           void (*before_filling)(const void* buffer, std::size_t size),
                           const std::function<long long(char* into, std::size_t room)>& read);

// "." + the target's name + kTemporaryMark + this process's number + "-": the start of the name
// of every temporary file that write_file_atomically makes for `target`.
std::string temporary_name_prefix(const std::filesystem::path& target);

}  // namespace tirabel::store
