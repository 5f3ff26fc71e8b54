#pragma once
// peizhi.a: the INI-style configuration file in GBK. No cache: every read consults the file
// and every write changes it at once (written to a temporary file and renamed over the old
// one, so a crash never leaves it truncated).
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "store/config_keys.h"

namespace tirabel::store {

inline constexpr const char* kConfigFileName = "peizhi.a";

class ConfigFile {
public:
    // The file lives at `path` (normally run_directory / "peizhi.a").
    explicit ConfigFile(std::filesystem::path path);

    // Section and key are program literals in UTF-8; they are matched against the file's
    // GBK names with ASCII letters case-insensitive. Values in and out are GBK bytes.
    // Returns the first matching key's value, blanks trimmed and one pair of matching
    // quotes removed, cut to 10239 bytes; `def` when the file, section or key is missing.
    std::string read(std::string_view section, std::string_view key, std::string_view def = {}) const;

    // Replaces the key's line in place, or inserts it after the section's last key line, or
    // appends the section. Every other line is kept byte for byte. Failures are silent.
    void write(std::string_view section, std::string_view key, std::string_view value) const;

    // Yes exactly when read() gives "真".
    bool read_flag(std::string_view section, std::string_view key) const;

    // "真" for yes, "假" for no, as GBK bytes.
    static std::string flag_text(bool yes);

    // The same for a key of the table (config_keys.h), which is how the program names its keys:
    // a missing key reads as the key's fallback.
    std::string read(const ConfigKey& key) const;
    void write(const ConfigKey& key, std::string_view value) const;
    bool read_flag(const ConfigKey& key) const;
    void write_flag(const ConfigKey& key, bool yes) const { write(key, flag_text(yes)); }

    // Gives the file the hidden attribute alone (read-only and archive cleared). Linux has no
    // such attribute: nothing happens there. A missing file stays missing.
    void mark_hidden() const;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The bytes of a configuration file with the key set as ConfigFile::write sets it.
std::string with_value(std::string data, std::string_view section, std::string_view key,
                       std::string_view value);
inline std::string with_value(std::string data, const ConfigKey& key, std::string_view value) {
    return with_value(std::move(data), key.section, key.name, value);
}

// Longest value read() returns.
inline constexpr std::size_t kMaxValueBytes = 10239;

}  // namespace tirabel::store
