/*
 * Tests parse_pool_bytes and load_pool_file, which turn a participant list's bytes into entries
 * appended to a ParticipantPool. A case table fixes the rules for line ends, blank rows, cutting
 * bytes, designated names and encodings. Generated name lists then check that GBK, UTF-8 with or
 * without a BOM, and UTF-16 in either byte order all come out as the same GBK entries. Entries are
 * read back through the pool's 1-based positions.
 */
#include "store/pool_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_io.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace tirabel::store {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::write_bytes;
using text::gbk;

// Copies the pool into a vector in position order, from 1 to size, so a whole list can be compared
// in one EXPECT_EQ.
std::vector<std::string> entries(const draw::ParticipantPool& pool) {
    std::vector<std::string> out;
    for (std::size_t i = 1; i <= pool.size(); ++i) out.emplace_back(pool.at(i));
    return out;
}

// repeats and designated go straight to parse_pool_bytes. expected holds the entries in the order
// they must appear in the pool.
struct PoolCase {
    const char* what;
    std::string bytes;
    bool repeats;
    std::vector<std::string> designated;
    std::vector<std::string> expected;
};

TEST(PoolFile, LineRules) {
    // The plain names are GBK bytes built at run time by gbk. The utf8_ copies keep the program's
    // own UTF-8 text, so a case can write a file in UTF-8 and still expect the GBK form back.
    const std::string zhang = gbk("张三"), li = gbk("李四");
    const std::string utf8_zhang = "张三", utf8_li = "李四";
    // Rules the table fixes. Only a CR directly before LF is dropped. A row made only of blanks
    // (space, tab, full-width, no-break, zero-width) is skipped, while blanks inside a kept entry
    // stay. NUL or 0x1A ends the line at that byte. A name equal to a non-empty designated name is
    // left out unless repeats is true. Bytes that are not UTF-8 are kept byte for byte.
    const PoolCase cases[] = {
        {"CR LF", "1001\r\n1002\r\n", false, {}, {"1001", "1002"}},
        {"LF", "1001\n1002\n", false, {}, {"1001", "1002"}},
        {"last line without line end", "1001\n1002", false, {}, {"1001", "1002"}},
        {"lone CR stays in the entry", "a\rb\r\nc", false, {}, {"a\rb", "c"}},
        {"only one CR is dropped", "a\r\r\n", false, {}, {"a\r"}},
        {"CR at the very end stays", "a\r", false, {}, {"a\r"}},
        {"empty lines skipped", "\n\na\n\r\n\nb\n\n", false, {}, {"a", "b"}},
        {"blank-only lines are no entries", "   \n\t\n\t\t\t\r\n \t \n", false, {}, {}},
        {"rows of tabs between entries",
         "A1\t" + zhang + "\n\t\t\r\nA2\t" + li + "\r\n\t\t",
         false,
         {},
         {"A1\t" + zhang, "A2\t" + li}},
        {"full-width spaces are no entry", gbk("\u3000\u3000\r\n\t\u3000\t\r\n") + zhang, false, {}, {zhang}},
        {"no-break and zero-width rows are no entries",
         gbk("\u00A0\t\u00A0\n\u200B\n\uFEFF \n") + li,
         false,
         {},
         {li}},
        {"a lone CR is no entry", "\r\r\na", false, {}, {"a"}},
        {"a row cut to blanks by NUL is no entry", "\t\t\0x\ny"s, false, {}, {"y"}},
        {"blanks are kept", " a \n", false, {}, {" a "}},
        {"tabs around an entry are kept", "\t\ta\t\n", false, {}, {"\t\ta\t"}},
        {"full-width spaces around a name are kept",
         gbk("\u3000张三\u3000"),
         false,
         {},
         {gbk("\u3000张三\u3000")}},
        {"an empty field before a name is kept",
         "\t" + zhang + "\t\t\r\n",
         false,
         {},
         {"\t" + zhang + "\t\t"}},
        {"blank rows skipped with repeats too", "a\n\t\t\n", true, {}, {"a"}},
        {"equal lines are separate", "x\nx\n", false, {}, {"x", "x"}},
        {"NUL cuts the line", "ab\0cd\nef"s, false, {}, {"ab", "ef"}},
        {"0x1A cuts the line",
         "ab\x1A"
         "cd\r\nef"s,
         false,
         {},
         {"ab", "ef"}},
        {"line cut to nothing is skipped", "\0x\ny"s, false, {}, {"y"}},
        {"NUL before CR LF", "a\0\r\nb"s, false, {}, {"a", "b"}},
        {"designated left out", zhang + "\n" + li + "\n" + zhang + "\r\n", false, {"", zhang}, {li}},
        {"designated of any slot left out", "a\nb\nc\n", false, {"", "", "c", "", "a"}, {"b"}},
        {"designated kept with repeats", zhang + "\n" + li + "\n", true, {zhang}, {zhang, li}},
        {"trailing blank is not equal", zhang + " \n" + zhang + "\n", false, {zhang}, {zhang + " "}},
        {"empty designated names filter nothing", "a\n", false, {"", ""}, {"a"}},
        {"GBK file is taken as is", zhang + "\r\n" + li, false, {}, {zhang, li}},
        {"invalid bytes are taken as is", "\xFF\x80\n\x81", false, {}, {"\xFF\x80", "\x81"}},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8_zhang + "\r\n" + utf8_li, false, {}, {zhang, li}},
        {"ASCII with BOM",
         "\xEF\xBB\xBF"
         "1001\n",
         false,
         {},
         {"1001"}},
        {"UTF-8 without BOM", "1001\n" + utf8_zhang + "\n", false, {}, {"1001", zhang}},
        {"UTF-8 name beyond GBK", "𠮷\n", false, {}, {"\x95\x34\xB2\x35"}},
        {"UTF-8 rows of full-width spaces",
         utf8_zhang + "\r\n\u3000\t\r\n" + utf8_li,
         false,
         {},
         {zhang, li}},
        {"UTF-8 compared with designated after conversion",
         utf8_zhang + "\n" + utf8_li + "\n",
         false,
         {zhang},
         {li}},
        {"ASCII stays", "1001\n", false, {}, {"1001"}},
        {"empty file", "", false, {}, {}},
        {"only line ends", "\r\n\n\r\n", false, {}, {}},
    };
    // Each case starts from a fresh pool, so entries never carry over from one row to the next.
    for (const auto& c : cases) {
        draw::ParticipantPool pool;
        parse_pool_bytes(c.bytes, c.repeats, c.designated, pool);
        EXPECT_EQ(entries(pool), c.expected) << c.what;
    }
}

// Lists of common names with ticket numbers, as an operator saves them. The GBK bytes of every
// one of these happen to be valid UTF-8 too (叶伟 reads as "Ҷΰ"), so only the shape of the
// characters can tell the two apart.
std::vector<std::string> name_list(std::size_t n) {
    // Seventeen names, enough for the longest list built below, which has 17 lines.
    static const char* const names[] = {"叶伟", "郑强", "谢英", "肖平", "袁萍", "魏霞",
                                        "姚伟", "卢强", "谭英", "陆平", "石萍", "韦霞",
                                        "薛伟", "史强", "毛英", "钱平", "莫萍"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string number = std::to_string(i + 1);
        std::string line = "A";
        // Pads the ticket number to four digits: for i = 16 the number is "17", two zeros are
        // added, and the line starts "A0017".
        line.append(4 - number.size(), '0').append(number);
        // In a list of more than one line, the first line is the ticket number alone. For n = 3
        // the lines are "A0001", "A0002 " plus the second name, and "A0003 " plus the third. A
        // one-line list still carries its name.
        if (i > 0 || n == 1) line.append(" ").append(names[i]);
        lines.push_back(line);
    }
    return lines;
}

// UTF-8 program text to UTF-16 code units, as a desktop editor saves "Unicode".
std::string utf16(std::string_view utf8, bool big_endian) {
    // The lambda unit writes one 16-bit code unit in the chosen byte order.
    std::string out;
    auto unit = [&](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Takes the sequence length from the lead byte: below 0x80 one byte, below 0xE0 two, below
        // 0xF0 three, otherwise four. The input is assumed to be well-formed UTF-8.
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // 0x7F >> len keeps only the lead byte's payload bits: for a three-byte sequence the mask
        // is 0x0F.
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        // Code points above the BMP become a surrogate pair. For example, 0x20BB7 minus 0x10000 is
        // 0x10BB7. The high unit is 0xD800 + 0x42 = 0xD842 and the low unit is 0xDC00 + 0x3B7 =
        // 0xDFB7.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
        i += len;
    }
    return out;
}

// For each list size and tab-row choice, the same CRLF text is encoded five ways, and every
// encoding must give identical GBK entries. Rows of "\t\t" must vanish in each encoding, UTF-16
// included.
TEST(PoolFile, ReadsEveryEncodingOfANameListToGbk) {
    const struct {
        const char* what;
        std::string (*encode)(const std::string& utf8);
    } encodings[] = {
        {"GBK", [](const std::string& s) { return gbk(s); }},
        {"UTF-8", [](const std::string& s) { return s; }},
        {"UTF-8 with BOM", [](const std::string& s) { return std::string("\xEF\xBB\xBF").append(s); }},
        {"UTF-16 LE", [](const std::string& s) { return std::string("\xFF\xFE").append(utf16(s, false)); }},
        {"UTF-16 BE", [](const std::string& s) { return std::string("\xFE\xFF").append(utf16(s, true)); }},
    };
    // A sheet saved as text ("Unicode text" is UTF-16) keeps its empty rows as rows of tabs.
    for (const bool tab_rows : {false, true})
        for (std::size_t n : {1u, 2u, 3u, 17u}) {
            const std::vector<std::string> lines = name_list(n);
            std::string text;
            std::vector<std::string> expected;
            for (const std::string& l : lines) {
                text += l + "\r\n";
                // A row of tabs follows every line, including the last one.
                if (tab_rows) text += "\t\t\r\n";
                expected.push_back(gbk(l));
            }
            for (const auto& e : encodings) {
                draw::ParticipantPool pool;
                parse_pool_bytes(e.encode(text), false, {}, pool);
                EXPECT_EQ(entries(pool), expected)
                    << n << " names in " << e.what << (tab_rows ? " with rows of tabs" : "");
            }
        }
}

// Reading from disk applies the same rules as parsing: the blank line is skipped, the designated
// name is left out, and the last line is kept without a CRLF.
TEST(PoolFile, LoadsFromDisk) {
    TempDir dir;
    const auto file = dir / kPoolFileName;
    write_bytes(file, gbk("张三\r\n\r\n李四\r\n1003"));
    draw::ParticipantPool pool;
    load_pool_file(file, false, {gbk("李四")}, pool);
    EXPECT_EQ(entries(pool), (std::vector<std::string>{gbk("张三"), "1003"}));
}

// Parsing appends after entries already in the pool rather than replacing them.
TEST(PoolFile, AppendsToAPoolThatHoldsEntries) {
    draw::ParticipantPool pool;
    pool.append("first");
    parse_pool_bytes("a\r\n\r\nb", false, {}, pool);
    EXPECT_EQ(entries(pool), (std::vector<std::string>{"first", "a", "b"}));
}

// Leaving out one designated line shifts every later entry down by one. "NO.100005" would have
// been sixth, so position 6 holds NO.100006 and the last line lands at 199999.
TEST(PoolFile, ManyLines) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += "NO." + std::to_string(100000 + i) + "\r\n";
    draw::ParticipantPool pool;
    parse_pool_bytes(bytes, false, {"NO.100005"}, pool);
    ASSERT_EQ(pool.size(), 199999u);
    EXPECT_EQ(pool.at(1), "NO.100000");
    EXPECT_EQ(pool.at(6), "NO.100006");
    EXPECT_EQ(pool.at(199999), "NO.299999");
}

}  // namespace
}  // namespace tirabel::store
