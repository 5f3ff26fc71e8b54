/*
 * Tests the interface reset in a fresh temporary folder. Each test fills the folder, runs
 * reset_run_directory with the three-level fields (sometimes edited first), then reads the result
 * back as raw bytes, through ConfigFile, or as the list of names in the folder. Together they
 * check the exact layout of the rebuilt file, that every field reads back, that all other keys and
 * sections are dropped, how the background is moved to its backup, and that directories standing
 * in for the picture files cause no exception.
 */
#include "store/interface_reset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "interface_reset_fixture.h"
#include "store/config_file.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace tirabel::store {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::names_in;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;
using text::gbk;

// Index k matches names[k], quotas[k] and batches[k]; key names are built by adding a suffix, e.g.
// 一等奖 + 人数 gives the quota key.
constexpr const char* kLevelWords[8] = {"特等奖", "一等奖", "二等奖", "三等奖",
                                        "四等奖", "五等奖", "六等奖", "七等奖"};

// rebuilt_config gives the pieces up to fbt with no line end after it; the file adds a line end
// and five more keys, each with its own line end.
TEST(InterfaceReset, RebuiltFileHoldsThePiecesInOrderThenTheFiveKeys) {
    TempDir dir;
    ResetFields f = three_levels();
    // hide_buttons keeps its default, so the file shows 是否允许重复=真 but 不显示按钮=假.
    f.repeats = true;
    reset_run_directory(dir.path(), f);

    const std::string expected =
        gbk("[zbt]\r\n特等奖人数=1\r\n一等奖人数=3\r\n二等奖人数=10\r\n三等奖人数=\r\n四等奖人数=\r\n"
            "五等奖人数=\r\n六等奖人数=\r\n七等奖人数=\r\n特等奖=特等奖\r\n一等奖=一等奖\r\n二等奖=二等奖\r\n"
            "三等奖=\r\n四等奖=\r\n五等奖=\r\n六等奖=\r\n七等奖=\r\n特等奖一次抽取人数="
            "1\r\n一等奖一次抽取人数=1\r\n"
            "二等奖一次抽取人数=5\r\n三等奖一次抽取人数=1\r\n四等奖一次抽取人数=1\r\n五等奖一次抽取人数=1\r\n"
            "六等奖一次抽取人数=1\r\n七等奖一次抽取人数=1\r\nzbt=某某公司年会\r\nfbt=欢迎光临");
    EXPECT_EQ(rebuilt_config(f), expected);
    EXPECT_EQ(read_bytes(dir / kConfigFileName),
              expected + gbk("\r\n滚动速度=30\r\n是否允许重复=真\r\n奖品图片宽=270\r\n奖品图片高="
                             "220\r\n不显示按钮=假\r\n"));
}

TEST(InterfaceReset, EveryFieldReadsBackAsShown) {
    const struct {
        const char* what;
        void (*edit)(ResetFields& f);
    } cases[] = {
        {"three levels", [](ResetFields&) {}},
        {"every field empty", [](ResetFields& f) { f = ResetFields{}; }},
        {"unsaved edits and odd texts",
         [](ResetFields& f) {
             // Odd texts: a name with a space and brackets, a quota that is not a number, an empty
             // batch, a title that looks like a section header and a key=value pair, and an
             // overlong number; each is expected to read back exactly as given.
             f.names[7] = gbk("七等奖 (新)");
             f.quotas[7] = "abc";
             f.batches[0] = "";
             f.main_title = gbk("[zbt] 标题=一");
             f.frame_delay = "99999999999";
             f.hide_buttons = true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The old file has keys that no reset writes, plus a second section; the loop at the end
        // expects none of them to survive.
        write_bytes(dir / kConfigFileName,
                    gbk("[zbt]\r\n特等奖=旧\r\npassword=AB\r\na=CD\r\n[yanse]\r\n主标题字体颜色=255\r\n"));
        ResetFields f = three_levels();
        c.edit(f);
        reset_run_directory(dir.path(), f);

        const ConfigFile config(dir / kConfigFileName);
        for (int k = 0; k < 8; ++k) {
            const std::string word = kLevelWords[k];
            EXPECT_EQ(config.read("zbt", word + "人数", "<none>"), f.quotas[k]) << word;
            EXPECT_EQ(config.read("zbt", word, "<none>"), f.names[k]) << word;
            EXPECT_EQ(config.read("zbt", word + "一次抽取人数", "<none>"), f.batches[k]) << word;
        }
        EXPECT_EQ(config.read("zbt", "zbt", "<none>"), f.main_title);
        EXPECT_EQ(config.read("zbt", "fbt", "<none>"), f.subtitle);
        EXPECT_EQ(config.read("zbt", "滚动速度", "<none>"), f.frame_delay);
        EXPECT_EQ(config.read_flag("zbt", "是否允许重复"), f.repeats);
        EXPECT_EQ(config.read("zbt", "奖品图片宽", "<none>"), f.picture_width);
        EXPECT_EQ(config.read("zbt", "奖品图片高", "<none>"), f.picture_height);
        EXPECT_EQ(config.read_flag("zbt", "不显示按钮"), f.hide_buttons);
        // Everything else is gone: the startup fallbacks apply.
        for (const char* key : {"password", "a", "禁用特效", "背景音乐"})
            EXPECT_EQ(config.read("zbt", key, "<none>"), "<none>") << key;
        EXPECT_EQ(config.read("yanse", "主标题字体颜色", "<none>"), "<none>");
    }
}

TEST(InterfaceReset, BackgroundIsSetAsideAndTheOldBackupDropped) {
    const struct {
        const char* what;
        bool background;
        bool backup;
        std::vector<std::string> after;
        const char* backup_holds;  // nullptr: no backup afterwards
    } cases[] = {
        {"both", true, true, {kBackgroundBackupFile, kConfigFileName}, "picture"},
        {"only the picture", true, false, {kBackgroundBackupFile, kConfigFileName}, "picture"},
        {"only an old backup", false, true, {kConfigFileName}, nullptr},
        {"neither", false, false, {kConfigFileName}, nullptr},
    };
    // The table lists the expected names in any order; they are sorted before the comparison,
    // since names_in is compared as a sorted list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.background) write_bytes(dir / kBackgroundFile, "picture");
        if (c.backup) write_bytes(dir / kBackgroundBackupFile, "old backup");
        reset_run_directory(dir.path(), three_levels());
        std::vector<std::string> after = c.after;
        std::sort(after.begin(), after.end());
        EXPECT_EQ(names_in(dir.path()), after);
        if (c.backup_holds) {
            EXPECT_EQ(read_bytes(dir / kBackgroundBackupFile), c.backup_holds);
        }
    }
}

// Neither directory can be handled like a picture file, and the backup one is not empty; the reset
// must still not throw and must write the configuration.
TEST(InterfaceReset, DirectoryInPlaceOfTheBackgroundIsHarmless) {
    TempDir dir;
    fs::create_directory(dir / kBackgroundFile);
    fs::create_directory(dir / kBackgroundBackupFile);
    write_bytes(dir / kBackgroundBackupFile / "x.jpg", "x");
    EXPECT_NO_THROW(reset_run_directory(dir.path(), three_levels()));
    EXPECT_EQ(ConfigFile(dir / kConfigFileName).read("zbt", "zbt"), gbk("某某公司年会"));
}

}  // namespace
}  // namespace tirabel::store
