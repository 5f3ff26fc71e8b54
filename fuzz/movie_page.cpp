// The celebration's page (the .qv file naming the movie to play): any bytes are either refused
// or give a plain file name beside the page, a positive size and a "#" colour of six
// characters; a page the program builds reads back as built.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "movie/page.h"
#include "support.h"

using namespace tirabel;

namespace {

void check_page(const movie::MoviePage& page) {
    const std::string& name = page.movie_file;
    FUZZ_CHECK(!name.empty() && name.front() != '.');
    FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
    FUZZ_CHECK(name.find('\0') == std::string::npos);
    FUZZ_CHECK(page.width > 0 && page.height > 0);
    FUZZ_CHECK(page.background.size() == 7 && page.background.front() == '#');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto n = in.ConsumeIntegral<std::uint64_t>();
    const int width = in.ConsumeIntegral<int>();
    const int height = in.ConsumeIntegral<int>();
    const auto colour = in.ConsumeIntegral<std::uint32_t>();
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    if (const auto page = movie::parse_movie_page(bytes)) {
        check_page(*page);
        // Nothing but a whole page: five lines, each with its line end, under our own header.
        FUZZ_CHECK(bytes.starts_with("TIRABEL MOVIE PAGE\r\nmovie=" + page->movie_file + "\r\nwidth="));
        FUZZ_CHECK(bytes.ends_with("\r\nbackground=" + page->background + "\r\n"));
        std::size_t line_ends = 0;
        for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
            ++line_ends;
        FUZZ_CHECK(line_ends == 5);
    }

    const std::string built = movie::build_movie_page(n, width, height, colour);
    const auto read = movie::parse_movie_page(built);
    FUZZ_CHECK(read.has_value() == (width > 0 && height > 0));
    if (read) {
        check_page(*read);
        FUZZ_CHECK(read->movie_file == movie::movie_file_name(n));
        FUZZ_CHECK(read->width == width && read->height == height);
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                      (colour >> 16) & 0xFF);
        FUZZ_CHECK(read->background == hex);
    }
    return 0;
}
