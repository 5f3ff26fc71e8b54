// The results log (抽奖结果.txt): winners and forfeits appended, the file written, flushed, and
// changed behind the program's back (cut short, added to, deleted, replaced by another file),
// in any order. The text is exactly the lines appended; after every write that has something
// new to bring, the file holds exactly the text, whatever happened to it since the last one.
// A previous run's file is copied aside once, before the first write replaces it, and never
// again.
//
// An outside change that keeps the file's size and identity (same-size bytes rewritten in
// place) is not looked for: spotting it would mean reading the whole file back before every
// append. Each change here alters the size or replaces the file, one per write at most.
#include "draw/results_log.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"
#include "text/codec.h"

using namespace tirabel;
using namespace tirabel::fuzz;
namespace fs = std::filesystem;

namespace {

// Names and contents of the files in the backup folder.
std::vector<std::pair<std::string, std::string>> backups_in(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        out.emplace_back(entry.path().filename().string(), file_text(entry.path()));
    std::sort(out.begin(), out.end());
    return out;
}

// Changes the file as another program (or a person) would, always so that its size or its
// identity differs from what the log left.
void change_behind_its_back(const fs::path& file, FuzzedDataProvider& in) {
    std::error_code ec;
    const std::uintmax_t size = fs::exists(file, ec) ? fs::file_size(file, ec) : 0;
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:  // cut short
            if (size > 0) fs::resize_file(file, in.ConsumeIntegralInRange<std::uintmax_t>(0, size - 1), ec);
            break;
        case 1: {  // added to
            std::ofstream(file, std::ios::binary | std::ios::app) << "x" << in.ConsumeRandomLengthString(8);
            break;
        }
        case 2:
            fs::remove(file, ec);
            break;
        case 3: {  // replaced by another file, as an editor saves
            const fs::path other = file.parent_path() / "other.tmp";
            put_file(other, in.ConsumeBool() ? std::string(size, 'y') : in.ConsumeRandomLengthString(16));
            fs::rename(other, file, ec);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const fs::path run = private_dir() / "run";
    std::error_code ec;
    fs::remove_all(run, ec);
    fs::create_directories(run);
    const fs::path file = run / draw::kResultsFileName;
    const fs::path backups = run / draw::kResultsBackupFolder;

    // What an earlier run left, if anything.
    const bool earlier_run = in.ConsumeBool();
    const std::string earlier = earlier_run ? in.ConsumeRandomLengthString(64) : std::string();
    if (earlier_run) put_file(file, earlier);

    draw::ResultsLog log(file, [] { return std::string("20240101-120000"); });
    std::string text;
    bool appended = false;  // since the last write
    bool changed = false;   // since the file last held the text
    bool written = false;
    std::vector<std::pair<std::string, std::string>> first_backups;

    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 5)) {
            case 0:
            case 1: {
                const std::string entry = in.ConsumeRandomLengthString(24);
                const std::string level =
                    in.ConsumeBool() ? text::gbk("一等奖") : in.ConsumeRandomLengthString(8);
                log.append_winner(entry, level);
                text += entry + "  ------  " + level + "\r\n";
                appended = true;
                break;
            }
            case 2:
                log.append_forfeit();
                text += std::string(24, ' ') + text::gbk("(上一个中奖人放弃)") + "\r\n";
                appended = true;
                break;
            case 3:
            case 4:
                log.write_results_file();
                if (!written) {
                    // The first write replaces an earlier run's file, after copying it aside.
                    first_backups = backups_in(backups);
                    const bool copied = earlier_run && !earlier.empty();
                    FUZZ_CHECK(first_backups.size() == (copied ? 1u : 0u));
                    if (copied) FUZZ_CHECK(first_backups[0].second == earlier);
                    written = true;
                }
                // A write with nothing new to bring does nothing; the next one with something
                // new catches up with whatever happened to the file.
                if (appended || !changed) {
                    FUZZ_CHECK(log.file_complete());
                    FUZZ_CHECK(file_text(file) == text);
                    FUZZ_CHECK(!log.take_failure_notice());
                    changed = false;
                }
                appended = false;
                break;
            case 5:
                if (written && !changed) {
                    change_behind_its_back(file, in);
                    changed = true;
                } else {
                    log.sync();
                }
                break;
        }
        FUZZ_CHECK(log.text() == text);
    }
    if (written) FUZZ_CHECK(backups_in(backups) == first_backups);
    return 0;
}
