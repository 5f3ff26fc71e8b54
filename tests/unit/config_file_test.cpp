/*
 * Checks how ConfigFile reads and rewrites an INI-style file of GBK text, through a fixture that
 * gives each test a fresh folder and a ConfigFile bound to one file in it. Section and key are
 * passed as UTF-8 and matched without regard to ASCII case, and reads return the stored bytes.
 * Writes change only the line of their key or add one, keeping every other byte and the file's own
 * line ends. Each table case rewrites the shared file before calling the method, so the cases do
 * not affect one another.
 */
#include "store/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_file_fixture.h"
#include "store/file_io.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace tirabel::store {
namespace {

using namespace std::string_literals;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;
using text::gbk;

// Kept as UTF-8 and passed through gbk() wherever it meets the file, since values are read and
// written as GBK bytes.
const std::string kDefaultTitle = "某某公司现场抽奖仪式";

// With no file, a read returns the given default, or an empty string when none is given, and must
// not create the file.
TEST_F(ConfigFileTest, NoFileGivesTheDefaults) {
    EXPECT_EQ(config_.read("zbt", "特等奖"), "");
    EXPECT_EQ(config_.read("zbt", "zbt", gbk(kDefaultTitle)), gbk(kDefaultTitle));
    EXPECT_FALSE(config_.read_flag("zbt", "是否允许重复"));
    EXPECT_FALSE(std::filesystem::exists(file_));
}

// section and key are UTF-8 and are matched against their GBK form in the file; file and expected
// are raw file bytes.
struct ReadCase {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;  // "<default>" when the key is not found
};

TEST_F(ConfigFileTest, ReadsValuesAsStored) {
    // As long as a line can be in a file the program still reads.
    const std::string long_line(kSettingsLimit - 64, 'x');
    // Longer than the 10239-byte cap on a returned value, so the last cases can show the cut.
    const std::string long_value(20000, 'v');
    const std::string chinese_a = text::to_utf8("\x81\x61");  // trail byte 'a'
    // Quotes are stripped only as one matching pair, and a NUL ends a value. The first match wins,
    // even across duplicate sections, yet a later duplicate section is still searched when the
    // first lacks the key. Trail bytes are compared exactly, so 0x41 and 0x61 after lead 0x81 stay
    // different keys.
    const ReadCase cases[] = {
        {"blanks around the value", "[zbt]\r\n" + gbk("滚动速度") + "=  30 \t\r\n", "zbt", "滚动速度", "30"},
        {"blanks around the key", "[zbt]\r\n  fbt\t= x\r\n", "zbt", "fbt", "x"},
        {"double quotes removed", "[zbt]\r\nzbt=\"abc\"\r\n", "zbt", "zbt", "abc"},
        {"single quotes removed", "[zbt]\r\nzbt='abc'\r\n", "zbt", "zbt", "abc"},
        {"only one pair removed", "[zbt]\r\nzbt=\"\"abc\"\"\r\n", "zbt", "zbt", "\"abc\""},
        {"mismatched quotes stay", "[zbt]\r\nzbt=\"abc'\r\n", "zbt", "zbt", "\"abc'"},
        {"a lone quote stays", "[zbt]\r\nzbt=\"\r\n", "zbt", "zbt", "\""},
        {"empty value", "[zbt]\r\nzbt=\r\n", "zbt", "zbt", ""},
        {"capital section and key", "[ZBT]\r\nFBT=x\r\n", "zbt", "fbt", "x"},
        {"blanks inside the brackets", "[ zbt ]\r\nfbt=x\r\n", "zbt", "fbt", "x"},
        {"chinese key", "[zbt]\r\n" + gbk("特等奖") + "=" + gbk("大奖") + "\r\n", "zbt", "特等奖",
         gbk("大奖")},
        {"trail byte letters are not folded", "[zbt]\r\n\x81\x41=x\r\n", "zbt", chinese_a.c_str(),
         "<default>"},
        {"trail byte letters match exactly", "[zbt]\r\n\x81\x61=y\r\n", "zbt", chinese_a.c_str(), "y"},
        {"equals sign in the value", "[zbt]\r\npassword=a=b\r\n", "zbt", "password", "a=b"},
        {"LF line ends", "[zbt]\nzbt=a\nfbt=b\n", "zbt", "fbt", "b"},
        {"lone CR line ends", "[zbt]\rzbt=a\rfbt=b", "zbt", "fbt", "b"},
        {"last line without line end", "[zbt]\r\nfbt=b", "zbt", "fbt", "b"},
        {"key in another section", "[yanse]\r\nzbt=x\r\n[zbt]\r\nfbt=y\r\n", "zbt", "zbt", "<default>"},
        {"key before any section", "zbt=x\r\n[zbt]\r\n", "zbt", "zbt", "<default>"},
        {"comment line", "[zbt]\r\n;zbt=x\r\n", "zbt", "zbt", "<default>"},
        {"first occurrence wins", "[zbt]\r\na=1\r\na=2\r\n", "zbt", "a", "1"},
        {"first of duplicate sections wins", "[zbt]\r\na=1\r\n[zbt]\r\na=2\r\n", "zbt", "a", "1"},
        {"later duplicate section is searched", "[zbt]\r\nb=1\r\n[x]\r\na=9\r\n[zbt]\r\na=2\r\n", "zbt", "a",
         "2"},
        {"line break in a title", "[zbt]\r\nzbt=line one\r\nline two\r\n", "zbt", "zbt", "line one"},
        {"NUL ends the value", "[zbt]\r\na=x\0y\r\n"s, "zbt", "a", "x"},
        {"NUL in a level name", "[zbt]\r\n" + gbk("一等奖") + "=" + gbk("一") + "\0"s + gbk("等奖") + "\r\n",
         "zbt", "一等奖", gbk("一")},
        {"NUL after a quoted value", "[zbt]\r\nzbt=\"abc\" \0x\"\r\n"s, "zbt", "zbt", "abc"},
        {"NUL bytes in other lines", "\0\0\r\n[zbt]\0\r\nb\0=1\r\na=2\r\n"s, "zbt", "a", "2"},
        {"invalid GBK around", "\xFF\x80\r\n[zbt]\r\n\xFE=\x81\r\na=\x80\r\n", "zbt", "a", "\x80"},
        {"no line end at all", "[zbt]", "zbt", "a", "<default>"},
        {"empty file", "", "zbt", "a", "<default>"},
        {"1 MB line before the key", "[zbt]\r\n" + long_line + "\r\na=1\r\n", "zbt", "a", "1"},
        {"1 MB value is cut", "[zbt]\r\na=" + long_line + "\r\n", "zbt", "a", long_line.substr(0, 10239)},
        {"value cut to 10239 bytes", "[zbt]\r\na=" + long_value, "zbt", "a", long_value.substr(0, 10239)},
        {"value of exactly 10239 bytes", "[zbt]\r\na=" + long_value.substr(0, 10239), "zbt", "a",
         long_value.substr(0, 10239)},
    };
    for (const auto& c : cases) {
        write_bytes(file_, c.file);
        EXPECT_EQ(config_.read(c.section, c.key, "<default>"), c.expected) << c.what;
    }
}

TEST_F(ConfigFileTest, OnlyTrueInChineseIsYes) {
    // Only the exact GBK bytes of 真 read as true; "true", "1", 假, an empty value and 真 written
    // twice all read as false.
    const std::pair<std::string, bool> cases[] = {
        {"true", false}, {"1", false},      {gbk("假"), false},
        {"", false},     {gbk("真"), true}, {gbk("真真"), false},
    };
    for (const auto& [value, yes] : cases) {
        write_bytes(file_, "[zbt]\r\n" + gbk("禁用特效") + "=" + value + "\r\n");
        EXPECT_EQ(config_.read_flag("zbt", "禁用特效"), yes) << value;
    }
    // flag_text yields the same two GBK strings, so a flag written with it reads back as the same
    // truth value.
    EXPECT_EQ(ConfigFile::flag_text(true), gbk("真"));
    EXPECT_EQ(ConfigFile::flag_text(false), gbk("假"));
}

// before and after are raw file bytes; value is written exactly as given, line breaks included.
struct WriteCase {
    const char* what;
    std::string before;  // "<none>": no file
    const char* section;
    const char* key;
    std::string value;
    std::string after;
};

TEST_F(ConfigFileTest, WriteChangesOnlyItsOwnLine) {
    // Ends without a line end after its last value, so adding a key to it must first put "\r\n" in
    // front.
    const std::string reset_file = "[zbt]\r\nzbt=" + gbk(kDefaultTitle) + "\r\nfbt=" + gbk(kDefaultTitle);
    // A changed line keeps the file's line end, and a key spelled in capitals is rewritten in the
    // caller's spelling with its blanks dropped. A new key goes after the last key line of the
    // first matching section, ahead of any blank line. "\r\n" is added before new text only when
    // the file does not already end in a line end, as "[zbt]\r" shows.
    const WriteCase cases[] = {
        {"no file", "<none>", "zbt", "a", "1", "[zbt]\r\na=1\r\n"},
        {"empty file", "", "zbt", "a", "1", "[zbt]\r\na=1\r\n"},
        {"existing key", "[zbt]\r\na=1\r\nb=2\r\nc=3\r\n", "zbt", "b", "9", "[zbt]\r\na=1\r\nb=9\r\nc=3\r\n"},
        {"existing key keeps LF", "[zbt]\nb=2\nc=3\n", "zbt", "b", "9", "[zbt]\nb=9\nc=3\n"},
        {"existing key keeps lone CR", "[zbt]\ra=1\rb=2", "zbt", "a", "5", "[zbt]\ra=5\rb=2"},
        {"existing last key without line end", "[zbt]\r\nb=2", "zbt", "b", "9", "[zbt]\r\nb=9"},
        {"existing key spelled in capitals", "[ZBT]\r\n  B = 2\r\n", "zbt", "b", "9", "[ZBT]\r\nb=9\r\n"},
        {"chinese key", "[zbt]\r\n" + gbk("滚动速度") + "=30\r\n", "zbt", "滚动速度", "50",
         "[zbt]\r\n" + gbk("滚动速度") + "=50\r\n"},
        {"new key after a reset file", reset_file, "zbt", "滚动速度", "30",
         reset_file + "\r\n" + gbk("滚动速度") + "=30\r\n"},
        {"new key after the last key line", "[zbt]\r\na=1\r\nb=2\r\n\r\n[yanse]\r\nc=3\r\n", "zbt", "d", "4",
         "[zbt]\r\na=1\r\nb=2\r\nd=4\r\n\r\n[yanse]\r\nc=3\r\n"},
        {"new key in a section without keys", "[zbt]\r\n[yanse]\r\n", "zbt", "a", "1",
         "[zbt]\r\na=1\r\n[yanse]\r\n"},
        {"new key after a section line without line end", "[zbt]", "zbt", "a", "1", "[zbt]\r\na=1\r\n"},
        {"new key goes to the first of duplicate sections", "[zbt]\r\na=1\r\n[zbt]\r\nb=2\r\n", "zbt", "b",
         "3", "[zbt]\r\na=1\r\nb=3\r\n[zbt]\r\nb=2\r\n"},
        {"new section", "[zbt]\r\na=1\r\n", "yanse", "k", "v", "[zbt]\r\na=1\r\n[yanse]\r\nk=v\r\n"},
        {"new section after a last line without line end", "[zbt]\r\na=1", "yanse", "k", "v",
         "[zbt]\r\na=1\r\n[yanse]\r\nk=v\r\n"},
        {"new section after a lone CR", "[zbt]\r", "yanse", "k", "v", "[zbt]\r[yanse]\r\nk=v\r\n"},
        {"title with a line break is written as is", "[zbt]\r\nzbt=x\r\n", "zbt", "zbt", "one\r\ntwo",
         "[zbt]\r\nzbt=one\r\ntwo\r\n"},
        {"odd bytes elsewhere are kept", "\xFF\0;c\r\n[zbt]\r\n\x81\x41=\0\r\n\ra=1\r\n\r\n[x]\r\na=2"s,
         "zbt", "a", "7", "\xFF\0;c\r\n[zbt]\r\n\x81\x41=\0\r\n\ra=7\r\n\r\n[x]\r\na=2"s},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file_);
        if (c.before != "<none>") write_bytes(file_, c.before);
        config_.write(c.section, c.key, c.value);
        EXPECT_EQ(read_bytes(file_), c.after) << c.what;
    }
}

// Reading back shows that an empty value is stored rather than missing and that the section name
// matches in capitals. Only "one" returns for the broken title, because "two" lands on a line of
// its own.
TEST_F(ConfigFileTest, WrittenValuesReadBack) {
    config_.write("zbt", "zbt", gbk("年会抽奖"));
    config_.write("zbt", "fbt", "");
    config_.write("yanse", "主标题字体颜色", "255");
    config_.write("zbt", "是否允许重复", ConfigFile::flag_text(true));
    config_.write("zbt", "zbt", gbk("新标题"));
    config_.write("zbt", "title", "one\r\ntwo");
    EXPECT_EQ(config_.read("zbt", "zbt"), gbk("新标题"));
    EXPECT_EQ(config_.read("zbt", "fbt", "<default>"), "");
    EXPECT_EQ(config_.read("YANSE", "主标题字体颜色"), "255");
    EXPECT_TRUE(config_.read_flag("zbt", "是否允许重复"));
    EXPECT_EQ(config_.read("zbt", "title"), "one");
}

// The folder does not exist: the write must neither create it nor throw, and a later read still
// gives the default.
TEST_F(ConfigFileTest, WriteIntoMissingFolderIsSilent) {
    ConfigFile nowhere(dir_ / "missing" / kConfigFileName);
    nowhere.write("zbt", "a", "1");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
    EXPECT_EQ(nowhere.read("zbt", "a", "<default>"), "<default>");
}

// Marking hidden changes no byte of the file and makes none where there is none.
TEST_F(ConfigFileTest, MarkingHiddenKeepsTheFileAsItIsAndMakesNone) {
    config_.mark_hidden();
    EXPECT_FALSE(std::filesystem::exists(file_));
    write_bytes(file_, "[zbt]\r\na=1\r\n");
    // The bytes are compared afterwards, so marking may change the file's attributes but never its
    // content.
    config_.mark_hidden();
    EXPECT_EQ(read_bytes(file_), "[zbt]\r\na=1\r\n");
    config_.write("zbt", "a", "2");  // a hidden file is replaced all the same
    EXPECT_EQ(config_.read("zbt", "a"), "2");
}

}  // namespace
}  // namespace tirabel::store
