// The participant list (抽奖号码库.txt) in every encoding a desktop editor saves: GBK as it
// stands, UTF-8 with and without a byte-order mark, UTF-16 LE and BE with one, with and without
// designated names and repeats, loaded into an empty pool or one that holds entries already.
//
// The pool must hold exactly what the line rules give on the text the detection rule picks: a
// byte-order mark decides; without one the bytes stay GBK unless they are valid UTF-8 whose
// multi-byte characters are at least nine in ten Chinese. Besides, whatever the bytes: no entry
// holds a line feed, NUL or 0x1A, there are never more entries than lines, and a list taken as
// GBK gives entries that are pieces of the file's own bytes.
#include "store/pool_file.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "draw/participant_pool.h"
#include "support.h"
#include "text/codec.h"

using namespace tirabel;
using namespace tirabel::fuzz;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// How the fuzz input becomes the file's bytes.
enum class Shape { as_is, utf8_bom, utf16le_bom, utf16be_bom, gbk_as_utf8, gbk_as_utf16le, gbk_as_utf16be };

std::string file_bytes(Shape shape, const std::string& text) {
    auto utf16 = [&](std::string_view bom, bool big_endian) {
        const auto code_points = decode_utf8(text::to_utf8(text));
        return std::string(bom) + encode_utf16(*code_points, big_endian);
    };
    switch (shape) {
        case Shape::as_is:
            return text;
        case Shape::utf8_bom:
            return std::string(kUtf8Bom) + text;
        case Shape::utf16le_bom:
            return std::string(kUtf16LeBom) + text;
        case Shape::utf16be_bom:
            return std::string(kUtf16BeBom) + text;
        case Shape::gbk_as_utf8:
            return text::to_utf8(text);
        case Shape::gbk_as_utf16le:
            return utf16(kUtf16LeBom, false);
        case Shape::gbk_as_utf16be:
            return utf16(kUtf16BeBom, true);
    }
    return text;
}

// The text the list's entries come from, by the detection rule; `as_gbk` tells whether the
// bytes were taken as they stand.
std::string detected_text(std::string_view bytes, bool& as_gbk) {
    as_gbk = false;
    if (bytes.starts_with(kUtf8Bom)) return text::from_utf8(bytes.substr(3));
    if (bytes.starts_with(kUtf16LeBom)) return text::from_utf16(bytes.substr(2), false);
    if (bytes.starts_with(kUtf16BeBom)) return text::from_utf16(bytes.substr(2), true);
    if (const auto code_points = decode_utf8(bytes)) {
        const ChineseShare share = chinese_share(*code_points);
        if (share.multibyte > 0 && share.chinese * 10 >= share.multibyte * 9) return text::from_utf8(bytes);
    }
    as_gbk = true;
    return std::string(bytes);
}

// The line rules, the plain way: split at LF, drop one CR before it, cut at NUL or 0x1A, skip
// what is left empty and, without repeats, the designated names.
std::vector<std::string> expected_entries(std::string_view text, bool repeats,
                                          const std::vector<std::string>& designated) {
    std::vector<std::string> out;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        const bool has_lf = end != std::string_view::npos;
        if (!has_lf) end = text.size();
        std::string line(text.substr(begin, end - begin));
        if (has_lf && !line.empty() && line.back() == '\r') line.pop_back();
        line = line.substr(0, line.find_first_of(std::string_view("\0\x1A", 2)));
        bool left_out = false;
        for (const std::string& name : designated)
            left_out = left_out || (!repeats && !name.empty() && name == line);
        if (!text::is_blank(line) && !left_out) out.push_back(line);  // blank lines are no entries
        begin = end + 1;
    }
    return out;
}

std::size_t lines_in(std::string_view bytes) {
    if (bytes.starts_with(kUtf16LeBom)) return utf16_line_feeds(bytes.substr(2), false) + 1;
    if (bytes.starts_with(kUtf16BeBom)) return utf16_line_feeds(bytes.substr(2), true) + 1;
    return count_of(bytes, '\n') + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto shape = static_cast<Shape>(in.ConsumeIntegralInRange(0, 6));
    const bool repeats = in.ConsumeBool();
    const bool from_disk = in.ConsumeBool();
    const std::size_t already = in.ConsumeIntegralInRange<std::size_t>(0, 2);
    std::vector<std::size_t> designated_lines;
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 4); n > 0; --n)
        designated_lines.push_back(in.ConsumeIntegralInRange<std::size_t>(0, 64));
    const std::string text = in.ConsumeRemainingBytesAsString();
    const std::string bytes = file_bytes(shape, text);

    bool as_gbk = false;
    const std::string converted = detected_text(bytes, as_gbk);
    // Designated names are lines of the list itself (as GBK), or empty, so that some match.
    const std::vector<std::string> all = expected_entries(converted, true, {});
    std::vector<std::string> designated;
    for (std::size_t line : designated_lines) designated.push_back(line < all.size() ? all[line] : "");

    draw::ParticipantPool pool;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < already; ++i) {
        pool.append("earlier " + std::to_string(i));
        expected.push_back("earlier " + std::to_string(i));
    }
    if (from_disk) {
        const std::filesystem::path file = private_dir() / store::kPoolFileName;
        put_file(file, bytes);
        store::load_pool_file(file, repeats, designated, pool);
    } else {
        store::parse_pool_bytes(bytes, repeats, designated, pool);
    }

    const std::vector<std::string> entries = expected_entries(converted, repeats, designated);
    expected.insert(expected.end(), entries.begin(), entries.end());
    FUZZ_CHECK(pool.size() == expected.size());
    FUZZ_CHECK(pool.size() - already <= lines_in(bytes));
    for (std::size_t pos = 1; pos <= pool.size(); ++pos) {
        const std::string_view entry = pool.at(pos);
        FUZZ_CHECK(entry == expected[pos - 1]);
        FUZZ_CHECK(!entry.empty());
        FUZZ_CHECK(entry.find_first_of(std::string_view("\n\0\x1A", 3)) == std::string_view::npos);
        if (as_gbk && pos > already) FUZZ_CHECK(bytes.find(entry) != std::string::npos);
    }
    return 0;
}
