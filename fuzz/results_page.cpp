// The results page's reading of the results file: whatever the file holds, the page shows
// valid text that ends where the file's first zero byte is, with every line of the file and no
// more; text that is GBK comes through unchanged. A file the results log wrote shows its lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "draw/results_log.h"
#include "support.h"
#include "text/codec.h"

using namespace tirabel;
using namespace tirabel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::string shown = draw::results_page_text(file);
    const std::string_view text = file.substr(0, file.find('\0'));

    FUZZ_CHECK(decode_utf8(shown).has_value());
    FUZZ_CHECK(shown.find('\0') == std::string::npos);
    FUZZ_CHECK(count_of(shown, '\n') == count_of(text, '\n'));
    FUZZ_CHECK(count_of(shown, '\r') == count_of(text, '\r'));
    if (shown.find("\xEF\xBF\xBD") == std::string::npos) FUZZ_CHECK(text::from_utf8(shown) == text);

    // The same bytes as winners' names in a results file the program wrote: one shown line
    // per winner, each ending as written.
    std::string written;
    std::size_t winners = 0;
    for (std::size_t begin = 0; begin < text.size(); ++winners) {
        std::size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string_view::npos) end = text.size();
        written += std::string(text.substr(begin, end - begin)) + "  ------  " + text::gbk("一等奖") + "\r\n";
        begin = end + 1;
    }
    const std::string page = draw::results_page_text(written);
    FUZZ_CHECK(count_of(page, '\n') == winners);
    FUZZ_CHECK(winners == 0 || page.ends_with("  ------  一等奖\r\n"));
    return 0;
}
