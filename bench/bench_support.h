#pragma once
// Shared pieces of the benchmarks: temporary folders, generated participant lists, medians.
// Generated files are made once per run and shared by every benchmark that needs them.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "store/pool_file.h"
#include "text/codec.h"

namespace tirabel::bench {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tirabel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path file(std::string_view name) const { return path_ / fs::u8path(name); }

    void write(std::string_view name, std::string_view bytes) const {
        std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + file(name).string());
    }

private:
    fs::path path_;
};

// `n` participant lines as an organiser exports them: a ticket number, a space and a Chinese
// name of two or three characters, CR LF after every line. GBK bytes, or UTF-8 when `utf8`.
inline std::string participant_lines(std::size_t n, bool utf8) {
    static const char* const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴",
                                            "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
    static const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                         "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平",
                                         "刚", "桂", "英", "华", "三", "丰", "晓", "东", "文", "博"};
    const auto encode = [utf8](const char* s) { return utf8 ? std::string(s) : text::gbk(s); };
    std::vector<std::string> surnames, given;
    for (const char* s : kSurnames) surnames.push_back(encode(s));
    for (const char* s : kGiven) given.push_back(encode(s));

    std::string out;
    out.reserve(n * 18);
    std::uint64_t x = 0x243F6A8885A308D3ULL;
    char ticket[24];
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;  // xorshift: varied names without the cost of a real engine
        x ^= x >> 7;
        x ^= x << 17;
        std::snprintf(ticket, sizeof ticket, "A%07zu ", i + 1);
        out += ticket;
        out += surnames[x % std::size(kSurnames)];
        out += given[(x >> 8) % std::size(kGiven)];
        if ((x >> 20) % 4 == 0) out += given[(x >> 28) % std::size(kGiven)];
        out += "\r\n";
    }
    return out;
}

inline constexpr std::size_t kLargePool = 1'000'000;

// A run directory holding only a participant list.
class PoolDir {
public:
    PoolDir(std::size_t entries, bool utf8) : entries_(entries) {
        dir_.write(store::kPoolFileName, participant_lines(entries, utf8));
        bytes_ = fs::file_size(pool_file());
    }
    const fs::path& path() const { return dir_.path(); }
    fs::path pool_file() const { return dir_.file(store::kPoolFileName); }
    std::size_t entries() const { return entries_; }
    std::uintmax_t bytes() const { return bytes_; }

private:
    TempDir dir_;
    std::size_t entries_;
    std::uintmax_t bytes_ = 0;
};

// The million-entry list in GBK, made on first use.
inline const PoolDir& large_gbk_pool() {
    static const PoolDir dir(kLargePool, false);
    return dir;
}

inline const PoolDir& large_utf8_pool() {
    static const PoolDir dir(kLargePool, true);
    return dir;
}

inline const PoolDir& one_line_pool() {
    static const PoolDir dir(1, false);
    return dir;
}

// Milliseconds since `t0` on the steady clock.
inline double ms_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2.0;
}

inline constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace tirabel::bench
