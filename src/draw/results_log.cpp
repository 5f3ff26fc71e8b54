#include "draw/results_log.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>
#include <thread>
#include <utility>

#include "draw/results_file.h"
#include "text/codec.h"
#include "text/long_path.h"
#include "text/utf8_path.h"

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
    const std::tm local = results_file::local_time(std::time(nullptr));
    char buffer[32];
    std::size_t n = std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return std::string(buffer, n);
}

std::int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Appends closer together than this are flushed to the disk together.
constexpr std::int64_t kSyncIntervalMs = 50;

// A scanner or a sync client lets go of a file within a few tens of milliseconds: waited for
// while the draw goes on, about a quarter of a second in all.
constexpr int kHeldRetryMs[] = {20, 40, 80, 120};

std::size_t line_count(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

std::string results_page_text(std::string_view file_bytes) {
    return text::to_utf8(file_bytes.substr(0, file_bytes.find('\0')));  // the text ends at a zero byte
}

const char* not_written_message(WriteFault fault) {
    switch (fault) {
        case WriteFault::held:
            return kResultsHeldMessage;
        case WriteFault::read_only:
            return kResultsReadOnlyMessage;
        case WriteFault::disk_full:
            return kResultsDiskFullMessage;
        default:
            return kResultsNotWrittenMessage;
    }
}

ResultsLog::ResultsLog(fs::path file, std::function<std::string()> timestamp,
                       std::function<void(int ms)> pause)
    : file_(std::move(file)),
      timestamp_(timestamp ? std::move(timestamp) : local_timestamp),
      pause_(pause ? std::move(pause) : sleep_ms) {}

std::size_t ResultsLog::append_winner(std::string_view entry, std::string_view level) {
    text_.reserve(text_.size() + entry.size() + winner_separator().size() + level.size() + 2);
    text_.append(entry);
    text_.append(winner_separator());
    text_.append(level);
    text_.append("\r\n");
    winner_ends_.push_back(text_.size());
    lines_ += line_count(entry) + line_count(level) + 1;  // a line end in the texts is one more line
    return winner_ends_.size() - 1;
}

std::size_t ResultsLog::note_forfeit(std::size_t winner) {
    if (winner >= winner_ends_.size()) {
        const std::size_t at = text_.size();
        append_forfeit();
        return at;
    }
    const std::string& note = forfeit_line();
    const std::size_t at = winner_ends_[winner];
    text_.insert(at, note);
    for (std::size_t k = winner + 1; k < winner_ends_.size(); ++k) winner_ends_[k] += note.size();
    ++lines_;
    // The file has lines after this one already: it no longer holds a beginning of the text
    // and is written whole. Those lines were on the disk; only the note never was.
    if (at < written_) in_sync_ = false;
    return at;
}

void ResultsLog::append_forfeit() {
    text_.append(forfeit_line());
    ++lines_;
}

void ResultsLog::write_results_file() {
    if (file_complete()) return;
    if (!backup_checked_) {
        // One attempt per run. When the copy fails the file is replaced all the same: the
        // results of this run must reach the disk, and refusing to write would lose them.
        backup_previous_run();
        backup_checked_ = true;
    }
    // Held already at the last write: the program that holds it keeps it for a while, and the
    // draw is not held up for it again.
    const bool held_before = fault_ == WriteFault::held;
    write_once();
    for (const int ms : kHeldRetryMs) {
        if (file_complete() || fault_ != WriteFault::held || held_before) break;
        pause_(ms);
        write_once();
    }
    if (file_complete()) {
        failure_told_ = false;
        fault_ = WriteFault::none;
    }
}

void ResultsLog::write_once() {
    // An append that fails in place (a full disk) leaves the file as we knew it: the next
    // write appends everything pending. Rewriting it whole would need more room, not less.
    const bool in_place = in_sync_ && append_pending() != Append::stale;
    if (!in_place) in_sync_ = write_whole();
}

std::size_t ResultsLog::lines_behind() const {
    // Counted from what we last wrote, even when the file has changed since: those lines were
    // on the disk, and the operator is asked about the ones that never were.
    return file_complete() ? 0 : lines_ - written_lines_;
}

bool ResultsLog::take_failure_notice() {
    if (file_complete() || failure_told_) return false;
    failure_told_ = true;
    return true;
}

void ResultsLog::backup_previous_run() {
    std::error_code ec;
    const fs::path file = text::long_path(file_);
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) == 0 || ec) return;

    const fs::path folder = text::long_path(file_.parent_path() / text::utf8_path(kResultsBackupFolder));
    fs::create_directories(folder, ec);
    if (ec) return;

    const std::string stem = text::utf8_string(file_.stem()) + "-" + timestamp_();
    const std::string extension = text::utf8_string(file_.extension());
    // copy_file without overwrite refuses an existing name, so an earlier copy made within
    // the same second (or by a clock set back) is never replaced; the next suffix is tried.
    for (int suffix = 0; suffix < 1000; ++suffix) {
        std::string name = stem;
        if (suffix > 0) name += "-" + std::to_string(suffix);
        const fs::path target = folder / text::utf8_path(name + extension);
        if (fs::exists(target, ec) || ec) {
            if (ec) return;
            continue;
        }
        if (fs::copy_file(file, target, fs::copy_options::none, ec)) return;
        if (ec != std::errc::file_exists) {
            // A copy cut short (a full disk) would pass for the previous run's results.
            fs::remove(target, ec);
            return;
        }
    }
}

bool ResultsLog::write_whole() {
    fault_ = results_file::replace(file_, text_);
    if (fault_ != WriteFault::none) return false;
    last_sync_ms_ = steady_ms();
    unsynced_ = false;

    results_file::Identity identity;
    if (!results_file::identify(file_, identity)) {
        fault_ = WriteFault::other;
        return false;
    }
    written_ = text_.size();
    written_lines_ = lines_;
    file_size_ = identity.size;
    file_device_ = identity.device;
    file_inode_ = identity.inode;
    return true;
}

void ResultsLog::sync() {
    if (!unsynced_) return;
    results_file::flush(file_);
    unsynced_ = false;
    last_sync_ms_ = steady_ms();
}

ResultsLog::Append ResultsLog::append_pending() {
    results_file::Appender out(file_);
    results_file::Identity identity;
    if (!out.identify(identity)) return Append::stale;
    // Someone truncated, extended or replaced the file: what it holds is no longer known.
    if (identity.size != file_size_ || identity.device != file_device_ || identity.inode != file_inode_)
        return Append::stale;
    const std::string_view pending = std::string_view(text_).substr(written_);
    // Once written, the lines survive a crash of the program; only a power cut needs the
    // flush, and a burst of winners shares one (sync() at the end of the batch).
    std::size_t taken = out.write_some(pending);
    bool ok = taken == pending.size();
    const std::int64_t now = steady_ms();
    if (ok && now - last_sync_ms_ >= kSyncIntervalMs) {
        ok = out.flush();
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
        if (!out.truncate(file_size_ + kept)) return Append::stale;
        if (!out.close()) return Append::stale;
        written_ += kept;
        written_lines_ += line_count(pending.substr(0, kept));
        file_size_ += kept;
        fault_ = out.fault() == WriteFault::none ? WriteFault::other : out.fault();
        return Append::failed;
    }
    if (!out.close()) return Append::stale;  // a delayed write error: the content is unknown
    written_ = text_.size();
    written_lines_ = lines_;
    file_size_ += pending.size();
    return Append::done;
}

}  // namespace tirabel::draw
