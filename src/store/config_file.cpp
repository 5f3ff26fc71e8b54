#include "store/config_file.h"

#include <optional>

#include "store/file_io.h"
#include "text/codec.h"

namespace tirabel::store {

namespace {

// One line of the file: [begin, content_end) is its text, [content_end, end) its line end
// (LF, CR LF, a lone CR, or nothing on the last line).
struct Line {
    std::size_t begin = 0;
    std::size_t content_end = 0;
    std::size_t end = 0;
};

bool next_line(std::string_view data, std::size_t pos, Line& line) {
    if (pos >= data.size()) return false;
    std::size_t i = pos;
    while (i < data.size() && data[i] != '\n' && data[i] != '\r') ++i;
    line.begin = pos;
    line.content_end = i;
    if (i < data.size()) {
        i += (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ? 2 : 1;
    }
    line.end = i;
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

enum class LineKind { other, section, key };

struct ParsedLine {
    LineKind kind = LineKind::other;
    std::string_view name;   // section or key name
    std::string_view value;  // key lines: the raw text after the first '=', untrimmed
};

ParsedLine parse_line(std::string_view content) {
    ParsedLine parsed;
    std::string_view t = trim(content);
    if (t.empty() || t.front() == ';') return parsed;
    if (t.front() == '[') {
        // ']' can be the trail byte of a Chinese character: walk by character.
        for (std::size_t i = 1; i < t.size(); i += text::gbk_char_length(t, i)) {
            if (t[i] == ']') {
                parsed.kind = LineKind::section;
                parsed.name = trim(t.substr(1, i - 1));
                return parsed;
            }
        }
    }
    // '=' is below every GBK trail byte, so a plain byte search is safe here.
    std::size_t eq = content.find('=');
    if (eq == std::string_view::npos) return parsed;
    parsed.kind = LineKind::key;
    parsed.name = trim(content.substr(0, eq));
    parsed.value = content.substr(eq + 1);
    return parsed;
}

std::string_view clean_value(std::string_view raw) {
    // A NUL ends the value, as it ends a line's text in the participant list: nothing after it
    // may reach a title, a level name or a results line.
    std::string_view v = trim(raw.substr(0, raw.find('\0')));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    if (v.size() > kMaxValueBytes) v = v.substr(0, kMaxValueBytes);
    return v;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compare with ASCII letters case-insensitive, but only where the letter is a character
// of its own: the trail byte of a Chinese character must match exactly.
bool names_equal(std::string_view in_file, std::string_view wanted) {
    if (in_file.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < in_file.size();) {
        std::size_t len = text::gbk_char_length(in_file, i);
        if (len == 2) {
            if (in_file[i] != wanted[i] || in_file[i + 1] != wanted[i + 1]) return false;
        } else if (ascii_lower(in_file[i]) != ascii_lower(wanted[i])) {
            return false;
        }
        i += len;
    }
    return true;
}

}  // namespace

ConfigFile::ConfigFile(std::filesystem::path path) : path_(std::move(path)) {}

std::string ConfigFile::read(std::string_view section, std::string_view key, std::string_view def) const {
    FileBytes file = read_file_bytes(path_, kSettingsLimit);
    if (file.status != ReadStatus::ok) return std::string(def);
    const std::string section_gbk = text::from_utf8(section);
    const std::string key_gbk = text::from_utf8(key);
    std::string_view data = file.bytes;

    // Sections of the same name are searched in file order; the first key found wins.
    bool in_section = false;
    Line line;
    for (std::size_t pos = 0; next_line(data, pos, line); pos = line.end) {
        ParsedLine parsed = parse_line(data.substr(line.begin, line.content_end - line.begin));
        if (parsed.kind == LineKind::section) {
            in_section = names_equal(parsed.name, section_gbk);
        } else if (parsed.kind == LineKind::key && in_section && names_equal(parsed.name, key_gbk)) {
            return std::string(clean_value(parsed.value));
        }
    }
    return std::string(def);
}

std::string with_value(std::string data, std::string_view section, std::string_view key,
                       std::string_view value) {
    const std::string section_gbk = text::from_utf8(section);
    const std::string key_gbk = text::from_utf8(key);
    std::string key_line = key_gbk + "=";
    key_line.append(value);

    std::optional<Line> section_line;
    std::optional<Line> last_key_line;
    std::optional<Line> existing;
    Line line;
    for (std::size_t pos = 0; next_line(data, pos, line); pos = line.end) {
        ParsedLine parsed =
            parse_line(std::string_view(data).substr(line.begin, line.content_end - line.begin));
        if (parsed.kind == LineKind::section) {
            if (section_line) break;  // only the first section of that name takes the key
            if (names_equal(parsed.name, section_gbk)) section_line = line;
        } else if (parsed.kind == LineKind::key && section_line) {
            if (names_equal(parsed.name, key_gbk)) {
                existing = line;
                break;
            }
            last_key_line = line;
        }
    }

    std::string out;
    if (existing) {
        // Replace the text of the line only; its own line end stays as it was.
        out.reserve(data.size() + key_line.size());
        out.append(data, 0, existing->begin);
        out += key_line;
        out.append(data, existing->content_end, std::string::npos);
    } else if (section_line) {
        const Line& anchor = last_key_line ? *last_key_line : *section_line;
        out.reserve(data.size() + key_line.size() + 4);
        out.append(data, 0, anchor.end);
        // The last line of a reset file has no line end; the new key still gets a line of its own.
        if (anchor.end == anchor.content_end) out += "\r\n";
        out += key_line;
        out += "\r\n";
        out.append(data, anchor.end, std::string::npos);
    } else {
        out = std::move(data);
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
        out += "[" + section_gbk + "]\r\n";
        out += key_line;
        out += "\r\n";
    }
    return out;
}

void ConfigFile::write(std::string_view section, std::string_view key, std::string_view value) const {
    FileBytes file = read_file_bytes(path_, kSettingsLimit);
    if (file.status == ReadStatus::failed) return;  // never overwrite what we could not read
    // A failed write is silent: the next one tries again.
    write_file_atomically(path_, with_value(std::move(file.bytes), section, key, value));
}

bool ConfigFile::read_flag(std::string_view section, std::string_view key) const {
    return read(section, key) == flag_text(true);
}

std::string ConfigFile::read(const ConfigKey& key) const {
    return read(key.section, key.name, text::gbk(key.fallback));
}

void ConfigFile::write(const ConfigKey& key, std::string_view value) const {
    write(key.section, key.name, value);
}

bool ConfigFile::read_flag(const ConfigKey& key) const { return read_flag(key.section, key.name); }

std::string ConfigFile::flag_text(bool yes) { return text::gbk(yes ? "真" : "假"); }

void ConfigFile::mark_hidden() const { set_hidden_attribute(path_); }

}  // namespace tirabel::store
