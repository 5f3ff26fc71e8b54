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

// Writes as much of `bytes` as the file takes, riding over short writes and interrupted
// calls; returns how many bytes went in (all of them unless something failed).
std::size_t write_some(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool write_all(int fd, std::string_view bytes) { return write_some(fd, bytes) == bytes.size(); }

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

std::string results_page_text(std::string_view file_bytes) {
    return text::to_utf8(file_bytes.substr(0, file_bytes.find('\0')));  // the text ends at a zero byte
}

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
    if (file_complete()) return;
    if (!backup_checked_) {
        // One attempt per run. When the copy fails the file is replaced all the same: the
        // results of this run must reach the disk, and refusing to write would lose them.
        backup_previous_run();
        backup_checked_ = true;
    }
    // An append that fails in place (a full disk) leaves the file as we knew it: the next
    // write appends everything pending. Rewriting it whole would need more room, not less.
    const bool in_place = in_sync_ && append_pending() != Append::stale;
    if (!in_place) in_sync_ = write_whole();
    if (file_complete()) failure_told_ = false;
}

bool ResultsLog::take_failure_notice() {
    if (file_complete() || failure_told_) return false;
    failure_told_ = true;
    return true;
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
        if (ec != std::errc::file_exists) {
            // A copy cut short (a full disk) would pass for the previous run's results.
            fs::remove(target, ec);
            return;
        }
    }
}

bool ResultsLog::write_whole() {
    const fs::path folder = file_.parent_path();
    struct stat old_stat {};
    const bool had_file = ::stat(file_.c_str(), &old_stat) == 0 && S_ISREG(old_stat.st_mode);
    // Someone made the file read-only: it is not ours to replace. The mode bits count even
    // for the super-user, who could write through them.
    if (had_file && ((old_stat.st_mode & 0222) == 0 || ::access(file_.c_str(), W_OK) != 0)) return false;

    // A fresh name in the same folder, created exclusively so nothing else is ever clobbered.
    static unsigned counter = 0;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // ".NAME.tmp-PID-N": the name the start-up clean-up removes once process PID has gone
        // (store::remove_leftover_temporaries), so a write killed half way leaves nothing for good.
        std::string name = ".";
        name += file_.filename().string();
        name += ".tmp-";
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(++counter);
        temp = folder / name;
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
    written_ = text_.size();
    file_size_ = static_cast<std::uintmax_t>(new_stat.st_size);
    file_device_ = new_stat.st_dev;
    file_inode_ = new_stat.st_ino;
    return true;
}

void ResultsLog::sync() {
    if (!unsynced_) return;
    FileDescriptor out(::open(file_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (out.valid()) ::fdatasync(out.get());
    unsynced_ = false;
    last_sync_ms_ = steady_ms();
}

ResultsLog::Append ResultsLog::append_pending() {
    // No O_CREAT: a file deleted behind our back must be rewritten whole, not started empty.
    // O_NONBLOCK changes nothing for a regular file, but a FIFO put in its place must not hold
    // the draw up in open(); fstat below sends anything but a regular file to a whole rewrite.
    FileDescriptor out(::open(file_.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC));
    if (!out.valid()) return Append::stale;
    struct stat st {};
    if (::fstat(out.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Append::stale;
    // Someone truncated, extended or replaced the file: what it holds is no longer known.
    if (static_cast<std::uintmax_t>(st.st_size) != file_size_ || st.st_dev != file_device_ ||
        st.st_ino != file_inode_) {
        return Append::stale;
    }
    const std::string_view pending = std::string_view(text_).substr(written_);
    // Once written, the lines survive a crash of the program; only a power cut needs the
    // flush, and a burst of winners shares one (sync() at the end of the batch).
    std::size_t taken = write_some(out.get(), pending);
    bool ok = taken == pending.size();
    const std::int64_t now = steady_ms();
    if (ok && now - last_sync_ms_ >= kSyncIntervalMs) {
        ok = ::fdatasync(out.get()) == 0;
        last_sync_ms_ = now;
        unsynced_ = false;
        if (!ok) taken = 0;  // what went in may not be on the disk
    } else if (ok) {
        unsynced_ = true;
    }
    if (!ok) {
        // A full disk takes part of a line and refuses the rest. Cut the file back to the
        // whole lines it took, at once: a half line must never be what a crash leaves. The
        // lines kept count as written; the rest waits for the next write.
        const std::size_t last_line_end = pending.substr(0, taken).rfind('\n');
        const std::size_t kept = last_line_end == std::string_view::npos ? 0 : last_line_end + 1;
        if (::ftruncate(out.get(), static_cast<off_t>(file_size_ + kept)) != 0) return Append::stale;
        if (!out.close()) return Append::stale;
        written_ += kept;
        file_size_ += kept;
        return Append::failed;
    }
    if (!out.close()) return Append::stale;  // a delayed write error: the content is unknown
    written_ = text_.size();
    file_size_ += pending.size();
    return Append::done;
}

}  // namespace tirabel::draw
