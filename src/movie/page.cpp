/*
 * Names the movie and page files, fills in the page template, and reads a page back.
 * build_movie_page unscrambles the template and swaps its GBK placeholders for the name, size and
 * colour. parse_movie_page accepts only a five-line CRLF page with a fixed header, keys in a fixed
 * order, and a movie name made of plain file-name characters.
 */
#include "movie/page.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "store/text_scrambler.h"
#include "text/codec.h"

namespace tirabel::movie {

namespace {

// The page template, scrambled as the program keeps its other secrets.
constexpr std::string_view kScrambledTemplate =
    "YKKJTLGNEIHIKM6ARKNMYIPMGJ6ASIELGLHIMBKAhMkLuIlMdIyBM3GbZ22YgEvMsLeIMBKArMgJeKvLhJvEFYl2uSS2IFLB"
    "gI9MlMaNhJuKzAC263wQS2NAOEbJaLeNnMcLoKkLpMlLeKBKWZ0ZS3kRNAOE";

// parse_movie_page requires exactly this as the first line of a page.
constexpr std::string_view kHeader = "TIRABEL MOVIE PAGE";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // Placeholders are whole GBK characters: a match must start on a character of its own.
    for (std::size_t i = 0; i + from.size() <= text.size();) {
        if (text.compare(i, from.size(), from) == 0) {
            text.replace(i, from.size(), to);
            // Skipping past the inserted text stops a replacement that itself contains the
            // placeholder from being replaced again.
            i += to.size();
        } else {
            i += text::gbk_char_length(text, i);
        }
    }
}

bool plain_file_name(std::string_view name) {
    // A leading dot rules out "." and "..", and with no slash or backslash allowed, the name
    // cannot point outside the folder of the page.
    if (name.empty() || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::optional<int> positive_number(std::string_view text) {
    int v = 0;
    // from_chars must consume the whole text, so "12px", "", "+5" and out-of-range values are
    // refused, and v <= 0 refuses "0" and "-3".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v <= 0) return std::nullopt;
    return v;
}

}  // namespace

// n = 7 gives "qavn-7", "qavn-7.swf" and "qavn-7.qv".
std::string movie_name(std::uint64_t n) { return "qavn-" + std::to_string(n); }
std::string movie_file_name(std::uint64_t n) { return movie_name(n) + ".swf"; }
std::string page_file_name(std::uint64_t n) { return movie_name(n) + ".qv"; }

std::string build_movie_page(std::uint64_t n, int width, int height, std::uint32_t colour) {
    std::string page = store::TextScrambler::unscramble(kScrambledTemplate);
    // Eight bytes hold '#', six hex digits and the terminating NUL.
    char hex[8];
    // Red comes from the lowest byte, so 0x00336699 becomes "#996633".
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    replace_all(page, text::gbk("名字"), movie_name(n));
    replace_all(page, text::gbk("宽度"), std::to_string(width));
    replace_all(page, text::gbk("高度"), std::to_string(height));
    replace_all(page, text::gbk("颜色"), hex);
    return page;
}

std::optional<MoviePage> parse_movie_page(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find("\r\n");
        // A final line without its CRLF, or any bytes after the last CRLF, make the whole page
        // invalid; a lone LF stays inside its line.
        if (end == std::string_view::npos) return std::nullopt;  // a page ends with its line end
        lines.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 2);
    }
    // There must be exactly the header and four key lines; an extra CRLF counts as a sixth, empty
    // line and is refused.
    if (lines.size() != 5 || lines[0] != kHeader) return std::nullopt;
    auto value = [&](std::size_t i, std::string_view key) -> std::optional<std::string_view> {
        // The key must be followed directly by '=', so "widths=3" fails because 's' follows
        // "width". "movie=" passes here with an empty value, which plain_file_name then refuses.
        if (!lines[i].starts_with(key) || lines[i].size() <= key.size() || lines[i][key.size()] != '=')
            return std::nullopt;
        return lines[i].substr(key.size() + 1);
    };
    const auto movie = value(1, "movie");
    const auto width = value(2, "width");
    const auto height = value(3, "height");
    const auto background = value(4, "background");
    if (!movie || !width || !height || !background || !plain_file_name(*movie)) return std::nullopt;
    MoviePage page;
    page.movie_file = std::string(*movie);
    const auto w = positive_number(*width);
    const auto h = positive_number(*height);
    // The background is taken as given once it is seven characters starting with '#'.
    if (!w || !h || background->size() != 7 || background->front() != '#') return std::nullopt;
    page.width = *w;
    page.height = *h;
    page.background = std::string(*background);
    return page;
}

}  // namespace tirabel::movie
