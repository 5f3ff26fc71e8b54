// The results file on Windows (Win32 calls, names as UTF-16).
#include <windows.h>

#include <algorithm>
#include <string>

#include "draw/results_file.h"
#include "text/long_path.h"
#include "text/utf8_path.h"

namespace tirabel::draw::results_file {

namespace fs = std::filesystem;

namespace {

// Others may read the file, or replace or delete it, while we have it open (an explorer
// preview, an editor): our hold must never be what makes the next write fail.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::size_t write_some(HANDLE h, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(h, bytes.data() + done, chunk, &n, nullptr) || n == 0) break;
        done += n;
    }
    return done;
}

Fault fault_of(DWORD error) {
    switch (error) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return Fault::held;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_FILE_READ_ONLY:
            return Fault::read_only;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_FILE_TOO_LARGE:
            return Fault::disk_full;
        default:
            return Fault::other;
    }
}

// A spreadsheet program opens a text file so that no one else may write it, and then the
// move over it fails with "access denied", the same word as for a file we may not write. The
// two differ in whether the file can be opened to be replaced at all.
// `target` is the file's name in its long form.
Fault held_or(const std::filesystem::path& target, Fault otherwise) {
    const HANDLE h = ::CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
        return otherwise;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? Fault::held : otherwise;
}

bool identity_of(HANDLE h, Identity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    identity.size = (std::uintmax_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return true;
}

}  // namespace

Fault replace(const fs::path& file, std::string_view bytes) {
    const fs::path target = text::long_path(file);
    // Someone made the file read-only: it is not ours to replace.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool had_file = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (had_file && (attributes & FILE_ATTRIBUTE_READONLY)) return Fault::read_only;
    // Held by another program: no point writing a whole copy that cannot take its place.
    if (had_file && held_or(target, Fault::none) == Fault::held) return Fault::held;
    // The new file is made with the old one's hidden and system attributes, so the move never
    // shows a hidden file for a moment, or for good.
    const DWORD kept = had_file ? attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) : 0;

    // A fresh name in the same folder, created exclusively so nothing else is ever clobbered.
    static unsigned counter = 0;
    fs::path temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        // ".NAME.tmp-PID-N", as the start-up clean-up knows our temporary files.
        temp = text::long_path(file.parent_path() /
                               text::utf8_path("." + text::utf8_string(file.filename()) + ".tmp-" +
                                               std::to_string(::GetCurrentProcessId()) + "-" +
                                               std::to_string(++counter)));
        h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = ::GetLastError();
        if (h == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return fault_of(error);
    }
    if (h == INVALID_HANDLE_VALUE) return Fault::other;
    DWORD error = ERROR_SUCCESS;
    bool ok = write_some(h, bytes) == bytes.size() && ::FlushFileBuffers(h);
    if (!ok) error = ::GetLastError();
    if (!::CloseHandle(h) && ok) {
        ok = false;
        error = ::GetLastError();
    }
    // One step over the old file, not reported done before the move itself is on the disk.
    if (ok &&
        !::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = ::GetLastError();
    }
    if (ok) return Fault::none;
    ::DeleteFileW(temp.c_str());
    const Fault fault = fault_of(error);
    // Taken between our look and the move.
    return fault == Fault::read_only && had_file ? held_or(target, fault) : fault;
}

bool identify(const fs::path& file, Identity& identity) {
    const HANDLE h = ::CreateFileW(text::long_path(file).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = identity_of(h, identity);
    ::CloseHandle(h);
    return ok;
}

void flush(const fs::path& file) {
    const HANDLE h = ::CreateFileW(text::long_path(file).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    if (::GetFileType(h) == FILE_TYPE_DISK) ::FlushFileBuffers(h);
    ::CloseHandle(h);
}

// Opened for writing, and every write put at the end, as O_APPEND does: the handle must also
// be able to cut the file back, which a handle for appending alone cannot.
Appender::Appender(const fs::path& file) {
    const HANDLE h = ::CreateFileW(text::long_path(file).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                   kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        handle_ = reinterpret_cast<std::intptr_t>(h);
    else
        fault_ = fault_of(::GetLastError());
}

Appender::~Appender() { close(); }

bool Appender::identify(Identity& identity) const {
    return handle_ != -1 && identity_of(reinterpret_cast<HANDLE>(handle_), identity);
}

std::size_t Appender::write_some(std::string_view bytes) {
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    const LARGE_INTEGER zero{};
    const std::size_t done =
        ::SetFilePointerEx(h, zero, nullptr, FILE_END) ? results_file::write_some(h, bytes) : 0;
    if (done < bytes.size()) fault_ = fault_of(::GetLastError());
    return done;
}

bool Appender::flush() {
    if (::FlushFileBuffers(reinterpret_cast<HANDLE>(handle_))) return true;
    fault_ = fault_of(::GetLastError());
    return false;
}

bool Appender::truncate(std::uintmax_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), FileEndOfFileInfo, &end,
                                        sizeof end) != 0;
}

bool Appender::close() {
    if (handle_ == -1) return true;
    const bool ok = ::CloseHandle(reinterpret_cast<HANDLE>(handle_)) != 0;
    handle_ = -1;
    return ok;
}

std::tm local_time(std::time_t when) {
    std::tm local{};
    localtime_s(&local, &when);
    return local;
}

}  // namespace tirabel::draw::results_file
