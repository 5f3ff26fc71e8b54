#include "store/pool_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "store/file_io.h"
#include "text/codec.h"

namespace tirabel::store {

namespace {

// The designated names a line is compared against, without empties and repeats.
std::vector<std::string_view> filter_names(const std::vector<std::string>& names) {
    std::vector<std::string_view> out;
    for (const std::string& n : names) {
        if (!n.empty() && std::find(out.begin(), out.end(), std::string_view(n)) == out.end()) {
            out.emplace_back(n);
        }
    }
    return out;
}

bool is_designated(std::string_view line, const std::vector<std::string_view>& names) {
    for (std::string_view n : names) {
        if (n.size() == line.size() && std::memcmp(n.data(), line.data(), n.size()) == 0) return true;
    }
    return false;
}

}  // namespace

void load_pool_file(const std::filesystem::path& file, bool repeats_allowed,
                    const std::vector<std::string>& designated_names, draw::ParticipantPool& pool) {
    // The buffer is advised before the first byte lands in it.
    FileBytes bytes = read_file_bytes(file, kListLimit, advise_huge_pages);
    if (bytes.status != ReadStatus::ok) return;  // nothing to read: the pool stays empty
    parse_pool_bytes(std::move(bytes.bytes), repeats_allowed, designated_names, pool);
}

void parse_pool_bytes(std::string bytes, bool repeats_allowed,
                      const std::vector<std::string>& designated_names, draw::ParticipantPool& pool) {
    std::string data = text::text_file_to_gbk(std::move(bytes));
    const std::vector<std::string_view> names =
        repeats_allowed ? std::vector<std::string_view>{} : filter_names(designated_names);
    // NUL and 0x1A are rare; when the file has neither, no line needs to be searched for them.
    const bool has_stoppers = std::memchr(data.data(), '\0', data.size()) != nullptr ||
                              std::memchr(data.data(), '\x1A', data.size()) != nullptr;

    // Accepted lines are packed toward the front of the buffer itself (an entry is never longer
    // than its line, so the write position never passes the read position). The pool then takes
    // the buffer over instead of copying a large file a second time.
    std::vector<std::uint64_t> starts;
    starts.reserve(static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n')) + 2);
    advise_huge_pages(starts.data(), starts.capacity() * sizeof(std::uint64_t));
    starts.push_back(0);
    char* const base = data.data();
    const char* const end = base + data.size();
    char* out = base;
    for (const char* p = base; p < end;) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* text_end = lf ? lf : end;
        if (lf && text_end > p && text_end[-1] == '\r') --text_end;
        if (has_stoppers) {
            for (const char* q = p; q < text_end; ++q) {
                if (*q == '\0' || *q == '\x1A') {
                    text_end = q;  // the rest of this line is dropped
                    break;
                }
            }
        }
        std::string_view line(p, static_cast<std::size_t>(text_end - p));
        // A row of tabs (a sheet saved as text keeps its empty rows that way) or of blanks is
        // no one: drawn, it would be an empty line on the board and a winner nobody can claim.
        if (!text::is_blank(line) && (names.empty() || !is_designated(line, names))) {
            if (out != p) std::memmove(out, p, line.size());
            out += line.size();
            starts.push_back(static_cast<std::uint64_t>(out - base));
        }
        p = lf ? lf + 1 : end;
    }
    data.resize(static_cast<std::size_t>(out - base));

    if (starts.size() < 2) return;
    if (pool.empty()) {
        pool.adopt(std::move(data), std::move(starts));
        return;
    }
    pool.reserve(pool.size() + starts.size() - 1, 0);
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        pool.append(std::string_view(data).substr(starts[i], starts[i + 1] - starts[i]));
    }
}

}  // namespace tirabel::store
