#pragma once
// A temporary run directory for one test, removed with everything in it at the end. Names are
// UTF-8 (Chinese file names included) and may contain sub-folders ("奖品图片/3.jpg").
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace tirabel::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as Qt takes it, e.g. for a run directory argument.
    QString qpath() const;
    std::filesystem::path file(std::string_view name) const;
    QString qfile(std::string_view name) const;

    // Writes the bytes exactly as given, creating missing folders on the way.
    void write(std::string_view name, std::string_view bytes) const;
    // The whole file as bytes; empty when it does not exist (use exists() to tell the two apart).
    std::string read(std::string_view name) const;
    bool exists(std::string_view name) const;
    void make_folder(std::string_view name) const;

private:
    std::filesystem::path path_;
};

}  // namespace tirabel::testing
