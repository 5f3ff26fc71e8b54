#pragma once
// The page that names the movie to play. A celebration writes the movie and its page into the
// movie folder, and the player reads the page and then the movie it names back from there, so
// what plays is what was written. The page is GBK text built from a template the program keeps
// scrambled; its four placeholders 名字, 宽度, 高度 and 颜色 become the movie's name, the size
// to fill and the background colour.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tirabel::movie {

// "qavn-" + N and the file names made from it; N names the window the movie plays in.
std::string movie_name(std::uint64_t n);
std::string movie_file_name(std::uint64_t n);  // name + ".swf"
std::string page_file_name(std::uint64_t n);   // name + ".qv"

// The template text with its placeholders, in order and case-sensitive: "名字" by the movie's
// name, "宽度" and "高度" by the decimal width and height, "颜色" by the colour as "#RRGGBB"
// (`colour` has red in its lowest byte).
std::string build_movie_page(std::uint64_t n, int width, int height, std::uint32_t colour);

struct MoviePage {
    std::string movie_file;  // a plain file name beside the page
    int width = 0;
    int height = 0;
    std::string background;  // "#RRGGBB"
};

// The page's content, or nothing when it is not a whole page of ours (or names a file anywhere
// but beside it).
std::optional<MoviePage> parse_movie_page(std::string_view bytes);

}  // namespace tirabel::movie
