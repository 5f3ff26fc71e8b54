#pragma once
// The results of this run: results_text and the results file 抽奖结果.txt beside the program,
// which always equals it (GBK, CR LF lines, no byte-order mark).
//
// The first write of a run replaces the previous run's file; just before that, a non-empty
// file this run did not write is copied into 抽奖结果备份/ so an accidental restart never
// wipes the winners recorded so far. Writes go through a temporary file and a rename; once a
// write has succeeded and the file is still as we left it, the next line is appended instead,
// so the cost per winner does not grow with the number of winners.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/results_file.h"

namespace tirabel::draw {

inline constexpr const char* kResultsFileName = "抽奖结果.txt";
inline constexpr const char* kResultsBackupFolder = "抽奖结果备份";
// Told once when the file could not take every result, by the cause the system gave.
inline constexpr const char* kResultsHeldMessage =
    "抽奖结果文件被其他程序打开（如 Excel、WPS），请关闭后程序将自动写入！写入之前请记下屏幕上的中奖名单。";
inline constexpr const char* kResultsReadOnlyMessage =
    "抽奖结果未能全部写入文件（文件只读或没有写入权限）！请立即记下屏幕上的中奖名单。";
inline constexpr const char* kResultsDiskFullMessage =
    "抽奖结果未能全部写入文件（磁盘已满）！请立即记下屏幕上的中奖名单。";
inline constexpr const char* kResultsNotWrittenMessage =
    "抽奖结果未能全部写入文件！请立即记下屏幕上的中奖名单。";

// The results file's bytes as the results page shows them: the text up to the first zero byte,
// as UTF-8 (bytes that are not GBK show as replacement marks).
std::string results_page_text(std::string_view file_bytes);

// Why the file fell behind (results_file::Fault): none while it holds every result.
using WriteFault = results_file::Fault;

// The message for a file that fell behind for `fault` (UTF-8).
const char* not_written_message(WriteFault fault);

class ResultsLog {
public:
    // `timestamp` gives "YYYYMMDD-HHMMSS" for backup names (local time by default); `pause`
    // waits the given milliseconds (a sleep by default) while another program holds the file.
    explicit ResultsLog(std::filesystem::path file, std::function<std::string()> timestamp = {},
                        std::function<void(int ms)> pause = {});

    const std::string& text() const { return text_; }

    // entry + "  ------  " + level + CR LF (GBK bytes). Returns the winner's index among this
    // run's winners (0 for the first), by which a forfeit names the winner it takes back.
    std::size_t append_winner(std::string_view entry, std::string_view level);
    // The note 24 spaces + "(上一个中奖人放弃)" + CR LF, right after the line of winner `winner`
    // (an index append_winner gave): the note stands beside the winner who gave the prize up,
    // whatever was drawn since, so the file and the sheets made from it say who that was. For
    // the last line this is an append. Returns where the note went in text().
    std::size_t note_forfeit(std::size_t winner);
    // The note at the end, for a forfeit that names no winner of this run.
    void append_forfeit();

    // Brings the file up to results_text. A failure leaves the file holding whole lines
    // only, and the next write tries again with everything still missing. Appends that follow
    // each other within a few milliseconds (the winners of one batch) share one flush to the
    // disk; sync() forces the pending one.
    //
    // A file that another program holds (a virus scanner, a sync client: a moment) is tried
    // again a few times within a quarter of a second; one that stays held (a spreadsheet
    // program) is tried once per write after that, until it is free again.
    void write_results_file();
    void sync();

    // Why the file is behind; WriteFault::none while it is complete.
    WriteFault fault() const { return fault_; }

    // Whether the file holds all of results_text.
    bool file_complete() const { return in_sync_ && written_ == text_.size(); }
    // Whether results of this run wait for the file. Before the first result nothing does: the
    // previous run's file stays until this run has a winner to put in its place.
    bool behind() const { return !text_.empty() && !file_complete(); }
    // True when the file has fallen behind results_text and the operator has not been told
    // since the file was last complete; it then counts as told.
    bool take_failure_notice();
    // The lines of results_text that were never written to the file.
    std::size_t lines_behind() const;

    const std::filesystem::path& path() const { return file_; }

private:
    enum class Append {
        done,
        failed,  // nothing was added: the file is still exactly as we left it
        stale,   // the file is not as we left it, or in an unknown state
    };

    void backup_previous_run();
    void write_once();
    bool write_whole();
    Append append_pending();

    std::filesystem::path file_;
    std::function<std::string()> timestamp_;
    std::function<void(int ms)> pause_;
    std::string text_;
    std::vector<std::size_t> winner_ends_;  // where each winner's line ends in text_
    std::size_t lines_ = 0;                 // lines of text_
    std::size_t written_ = 0;               // bytes of text_ known to be in the file
    std::size_t written_lines_ = 0;         // lines of text_ that were in the file
    bool in_sync_ = false;                  // the file holds exactly text_[0, written_)
    bool backup_checked_ = false;
    bool failure_told_ = false;
    WriteFault fault_ = WriteFault::none;  // of the last write that fell short; none once complete
    std::uintmax_t file_size_ = 0;         // size we left the file at, to notice outside changes
    std::uint64_t file_device_ = 0;        // identity of the file we left, to notice a replacement
    std::uint64_t file_inode_ = 0;
    std::int64_t last_sync_ms_ = -1000000;  // steady clock, when the file was last flushed
    bool unsynced_ = false;
};

}  // namespace tirabel::draw
