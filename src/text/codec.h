#pragma once
// Conversion between the GBK byte text that the program stores and compares, and UTF-8 for
// the desktop. GB18030 is used in both directions: its bytes equal GBK's for every GBK
// character, and it can carry the rare name characters GBK lacks.
#include <string>
#include <string_view>

namespace tirabel::text {

// GBK/GB18030 bytes to UTF-8. A byte sequence that is not valid GB18030 becomes U+FFFD
// (one per offending byte) and conversion goes on; the input itself is never changed.
std::string to_utf8(std::string_view gbk);

// UTF-8 to GB18030 bytes. Invalid UTF-8 bytes become '?'.
std::string from_utf8(std::string_view utf8);

// True when the bytes form valid UTF-8 (an empty text is valid).
bool is_valid_utf8(std::string_view bytes);

// True when the bytes are valid UTF-8 and hold at least one multi-byte character.
bool is_multibyte_utf8(std::string_view bytes);

// Shorthand for program literals (UTF-8 in the source) that meet stored text.
inline std::string gbk(std::string_view utf8) { return from_utf8(utf8); }

// Length in bytes of the GBK character starting at bytes[i]: 2 for a lead byte 0x81..0xFE
// followed by another byte, else 1. Used to walk GBK text without splitting characters.
inline std::size_t gbk_char_length(std::string_view bytes, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    return (c >= 0x81 && c <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
}

}  // namespace tirabel::text
