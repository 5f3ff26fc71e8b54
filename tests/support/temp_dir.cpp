/*
 * Makes a uniquely named folder under the system's temporary directory for one test, removes it
 * with everything inside on destruction, and reads and writes files by names relative to it.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace tirabel::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tirabel-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so after it succeeds the string holds the
    // created folder's name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Errors are dropped so the destructor never throws, even when the folder is already gone.
    std::filesystem::remove_all(path_, ignored);
}

QString TempDir::qpath() const { return QString::fromStdString(path_.string()); }

std::filesystem::path TempDir::file(std::string_view name) const { return path_ / std::string(name); }

QString TempDir::qfile(std::string_view name) const { return QString::fromStdString(file(name).string()); }

void TempDir::write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path target = file(name);
    // Missing parent folders are created so names with sub-folders work; trunc discards any
    // earlier content.
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + target.string());
}

std::string TempDir::read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(std::string_view name) const { return std::filesystem::exists(file(name)); }

void TempDir::make_folder(std::string_view name) const { std::filesystem::create_directories(file(name)); }

}  // namespace tirabel::testing
