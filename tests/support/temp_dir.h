#pragma once
// A fresh folder per test, removed afterwards with everything in it, with helpers to put exact
// bytes in files and read them back. Names are UTF-8 (Chinese file names included) on every
// system and may contain sub-folders ("奖品图片/3.jpg"). Plain C++: the core's tests use it on
// Windows too, and the widget tests take its paths to Qt with qt_path.h.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8_path.h"

namespace tirabel::testing {

class TempDir {
public:
    TempDir() {
        std::random_device entropy;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate =
                std::filesystem::temp_directory_path() / ("tirabel-test-" + std::to_string(entropy()));
            if (std::filesystem::create_directory(candidate)) path_ = candidate;
        }
        if (path_.empty()) throw std::runtime_error("no temporary folder");
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / text::utf8_path(name); }
    std::filesystem::path file(std::string_view name) const { return *this / name; }

    // Writes the bytes exactly as given, creating missing folders on the way.
    void write(std::string_view name, std::string_view bytes) const;
    // The whole file as bytes; empty when it does not exist (use exists() to tell the two apart).
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const { return std::filesystem::exists(file(name)); }
    void make_folder(std::string_view name) const { std::filesystem::create_directories(file(name)); }

private:
    std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write fixture " + text::utf8_string(file));
}

inline std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names of the files and folders in `folder`, sorted; none for a folder that is not there.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(text::utf8_string(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

inline void TempDir::write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path target = file(name);
    std::filesystem::create_directories(target.parent_path());
    write_bytes(target, bytes);
}

inline std::string TempDir::read(std::string_view name) const { return read_bytes(file(name)); }

}  // namespace tirabel::testing
