// The configuration file (peizhi.a): any bytes as the file, keys of ASCII and Chinese sections
// read, then one key written and everything read again.
//
// Reads must agree with the file's rules read the plain way (sections of one name searched in
// file order, first key wins, names ASCII case-insensitive, the value cut at NUL, trimmed, one
// pair of quotes removed, cut to 10239 bytes). After the write the written value reads back
// under those same rules, every other key reads as before, and the file differs from the old
// one only by the written key's line: replaced in place, inserted into its section, or
// appended with the section.
#include "store/config_file.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support.h"
#include "text/codec.h"

using namespace tirabel;
using namespace tirabel::fuzz;

namespace {

// Names the program uses (UTF-8, as in the source), some differing only in case, and a Chinese
// section name.
constexpr const char* kSections[] = {"zbt", "ZBT", "yanse", "颜色设置"};
constexpr const char* kKeys[] = {"zbt", "Fbt", "滚动速度", "特等奖人数", "主标题字体颜色", "标签1左边"};
constexpr std::string_view kTrickyValues[] = {
    "", " ", "\"\"", "'a'", "\"a'", "  \"x\"  ", "\xD5\xE6", "a\0b", "=", ";c", "[s]", "\t'\"q\"'\t",
};

struct Line {
    std::string_view text;
    std::string_view end;  // LF, CR LF, a lone CR, or nothing at the end of the file
    bool operator==(const Line&) const = default;
};

std::vector<Line> lines_of(std::string_view data) {
    std::vector<Line> out;
    std::size_t i = 0;
    while (i < data.size()) {
        const std::size_t stop = std::min(data.find('\n', i), data.find('\r', i));
        if (stop == std::string_view::npos) {
            out.push_back({data.substr(i), {}});
            break;
        }
        const std::size_t end_size = data.substr(stop, 2) == "\r\n" ? 2 : 1;
        out.push_back({data.substr(i, stop - i), data.substr(stop, end_size)});
        i = stop + end_size;
    }
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool lead = static_cast<unsigned char>(a[i]) >= 0x81 &&
                          static_cast<unsigned char>(a[i]) <= 0xFE && i + 1 < a.size();
        if (lead) {
            if (a.substr(i, 2) != b.substr(i, 2)) return false;
            ++i;
        } else if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// A section line gives its name; a key line its name and raw value.
struct Parsed {
    enum { other, section, key } kind = other;
    std::string_view name, value;
};

Parsed parsed(std::string_view line) {
    const std::string_view t = trimmed(line);
    if (t.empty() || t.front() == ';') return {};
    if (t.front() == '[') {
        for (std::size_t i = 1; i < t.size(); ++i) {
            if (t[i] == ']') return {Parsed::section, trimmed(t.substr(1, i - 1)), {}};
            if (static_cast<unsigned char>(t[i]) >= 0x81 && static_cast<unsigned char>(t[i]) <= 0xFE) ++i;
        }
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    return {Parsed::key, trimmed(line.substr(0, eq)), line.substr(eq + 1)};
}

std::string cleaned(std::string_view raw) {
    std::string_view v = trimmed(raw.substr(0, raw.find('\0')));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v.substr(0, store::kMaxValueBytes));
}

std::string expected_read(std::string_view data, std::string_view section, std::string_view key,
                          std::string_view def) {
    bool in_section = false;
    for (const Line& line : lines_of(data)) {
        const Parsed p = parsed(line.text);
        if (p.kind == Parsed::section) in_section = same_name(p.name, section);
        if (p.kind == Parsed::key && in_section && same_name(p.name, key)) return cleaned(p.value);
    }
    return std::string(def);
}

struct Probe {
    std::string section, key;  // UTF-8, as the program asks
    std::string section_gbk, key_gbk;
};

// The program's names, and the names of every key line in the file that the program could ask
// for (names whose GBK bytes survive the way to UTF-8 and back).
std::vector<Probe> probes_for(std::string_view data) {
    std::vector<Probe> out;
    for (const char* s : kSections)
        for (const char* k : kKeys) out.push_back({s, k, text::gbk(s), text::gbk(k)});
    std::string_view section;
    bool sectioned = false;
    for (const Line& line : lines_of(data)) {
        const Parsed p = parsed(line.text);
        if (p.kind == Parsed::section) section = p.name, sectioned = true;
        if (p.kind != Parsed::key || !sectioned || out.size() >= std::size(kSections) * std::size(kKeys) + 16)
            continue;
        Probe probe{text::to_utf8(section), text::to_utf8(p.name), std::string(section), std::string(p.name)};
        if (text::gbk(probe.section) == probe.section_gbk && text::gbk(probe.key) == probe.key_gbk)
            out.push_back(std::move(probe));
    }
    return out;
}

// The new file holds the old one's lines, in order and unchanged, plus the written key's line
// (and its section's line when the section was new); the line before an insertion may only
// have gained the line end it lacked at the very end of the old file.
void check_only_the_key_line_changed(std::string_view old_data, std::string_view new_data,
                                     const std::string& section_line, const std::string& key_line) {
    const std::vector<Line> before = lines_of(old_data), after = lines_of(new_data);
    if (after.size() == before.size()) {  // replaced in place, its line end kept
        std::size_t changed = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (after[i] == before[i]) continue;
            ++changed;
            FUZZ_CHECK(after[i].text == key_line && after[i].end == before[i].end);
        }
        FUZZ_CHECK(changed <= 1);
        return;
    }
    FUZZ_CHECK(after.size() > before.size() && after.size() - before.size() <= 2);
    const std::size_t added = after.size() - before.size();
    std::size_t at = 0;  // where the new lines begin
    while (at < before.size() && after[at] == before[at]) ++at;
    if (at + 1 == before.size() && before[at].end.empty() && after[at] == Line{before[at].text, "\r\n"}) ++at;
    if (added == 2) {  // a new section, at the end
        FUZZ_CHECK(at == before.size());
        FUZZ_CHECK(after[at++] == (Line{section_line, "\r\n"}));
    }
    FUZZ_CHECK(after[at] == (Line{key_line, "\r\n"}));
    for (std::size_t i = at + 1; i < after.size(); ++i) FUZZ_CHECK(after[i] == before[i - added]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const bool missing = in.ConsumeIntegralInRange(0, 15) == 0;
    const char* section = kSections[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSections) - 1)];
    const char* key = kKeys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)];
    const int value_kind = in.ConsumeIntegralInRange(0, 7);
    const auto value_at = in.ConsumeIntegral<std::uint16_t>();
    const auto value_size = in.ConsumeIntegral<std::uint8_t>();
    const std::string def = in.ConsumeBool() ? "<none>" : "";
    const std::string file_bytes = missing ? std::string() : in.ConsumeRemainingBytesAsString();

    // The value: a piece of the file itself (realistic GBK text, quotes, blanks and all), an
    // awkward one, or one longer than a value may be.
    std::string value;
    const std::string_view piece =
        std::string_view(file_bytes).substr(std::min<std::size_t>(value_at, file_bytes.size()), value_size);
    switch (value_kind) {
        case 4:
            value = kTrickyValues[value_size % std::size(kTrickyValues)];
            break;
        case 5:
            value = "\"" + std::string(piece) + "\"";
            break;
        case 6:
            value = " '" + std::string(piece) + "'\t";
            break;
        case 7:  // seldom: every read walks the whole value
            while (value.size() < store::kMaxValueBytes - 4)
                value += piece.empty() ? std::string_view("v") : piece;
            value.resize(store::kMaxValueBytes - 4 + value_size % 9);
            break;
        default:
            value = piece;
    }

    const std::filesystem::path path = private_dir() / store::kConfigFileName;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (!missing) put_file(path, file_bytes);
    const store::ConfigFile config(path);

    const std::vector<Probe> probes = probes_for(file_bytes);
    std::vector<std::string> before;
    for (const Probe& p : probes) {
        before.push_back(config.read(p.section, p.key, def));
        FUZZ_CHECK(before.back() == expected_read(file_bytes, p.section_gbk, p.key_gbk, def));
    }

    // A value with a line break is written as it is, but the file cannot hold it on one line:
    // what follows the break becomes lines of its own. The line checks then run on a write of
    // a one-line stand-in, and the real write must differ from that only by the value's bytes.
    const std::size_t line_break = value.find_first_of("\r\n");
    std::string one_line = value;
    if (line_break != std::string::npos) {
        one_line = "<stand-in";
        while (file_bytes.find(one_line) != std::string::npos) one_line += "-";
        one_line += ">";
    }
    config.write(section, key, one_line);
    const std::string written = file_text(path);
    const std::string section_gbk = text::gbk(section), key_gbk = text::gbk(key);
    FUZZ_CHECK(config.read(section, key, def) == cleaned(one_line));
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const bool the_written_key =
            same_name(probes[i].section_gbk, section_gbk) && same_name(probes[i].key_gbk, key_gbk);
        FUZZ_CHECK(config.read(probes[i].section, probes[i].key, def) ==
                   (the_written_key ? cleaned(one_line) : before[i]));
    }
    check_only_the_key_line_changed(file_bytes, written, "[" + section_gbk + "]", key_gbk + "=" + one_line);

    if (line_break != std::string::npos) {
        std::filesystem::remove(path, ec);
        if (!missing) put_file(path, file_bytes);
        config.write(section, key, value);
        std::string expected = written;
        expected.replace(expected.find(one_line), one_line.size(), value);
        FUZZ_CHECK(file_text(path) == expected);
        FUZZ_CHECK(config.read(section, key, def) == cleaned(value.substr(0, line_break)));
    }
    return 0;
}
