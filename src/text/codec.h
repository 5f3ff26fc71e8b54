#pragma once
// Conversion between the GBK byte text that the program stores and compares, and UTF-8 for
// the desktop. GB18030 is used in both directions: its bytes equal GBK's for every GBK
// character, and it can carry the rare name characters GBK lacks.
#include <cstdint>
#include <string>
#include <string_view>

namespace tirabel::text {

// GBK/GB18030 bytes to UTF-8. A byte sequence that is not valid GB18030 becomes U+FFFD
// (one per offending byte) and conversion goes on; the input itself is never changed.
std::string to_utf8(std::string_view gbk);

// UTF-8 to GB18030 bytes. Invalid UTF-8 bytes become '?'.
std::string from_utf8(std::string_view utf8);

// Appends the code point `cp` (at most U+10FFFF, no surrogate) to `out` as UTF-8.
void append_utf8(std::string& out, std::uint32_t cp);

// UTF-16 (without its byte-order mark) to GB18030 bytes. A broken unit becomes '?'.
std::string from_utf16(std::string_view bytes, bool big_endian);

// What the bytes look like as UTF-8: whether they are valid UTF-8 (an empty text is), and of
// their multi-byte characters how many there are and how many of those are Chinese
// (ideographs, CJK and general punctuation, full-width forms). Both counts are 0 when invalid.
struct Utf8Profile {
    bool valid = true;
    std::size_t multibyte = 0;
    std::size_t cjk = 0;
};
Utf8Profile profile_utf8(std::string_view bytes);

// The bytes of a text file that a person made (the participant list) as GBK. A byte-order mark
// says UTF-8, UTF-16 LE or UTF-16 BE, and the text is converted without it. Without one the
// file is taken as GBK as it stands, unless it is valid UTF-8 whose multi-byte characters are
// at least nine in ten Chinese: a GBK list of names often passes as UTF-8 by accident, but then
// as two-byte Latin, Cyrillic or IPA letters.
std::string text_file_to_gbk(std::string bytes);

// Whether GB18030 text puts no visible character on the screen: empty, or only Unicode's white
// space (tab, space, the full-width space U+3000, the no-break spaces U+00A0 and U+202F, the
// typographic spaces U+2000-U+200A and the rest of that property) and the zero-width marks
// U+200B-U+200F, U+2060 and U+FEFF, which editors and web pages leave in copied text. Bytes
// that are no character count as visible: they are shown as a replacement mark.
bool is_blank(std::string_view gb18030);

// Shorthand for program literals (UTF-8 in the source) that meet stored text.
inline std::string gbk(std::string_view utf8) { return from_utf8(utf8); }

// Length in bytes of the GBK character starting at bytes[i]: 2 for a lead byte 0x81..0xFE
// followed by another byte, else 1. Used to walk GBK text without splitting characters.
inline std::size_t gbk_char_length(std::string_view bytes, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    return (c >= 0x81 && c <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
}

}  // namespace tirabel::text
