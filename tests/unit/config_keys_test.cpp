/*
 * Checks the table of configuration keys against the file. Each key has a name, lies in one of
 * three sections and appears once per section once ASCII letters are folded. The three keys of
 * each level are built from the level word and its suffixes, and the designated-key letters run by
 * level and then by slot. A missing key reads its fallback. The interface reset keeps exactly the
 * keys marked `reset_keeps`. Most tests use the fixture's `file_` and `config_`; the reset test
 * builds its own directory.
 */
#include "store/config_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "config_file_fixture.h"
#include "interface_reset_fixture.h"
#include "store/config_file.h"
#include "store/interface_reset.h"
#include "text/codec.h"

namespace tirabel::store {
namespace {

using text::gbk;

// The file's names compare with ASCII letters folded: two keys that differ only so are one key.
std::string folded(std::string_view name) {
    // Only 'A'..'Z' change, so bytes of multi-byte GBK names pass through unchanged; "ABC" becomes
    // "abc".
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

TEST(ConfigKeys, EveryKeyOnceInOneOfTheThreeSections) {
    const auto keys = all_config_keys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(std::string(keys[i].section) + " " + std::string(keys[i].name));
        EXPECT_FALSE(keys[i].name.empty());
        EXPECT_TRUE(keys[i].section == kPrizeSection || keys[i].section == kFontSection ||
                    keys[i].section == kPositionSection);
        // Each pair is checked once, with j > i, so a duplicate is reported at its later index.
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            EXPECT_FALSE(keys[i].section == keys[j].section && folded(keys[i].name) == folded(keys[j].name))
                << "also at " << j;
    }
}

TEST(ConfigKeys, LevelKeysAreTheLevelWordsWithTheirSuffixes) {
    const char* words[8] = {"特等奖", "一等奖", "二等奖", "三等奖", "四等奖", "五等奖", "六等奖", "七等奖"};
    // Levels are numbered from 1, so level k's word is words[k - 1].
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(words[k - 1]);
        const std::string word = words[k - 1];
        EXPECT_EQ(level_word(k), word);
        EXPECT_EQ(level_keys(k).name.name, word);
        EXPECT_EQ(level_keys(k).quota.name, word + "人数");
        EXPECT_EQ(level_keys(k).batch.name, word + "一次抽取人数");
        for (const ConfigKey& key : {level_keys(k).quota, level_keys(k).name, level_keys(k).batch})
            EXPECT_EQ(key.section, "zbt");
    }
}

TEST(ConfigKeys, DesignatedLettersGoByLevelThenSlot) {
    const struct {
        int level;
        int slot;
        const char* letter;
    } cases[] = {{1, 1, "a"}, {8, 1, "h"}, {1, 2, "i"}, {3, 2, "k"}, {1, 3, "q"}, {8, 3, "x"}};
    for (const auto& c : cases) EXPECT_EQ(designated_key(c.level, c.slot).name, c.letter) << c.letter;
}

TEST_F(ConfigFileTest, KeysOfTheTableReadTheirFallbackWhileMissing) {
    // Nothing has been written yet, so these reads return the table's fallbacks.
    EXPECT_EQ(config_.read(kMainTitle), gbk("某某公司现场抽奖仪式"));
    EXPECT_EQ(config_.read(kSubtitle), gbk("某某公司现场抽奖仪式"));
    EXPECT_EQ(config_.read(kFrameDelay), "");
    // Writing an empty value stores the key with nothing after '='. The byte check below shows
    // this.
    config_.write(kMainTitle, "");
    config_.write_flag(kRepeats, true);
    config_.write(kWinnersFont.size, "30");
    EXPECT_EQ(config_.read(kMainTitle), "");  // present but empty is an empty title
    EXPECT_TRUE(config_.read_flag(kRepeats));
    // Sections appear in the order they were first written, lines end in CRLF, and a true flag is
    // stored as the word shown.
    EXPECT_EQ(testing::read_bytes(file_),
              gbk("[zbt]\r\nzbt=\r\n是否允许重复=真\r\n[yanse]\r\n中奖人字体大小=30\r\n"));
}

// What the table says the reset keeps is what the reset keeps: every key of the table is in the
// old file, and afterwards exactly the marked ones are there.
TEST(ConfigKeys, TheInterfaceResetKeepsExactlyTheMarkedKeys) {
    testing::TempDir dir;
    std::string old;
    // `with_value` is given the text built so far and returns it with one more key set to "old",
    // so every key of the table starts out present.
    for (const ConfigKey& key : all_config_keys()) old = with_value(std::move(old), key, "old");
    testing::write_bytes(dir / kConfigFileName, old);
    reset_run_directory(dir.path(), three_levels());
    const ConfigFile config(dir / kConfigFileName);
    for (const ConfigKey& key : all_config_keys())
        EXPECT_EQ(config.read(key.section, key.name, "<none>") != "<none>", key.reset_keeps)
            << key.section << " " << key.name;
}

}  // namespace
}  // namespace tirabel::store
