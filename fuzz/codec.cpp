// The codec: any bytes convert without failing, to valid text, keeping every line end; valid
// text survives the way there and back; the UTF-8 profile agrees with a plain decoding; and
// every conversion gives the bytes glibc's iconv gives, which the codec's tables come from.
#include "text/codec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "iconv_reference.h"
#include "support.h"

using namespace tirabel;
using namespace tirabel::fuzz;

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

void check_gbk_to_utf8(std::string_view bytes) {
    const std::string utf8 = text::to_utf8(bytes);
    FUZZ_CHECK(decode_utf8(utf8).has_value());
    FUZZ_CHECK(count_of(utf8, '\n') == count_of(bytes, '\n'));
    FUZZ_CHECK(count_of(utf8, '\r') == count_of(bytes, '\r'));
    FUZZ_CHECK(count_of(utf8, '\0') == count_of(bytes, '\0'));
    // Without a replacement mark every byte was a character of GB18030, and those come back.
    if (utf8.find(kReplacement) == std::string::npos) FUZZ_CHECK(text::from_utf8(utf8) == bytes);
}

void check_utf8_to_gbk(std::string_view bytes) {
    const std::string gbk = text::from_utf8(bytes);
    FUZZ_CHECK(count_of(gbk, '\n') == count_of(bytes, '\n'));
    FUZZ_CHECK(count_of(gbk, '\0') == count_of(bytes, '\0'));
    const auto code_points = decode_utf8(bytes);
    if (code_points) FUZZ_CHECK(same_through_gb18030(*code_points, text::to_utf8(gbk)));

    const text::Utf8Profile profile = text::profile_utf8(bytes);
    FUZZ_CHECK(profile.valid == code_points.has_value());
    if (code_points) {
        const ChineseShare share = chinese_share(*code_points);
        FUZZ_CHECK(profile.multibyte == share.multibyte);
        FUZZ_CHECK(profile.cjk == share.chinese);
    } else {
        FUZZ_CHECK(profile.multibyte == 0 && profile.cjk == 0);
    }
}

void check_utf16_to_gbk(std::string_view bytes, bool big_endian) {
    const std::string gbk = text::from_utf16(bytes, big_endian);
    FUZZ_CHECK(decode_utf8(text::to_utf8(gbk)).has_value());
    FUZZ_CHECK(count_of(gbk, '\n') == utf16_line_feeds(bytes, big_endian));
    if (const auto code_points = decode_utf16(bytes, big_endian))
        FUZZ_CHECK(same_through_gb18030(*code_points, text::to_utf8(gbk)));
}

// Walking GBK text by character never steps past its end and splits no two-byte character.
void check_character_walk(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t len = text::gbk_char_length(bytes, i);
        FUZZ_CHECK(len == 1 || len == 2);
        FUZZ_CHECK(i + len <= bytes.size());
        i += len;
    }
    FUZZ_CHECK(i == bytes.size());
}

void check_same_as_iconv(std::string_view bytes) {
    thread_local iconv_reference::Reference iconv;
    FUZZ_CHECK(text::to_utf8(bytes) == iconv.to_utf8(bytes));
    FUZZ_CHECK(text::from_utf8(bytes) == iconv.from_utf8(bytes));
    FUZZ_CHECK(text::from_utf16(bytes, false) == iconv.from_utf16(bytes, false));
    FUZZ_CHECK(text::from_utf16(bytes, true) == iconv.from_utf16(bytes, true));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_same_as_iconv(bytes);
    check_gbk_to_utf8(bytes);
    check_utf8_to_gbk(bytes);
    check_utf16_to_gbk(bytes, false);
    check_utf16_to_gbk(bytes, true);
    check_character_walk(bytes);
    return 0;
}
