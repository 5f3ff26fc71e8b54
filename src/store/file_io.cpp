#include "store/file_io.h"

#include <algorithm>
#include <functional>
#include <string>
#include <system_error>

#include "store/file_io_platform.h"
#include "text/long_path.h"
#include "text/utf8_path.h"

namespace tirabel::store {

namespace {

// The process number in the name of one of our temporary files (".peizhi.a.tmp-<pid>-<stamp>-<n>"),
// or 0 for any other name.
std::uint64_t temporary_owner(const std::string& name) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark == 0) return 0;
    const std::size_t digits = mark + std::string_view(kTemporaryMark).size();
    long long value = 0;
    std::size_t i = digits;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && value < (1LL << 31); ++i)
        value = value * 10 + (name[i] - '0');
    if (i == digits || i == name.size() || name[i] != '-' || value <= 0 || value >= (1LL << 31)) return 0;
    return static_cast<std::uint64_t>(value);
}

}  // namespace

FileBytes read_opened_file(std::size_t size, std::size_t limit,
                           void (*before_filling)(const void* buffer, std::size_t size),
                           const std::function<long long(char* into, std::size_t room)>& read) {
    FileBytes result;
    // Read until the end rather than trusting the size: the file may change under us. One
    // spare byte lets the usual case end with a single short read, and shows a file that grew
    // past the limit.
    std::string& bytes = result.bytes;
    bytes.reserve(size + 1 < 4096 ? 4096 : size + 1);
    if (before_filling) before_filling(bytes.data(), bytes.capacity());
    bytes.resize(bytes.capacity());
    std::size_t used = 0;
    bool ok = true;
    for (;;) {
        if (used == bytes.size()) {
            ok = used <= limit;
            if (!ok) break;
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const long long n = read(bytes.data() + used, bytes.size() - used);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    if (!ok || used > limit) {
        bytes.clear();
        return result;
    }
    bytes.resize(used);
    result.status = ReadStatus::ok;
    return result;
}

std::string temporary_name_prefix(const std::filesystem::path& target) {
    std::string base = ".";
    base += text::utf8_string(target.filename());
    base += kTemporaryMark;
    base += std::to_string(current_process());
    base += '-';
    return base;
}

void remove_leftover_temporaries(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(text::long_path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::uint64_t owner = temporary_owner(text::utf8_string(it->path().filename()));
        if (owner == 0 || owner == current_process()) continue;
        // A program still running may be in the middle of its write.
        if (!process_ended(owner)) continue;
        std::error_code type_ec;
        if (!it->is_symlink(type_ec) && it->is_regular_file(type_ec))
            std::filesystem::remove(it->path(), type_ec);
    }
}

bool copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target,
                          std::size_t limit) {
    std::error_code ec;
    // Reading the file and then replacing it would be harmless, but a name given twice can
    // also be a link to the target: the same file is never copied onto itself.
    if (std::filesystem::equivalent(text::long_path(source), text::long_path(target), ec)) return true;
    const FileBytes bytes = read_file_bytes(source, limit);
    return bytes.status == ReadStatus::ok && write_file_atomically(target, bytes.bytes);
}

}  // namespace tirabel::store
