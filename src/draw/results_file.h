#pragma once
// What the results log asks of the system for its file: the one file of results_log_posix.cpp
// and results_log_windows.cpp that the build picks gives it.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace tirabel::draw::results_file {

// Which file a name stands for, and how long it is: a file replaced or changed behind our back
// shows as another identity.
struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uintmax_t size = 0;
};

// Why a write did not go through, as far as the system tells: the operator is told the cause,
// and a file held by another program is worth waiting for.
enum class Fault {
    none,
    held,       // another program has the file open and lets no one write it (Windows)
    read_only,  // the file or its folder is read-only, or we may not write there
    disk_full,  // no room on the disk (or over a size limit)
    other,      // anything else: a folder gone, a name taken by a folder, an I/O error
};

// Writes `bytes` to a new file made exclusively in the same folder, flushes it to the disk and
// moves it over `file` (the move made durable too). A read-only file is left alone; the
// permissions (and on Windows the hidden and system attributes) of the old file are kept. On
// failure nothing is left behind and the cause is returned; Fault::none when it went through.
Fault replace(const std::filesystem::path& file, std::string_view bytes);

// The identity of the regular file `file`; false when there is none.
bool identify(const std::filesystem::path& file, Identity& identity);

// Flushes what was appended to `file` to the disk; a failure is silent.
void flush(const std::filesystem::path& file);

// The file opened for appending: an existing file only (one deleted behind our back must be
// rewritten whole, not started empty), opened without waiting (a FIFO or device put in its place
// must not hold the draw up).
class Appender {
public:
    explicit Appender(const std::filesystem::path& file);
    ~Appender();
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    // The identity of what was opened; false when nothing was, or it is no regular file.
    bool identify(Identity& identity) const;
    // Why the open or the last write failed.
    Fault fault() const { return fault_; }
    // Writes as much of `bytes` as the file takes; returns how many went in.
    std::size_t write_some(std::string_view bytes);
    bool flush();
    bool truncate(std::uintmax_t size);
    // Closing can report a delayed write error, so its result counts.
    bool close();

private:
    std::intptr_t handle_ = -1;
    Fault fault_ = Fault::none;
};

// Local time for the backup names.
std::tm local_time(std::time_t when);

}  // namespace tirabel::draw::results_file
