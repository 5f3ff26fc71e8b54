// Files as a Windows hall has them: the results file held open by a spreadsheet program or,
// for a moment, a virus scanner; a run folder deep enough to pass the old 260-character limit;
// a name that is not valid UTF-16.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "draw/results_log.h"
#include "results_log_fixture.h"
#include "store/config_file.h"
#include "store/file_io.h"
#include "support/temp_dir.h"
#include "text/long_path.h"
#include "text/utf8_path.h"

namespace tirabel::draw {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;

// The file opened as a spreadsheet program opens a text file: others may read it, no one may
// write, replace or delete it.
class Holder {
public:
    explicit Holder(const fs::path& file)
        : h_(::CreateFileW(text::long_path(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Holder() { release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool holding() const { return h_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (holding()) ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

class HeldResultsTest : public ResultsLogTest {
protected:
    ResultsLog counting_log() {
        return ResultsLog(
            file_, [] { return std::string(kStamp); },
            [this](int ms) {
                pauses_.push_back(ms);
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            });
    }
    std::vector<int> pauses_;
};

TEST_F(HeldResultsTest, AFileHeldForAMomentIsWaitedFor) {
    ResultsLog log = counting_log();
    log.append_winner("A1", "L");
    log.write_results_file();
    auto holder = std::make_unique<Holder>(file_);
    ASSERT_TRUE(holder->holding());
    std::thread scanner([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        holder->release();
    });
    log.append_winner("B2", "L");
    log.write_results_file();
    scanner.join();
    EXPECT_TRUE(log.file_complete());
    EXPECT_FALSE(pauses_.empty()) << "the hold was not waited for";
    EXPECT_FALSE(log.take_failure_notice());
    EXPECT_EQ(read_bytes(file_), log.text());
}

TEST_F(HeldResultsTest, AFileThatStaysHeldIsNamedAsSuchAndWrittenOnceFree) {
    ResultsLog log = counting_log();
    log.append_winner("A1", "L");
    log.write_results_file();
    Holder holder(file_);
    ASSERT_TRUE(holder.holding());

    log.append_winner("B2", "L");
    log.write_results_file();
    EXPECT_FALSE(log.file_complete());
    EXPECT_EQ(log.fault(), WriteFault::held);
    EXPECT_STREQ(not_written_message(log.fault()), kResultsHeldMessage);
    EXPECT_EQ(log.lines_behind(), 1u);
    EXPECT_TRUE(log.take_failure_notice());
    const std::size_t waited = pauses_.size();
    EXPECT_GT(waited, 0u);

    // Still held at the next winners: tried once each, the draw not held up again.
    log.append_winner("C3", "L");
    log.write_results_file();
    log.append_forfeit();
    log.write_results_file();
    EXPECT_EQ(pauses_.size(), waited);
    EXPECT_EQ(log.lines_behind(), 3u);
    EXPECT_FALSE(log.take_failure_notice()) << "told once while it stays held";
    EXPECT_EQ(read_bytes(file_), "A1  ------  L\r\n") << "the held file was changed";
    EXPECT_EQ(testing::names_in(run_), std::vector<std::string>{kResultsFileName})
        << "a temporary file was left";

    // Let go: the next try (the window's timer, or a winner) writes everything.
    holder.release();
    log.write_results_file();
    EXPECT_TRUE(log.file_complete());
    EXPECT_EQ(log.fault(), WriteFault::none);
    EXPECT_EQ(read_bytes(file_), log.text());
}

// A run folder nested so deep that its files' names pass 260 characters.
TEST(LongRunFolderTest, ResultsAndSettingsAreWrittenAndReadThere) {
    testing::TempDir dir;
    fs::path run = dir.path();
    while ((run / text::utf8_path(kResultsFileName)).native().size() <= 270)
        run /= text::utf8_path("抽奖活动文件夹-" + std::to_string(run.native().size()));
    std::error_code ec;
    fs::create_directories(text::long_path(run), ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_GT((run / text::utf8_path(kResultsFileName)).native().size(), 260u);

    ResultsLog log(run / text::utf8_path(kResultsFileName), [] { return std::string(kStamp); });
    log.append_winner("A1", "L");
    log.write_results_file();
    log.append_winner("B2", "L");
    log.write_results_file();
    EXPECT_TRUE(log.file_complete());
    const store::FileBytes results =
        store::read_file_bytes(run / text::utf8_path(kResultsFileName), store::kListLimit);
    EXPECT_EQ(results.status, store::ReadStatus::ok);
    EXPECT_EQ(results.bytes, log.text());

    // A second run backs the first one's results up beside them.
    ResultsLog next(run / text::utf8_path(kResultsFileName), [] { return std::string(kStamp); });
    next.append_winner("C3", "L");
    next.write_results_file();
    EXPECT_TRUE(next.file_complete());
    EXPECT_TRUE(fs::is_directory(text::long_path(run / text::utf8_path(kResultsBackupFolder))));

    store::ConfigFile config(run / store::kConfigFileName);
    config.write("zbt", "a", "1");
    EXPECT_EQ(config.read("zbt", "a"), "1");
    config.mark_hidden();
    EXPECT_TRUE(::GetFileAttributesW(text::long_path(config.path()).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_NO_THROW(store::remove_leftover_temporaries(run));
    fs::remove_all(text::long_path(dir.path() / text::utf8_path("抽奖活动文件夹-" +
                                                                std::to_string(dir.path().native().size()))),
                   ec);
}

// Half a surrogate pair in a name: some tools make such names, and the program must start
// beside them. (Wine cannot make one on its Unix file system, so the name is only converted.)
TEST(BrokenNameTest, HalfASurrogatePairBecomesAReplacementMark) {
    const struct {
        std::wstring name;
        const char* utf8;
    } cases[] = {
        {{L'a', wchar_t(0xD800), L'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {{L'a', wchar_t(0xDC00)}, "a\xEF\xBF\xBD"},
        {{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},  // a whole pair stays one character
        {L"抽奖", "抽奖"},
    };
    for (const auto& c : cases) {
        std::string utf8;
        EXPECT_NO_THROW(utf8 = text::utf8_string(fs::path(c.name)));
        EXPECT_EQ(utf8, c.utf8);
    }
}

}  // namespace
}  // namespace tirabel::draw
