#pragma once
// What every fuzz target shares: the invariant check that stops the run, a private folder for
// the targets that write files, and plain reference readings of UTF-8 and UTF-16 written
// straight from the encodings' definitions, so that a target compares the program's fast
// code against something that works differently.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirabel::fuzz {

[[noreturn]] inline void invariant_broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "\ninvariant broken at %s:%d: %s\n", file, line, what);
    std::abort();  // the fuzzer reports it as a crash and keeps the input
}

#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::tirabel::fuzz::invariant_broken(#condition, __FILE__, __LINE__))

// A folder of this process's own under TMPDIR, made on first use and removed at exit. The
// scripts point TMPDIR at a folder they remove afterwards, so even a crashed run leaves nothing.
inline const std::filesystem::path& private_dir() {
    // Never destroyed: the exit handler below still needs it after static objects are gone.
    static const std::filesystem::path* const dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tirabel-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        return new std::filesystem::path(pattern);
    }();
    static const bool removed_at_exit = std::atexit([] {
                                            std::error_code ec;
                                            std::filesystem::remove_all(*dir, ec);
                                        }) == 0;
    (void)removed_at_exit;
    return *dir;
}

inline std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void put_file(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
}

inline std::size_t count_of(std::string_view bytes, char c) {
    std::size_t n = 0;
    for (char b : bytes) n += b == c ? 1 : 0;
    return n;
}

// The code points of valid UTF-8, or nothing. Decoded value first, checked afterwards: the
// shortest form for its length, no surrogate, nothing beyond U+10FFFF.
inline std::optional<std::vector<char32_t>> decode_utf8(std::string_view bytes) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t len = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            len = 1, cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + len > bytes.size()) return std::nullopt;
        for (std::size_t k = 1; k < len; ++k) {
            const auto t = static_cast<unsigned char>(bytes[i + k]);
            if ((t & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (t & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kSmallest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += len;
    }
    return out;
}

inline std::string encode_utf8(const std::vector<char32_t>& code_points) {
    std::string out;
    for (char32_t cp : code_points) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// The code points of valid UTF-16 (no byte-order mark), or nothing.
inline std::optional<std::vector<char32_t>> decode_utf16(std::string_view bytes, bool big_endian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]),
                   b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return big_endian ? (a << 8 | b) : (b << 8 | a);
    };
    std::vector<char32_t> out;
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == units) return std::nullopt;
            const char32_t low = unit(++i);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        } else {
            out.push_back(u);
        }
    }
    return out;
}

inline std::string encode_utf16(const std::vector<char32_t>& code_points, bool big_endian) {
    std::string out;
    auto unit = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    };
    for (char32_t cp : code_points) {
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// Whether `utf8` is the text `expected` after a trip through GB18030. glibc's GB18030 table
// (2.36) gives two dozen private-use characters no form of their own, since their old codes now
// stand for standard characters; those come back as '?', as the codec marks anything it cannot
// convert. Every other character comes back as it was.
inline bool same_through_gb18030(const std::vector<char32_t>& expected, std::string_view utf8) {
    const auto actual = decode_utf8(utf8);
    if (!actual || actual->size() != expected.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const bool private_use = expected[i] >= 0xE000 && expected[i] <= 0xF8FF;
        if ((*actual)[i] != expected[i] && !(private_use && (*actual)[i] == U'?')) return false;
    }
    return true;
}

// Line feeds (the unit 0x000A) in UTF-16 without its byte-order mark; an odd last byte is no unit.
inline std::size_t utf16_line_feeds(std::string_view bytes, bool big_endian) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        n += bytes[i + (big_endian ? 1 : 0)] == '\n' && bytes[i + (big_endian ? 0 : 1)] == 0 ? 1 : 0;
    return n;
}

// The characters a Chinese list saved as UTF-8 is made of, as the participant list's detection
// counts them: CJK radicals to ideographs, compatibility ideographs, vertical and full-width
// forms, general punctuation, the supplementary ideograph planes.
inline bool is_chinese(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Of some text's characters, how many take more than one byte in UTF-8, and how many of those
// are Chinese.
struct ChineseShare {
    std::size_t multibyte = 0;
    std::size_t chinese = 0;
};

inline ChineseShare chinese_share(const std::vector<char32_t>& code_points) {
    ChineseShare share;
    for (char32_t cp : code_points) {
        if (cp < 0x80) continue;
        ++share.multibyte;
        if (is_chinese(cp)) ++share.chinese;
    }
    return share;
}

}  // namespace tirabel::fuzz
