#include "draw/results_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>
#include <utility>

#include "text/codec.h"

namespace tirabel::draw {

namespace fs = std::filesystem;

namespace {

const std::string& winner_separator() {
    static const std::string separator = "  ------  ";
    return separator;
}

const std::string& forfeit_line() {
    static const std::string line = std::string(24, ' ') + text::gbk("(上一个中奖人放弃)") + "\r\n";
    return line;
}

std::string local_timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::size_t n = std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return std::string(buffer, n);
}

// Writes all of `bytes`, riding over short writes and interrupted calls.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closing can report a delayed write error, so its result counts.
    bool close() {
        if (fd_ < 0) return true;
        int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

// After a rename the new name lives only in the folder's in-memory entry until the folder
// itself is flushed; a power cut could otherwise bring back the old file.
void sync_folder(const fs::path& folder) {
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
}

std::int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Appends closer together than this are flushed to the disk together.
constexpr std::int64_t kSyncIntervalMs = 50;

}  // namespace

ResultsLog::ResultsLog(fs::path file, std::function<std::string()> timestamp)
    : file_(std::move(file)), timestamp_(timestamp ? std::move(timestamp) : local_timestamp) {}

void ResultsLog::append_winner(std::string_view entry, std::string_view level) {
    text_.reserve(text_.size() + entry.size() + winner_separator().size() + level.size() + 2);
    text_.append(entry);
    text_.append(winner_separator());
    text_.append(level);
    text_.append("\r\n");
}

void ResultsLog::append_forfeit() { text_.append(forfeit_line()); }

void ResultsLog::write_results_file() {
    if (in_sync_ && written_ == text_.size()) return;
    if (!backup_checked_) {
        // One attempt per run. When the copy fails the file is replaced all the same: the
        // results of this run must reach the disk, and refusing to write would lose them.
        backup_previous_run();
        backup_checked_ = true;
    }
    if (in_sync_ && append_pending()) return;
    if (!write_whole()) in_sync_ = false;
}

void ResultsLog::backup_previous_run() {
    std::error_code ec;
    if (!fs::is_regular_file(file_, ec) || fs::file_size(file_, ec) == 0 || ec) return;

    const fs::path folder = file_.parent_path() / kResultsBackupFolder;
    fs::create_directories(folder, ec);
    if (ec) return;

    const std::string stem = file_.stem().string() + "-" + timestamp_();
    const std::string extension = file_.extension().string();
    // copy_file without overwrite refuses an existing name, so an earlier copy made within
    // the same second (or by a clock set back) is never replaced; the next suffix is tried.
    for (int suffix = 0; suffix < 1000; ++suffix) {
        std::string name = stem;
        if (suffix > 0) name += "-" + std::to_string(suffix);
        const fs::path target = folder / (name + extension);
        if (fs::exists(target, ec) || ec) {
            if (ec) return;
            continue;
        }
        if (fs::copy_file(file_, target, fs::copy_options::none, ec)) return;
        if (ec != std::errc::file_exists) return;
    }
}

bool ResultsLog::write_whole() {
    const fs::path folder = file_.parent_path();
    struct stat old_stat {};
    const bool had_file = ::stat(file_.c_str(), &old_stat) == 0 && S_ISREG(old_stat.st_mode);

    // A fresh name in the same folder, created exclusively so nothing else is ever clobbered.
    static unsigned counter = 0;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder / ("." + file_.filename().string() + "." + std::to_string(::getpid()) + "." +
                         std::to_string(++counter) + ".tmp");
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    FileDescriptor out(fd);
    bool ok = true;
    // Keep the permissions someone gave the old file.
    if (had_file) ::fchmod(out.get(), old_stat.st_mode & 07777);
    ok = write_all(out.get(), text_) && ::fsync(out.get()) == 0;
    ok = out.close() && ok;
    if (ok) ok = ::rename(temp.c_str(), file_.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    sync_folder(folder);
    last_sync_ms_ = steady_ms();
    unsynced_ = false;

    struct stat new_stat {};
    if (::stat(file_.c_str(), &new_stat) != 0) return false;
    in_sync_ = true;
    written_ = text_.size();
    file_size_ = static_cast<std::uintmax_t>(new_stat.st_size);
    file_device_ = new_stat.st_dev;
    file_inode_ = new_stat.st_ino;
    return true;
}

void ResultsLog::sync() {
    if (!unsynced_) return;
    FileDescriptor out(::open(file_.c_str(), O_WRONLY | O_CLOEXEC));
    if (out.valid()) ::fdatasync(out.get());
    unsynced_ = false;
    last_sync_ms_ = steady_ms();
}

bool ResultsLog::append_pending() {
    // No O_CREAT: a file deleted behind our back must be rewritten whole, not started empty.
    FileDescriptor out(::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!out.valid()) return false;
    struct stat st {};
    if (::fstat(out.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Someone truncated, extended or replaced the file: what it holds is no longer known.
    if (static_cast<std::uintmax_t>(st.st_size) != file_size_ || st.st_dev != file_device_ ||
        st.st_ino != file_inode_) {
        return false;
    }
    const std::string_view pending = std::string_view(text_).substr(written_);
    // Once written, the lines survive a crash of the program; only a power cut needs the
    // flush, and a burst of winners shares one (sync() at the end of the batch).
    bool ok = write_all(out.get(), pending);
    const std::int64_t now = steady_ms();
    if (ok && now - last_sync_ms_ >= kSyncIntervalMs) {
        ok = ::fdatasync(out.get()) == 0;
        last_sync_ms_ = now;
        unsynced_ = false;
    } else if (ok) {
        unsynced_ = true;
    }
    ok = out.close() && ok;
    if (!ok) return false;  // a partial append is repaired by the whole write that follows
    written_ = text_.size();
    file_size_ += pending.size();
    return true;
}

}  // namespace tirabel::draw
