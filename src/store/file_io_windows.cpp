// Files on Windows (Win32 calls, names as UTF-16).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "store/file_io.h"
#include "store/file_io_platform.h"
#include "text/long_path.h"
#include "text/utf8_path.h"

namespace tirabel::store {

namespace {

// Closes the handle on every way out.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid()) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    bool close() { return ::CloseHandle(release()) != 0; }
    HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

private:
    HANDLE h_;
};

bool missing_error(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Others may read, replace or delete the file while we have it open: our hold must never be
// what makes the next write of the file fail.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool write_all(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool seek_to(HANDLE h, std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

// Opens `path` for reading when it is a disk file of at most `limit` bytes and gives its size;
// an invalid handle with `status` set otherwise (`missing` when nothing is there). The name is
// looked at before it is opened: a device name (CON, COM1, a pipe) is opened only to be
// refused, and opening some of them can wait or have effects of its own.
HANDLE open_regular(const std::filesystem::path& name, std::size_t limit, ReadStatus& status,
                    std::size_t& size) {
    status = ReadStatus::failed;
    const std::filesystem::path path = text::long_path(name);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        if (missing_error(::GetLastError())) status = ReadStatus::missing;
        return INVALID_HANDLE_VALUE;
    }
    const auto stated = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || stated > limit) return INVALID_HANDLE_VALUE;
    Handle h(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid()) {
        if (missing_error(::GetLastError())) status = ReadStatus::missing;
        return INVALID_HANDLE_VALUE;
    }
    // Checked again on what was opened: the name may point elsewhere by now.
    LARGE_INTEGER opened{};
    if (::GetFileType(h.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(h.get(), &opened) ||
        opened.QuadPart < 0 || static_cast<std::uint64_t>(opened.QuadPart) > limit)
        return INVALID_HANDLE_VALUE;
    status = ReadStatus::ok;
    size = static_cast<std::size_t>(opened.QuadPart);
    return h.release();
}

// Without a temporary file (a folder that cannot be written to, holding a file that can) the
// file is rewritten where it is: losing the operator's change would be worse. Its old content
// stays in memory until the new one is on the disk and goes back in when the write fails half
// way (a full disk), so a failure still leaves the old file.
bool write_in_place(const std::filesystem::path& path, std::string_view bytes) {
    // `path` is in its long form already.
    Handle h(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!h.valid() || ::GetFileType(h.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(h.get(), &size) ||
        size.QuadPart > static_cast<LONGLONG>(kListLimit))
        return false;
    std::string old(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t got = 0;
    while (got < old.size()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(old.size() - got, 1u << 30));
        if (!::ReadFile(h.get(), old.data() + got, chunk, &n, nullptr)) return false;
        if (n == 0) break;
        got += n;
    }
    old.resize(got);
    if (seek_to(h.get(), 0) && write_all(h.get(), bytes) && ::SetEndOfFile(h.get()) &&
        ::FlushFileBuffers(h.get()))
        return h.close();
    if (seek_to(h.get(), 0) && write_all(h.get(), old) && ::SetEndOfFile(h.get()))
        ::FlushFileBuffers(h.get());
    return false;
}

}  // namespace

bool readable_file(const std::filesystem::path& path, std::size_t limit) {
    ReadStatus status;
    std::size_t size = 0;
    Handle h(open_regular(path, limit, status, size));
    return h.valid();
}

FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t limit,
                          void (*before_filling)(const void* buffer, std::size_t size)) {
    FileBytes result;
    std::size_t size = 0;
    Handle h(open_regular(path, limit, result.status, size));
    if (!h.valid()) return result;
    return read_opened_file(size, limit, before_filling, [&h](char* into, std::size_t room) -> long long {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
        return ::ReadFile(h.get(), into, chunk, &n, nullptr) ? static_cast<long long>(n) : -1;
    });
}

namespace {

// Another program holds the file (a virus scanner, a sync client, a spreadsheet program)
bool held_error(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// One try of write_file_atomically; `held` tells whether it failed because another program
// holds the file.
bool write_once(const std::filesystem::path& name, std::string_view bytes, bool& held) {
    static std::atomic<unsigned> counter{0};
    held = false;
    const std::filesystem::path path = text::long_path(name);
    // Someone made the file read-only: it is not ours to replace.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool had_file = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (had_file && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    // The new file is made with the old one's hidden and system attributes: the configuration
    // stays hidden through every save, and never shows for a moment.
    const DWORD kept = had_file ? attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) : 0;

    std::filesystem::path dir = name.parent_path();
    if (dir.empty()) dir = ".";
    const std::string base = temporary_name_prefix(name);
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFF);

    std::filesystem::path temp;
    HANDLE raw = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
        temp = text::long_path(
            dir / text::utf8_path(base + std::to_string(stamp) + "-" + std::to_string(counter++)));
        raw = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (raw == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS &&
            ::GetLastError() != ERROR_ALREADY_EXISTS)
            return had_file && write_in_place(path, bytes);
    }
    if (raw == INVALID_HANDLE_VALUE) return false;
    Handle h(raw);
    bool ok = write_all(h.get(), bytes) && ::FlushFileBuffers(h.get());
    ok = h.close() && ok;
    // Moved over the old file in one step, and not reported done before the move is on the disk.
    if (ok &&
        !::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ok = false;
        // "Access denied" is also what a move over a file held open without leave to delete
        // it says: the file itself tells which.
        held = held_error(error);
        if (!held && error == ERROR_ACCESS_DENIED) {
            Handle probe(::CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
            held = !probe.valid() && held_error(::GetLastError());
        }
    }
    if (!ok) ::DeleteFileW(temp.c_str());
    return ok;
}

// A scanner or a sync client lets go of a file within a few tens of milliseconds.
constexpr int kHeldRetryMs[] = {20, 40, 80, 120};

}  // namespace

bool write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    bool held = false;
    if (write_once(path, bytes, held)) return true;
    for (const int ms : kHeldRetryMs) {
        if (!held) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (write_once(path, bytes, held)) return true;
    }
    return false;
}

std::uint64_t current_process() { return ::GetCurrentProcessId(); }

bool process_ended(std::uint64_t id) {
    Handle h(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
    if (!h.valid()) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    DWORD code = 0;
    return ::GetExitCodeProcess(h.get(), &code) && code != STILL_ACTIVE;
}

void set_hidden_attribute(const std::filesystem::path& path) {
    ::SetFileAttributesW(text::long_path(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
}

void advise_huge_pages(const void*, std::size_t) {}  // large pages need a privilege; not worth it

}  // namespace tirabel::store
