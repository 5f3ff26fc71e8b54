#include "store/file_io.h"

// Files on Linux (POSIX calls).
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include "store/file_io_platform.h"
#include "text/utf8_path.h"

namespace tirabel::store {

namespace {

// Closes the descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

namespace {

// Opens `path` for reading when it is a regular file of at most `limit` bytes, links followed,
// and gives its size; -1 with `status` set otherwise (`missing` when nothing is there).
int open_regular(const std::filesystem::path& path, std::size_t limit, ReadStatus& status,
                 std::size_t& size) {
    status = ReadStatus::failed;
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening a device
    // can have effects of its own.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) status = ReadStatus::missing;
        return -1;
    }
    if (!S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > limit) return -1;
    // The name may be pointed elsewhere in between: the opened file is checked again, and
    // O_NONBLOCK keeps even that case from waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) status = ReadStatus::missing;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > limit) {
        ::close(fd);
        return -1;
    }
    status = ReadStatus::ok;
    size = static_cast<std::size_t>(st.st_size);
    return fd;
}

}  // namespace

bool readable_file(const std::filesystem::path& path, std::size_t limit) {
    ReadStatus status;
    std::size_t size = 0;
    Fd fd(open_regular(path, limit, status, size));
    return fd.get() >= 0;
}

FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t limit,
                          void (*before_filling)(const void* buffer, std::size_t size)) {
    FileBytes result;
    std::size_t size = 0;
    Fd fd(open_regular(path, limit, result.status, size));
    if (fd.get() < 0) return result;
    return read_opened_file(size, limit, before_filling, [&fd](char* into, std::size_t room) -> long long {
        for (;;) {
            const ssize_t n = ::read(fd.get(), into, room);
            if (n >= 0 || errno != EINTR) return n;
        }
    });
}

namespace {

bool write_all_at(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Without a temporary file (a folder that cannot be written to, holding a file that can) the
// file is rewritten where it is: losing the operator's change would be worse. Its old content
// stays in memory until the new one is on the disk and goes back in when the write fails half
// way (a full disk), so a failure still leaves the old file.
bool write_in_place(const std::filesystem::path& path, std::string_view bytes) {
    Fd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string old(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < old.size()) {
        const ssize_t n = ::pread(fd.get(), old.data() + got, old.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    old.resize(got);
    if (write_all_at(fd.get(), bytes) && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 &&
        ::fsync(fd.get()) == 0) {
        return fd.close();
    }
    if (write_all_at(fd.get(), old)) {
        if (::ftruncate(fd.get(), static_cast<off_t>(old.size())) == 0) ::fsync(fd.get());
    }
    return false;
}

}  // namespace

bool write_file_atomically(const std::filesystem::path& name, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    // A link stands for the file it points to: that file is written and the link stays.
    struct stat link {};
    std::filesystem::path path = name;
    if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code ec;
        path = std::filesystem::weakly_canonical(name, ec);
        if (ec) return false;
    }

    // Someone made the file read-only: it is not ours to replace. The mode bits count even for
    // the super-user, who could write through them.
    struct stat st {};
    const bool had_file = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (had_file && ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0)) return false;

    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    const std::string base = temporary_name_prefix(path);
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFF);

    std::filesystem::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = dir / text::utf8_path(base + std::to_string(stamp) + "-" + std::to_string(counter++));
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return had_file && write_in_place(path, bytes);
    }
    if (raw < 0) return false;
    Fd fd(raw);

    bool ok = !had_file || ::fchmod(fd.get(), st.st_mode & 07777) == 0;
    ok = ok && write_all(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::uint64_t current_process() { return static_cast<std::uint64_t>(::getpid()); }

bool process_ended(std::uint64_t id) {
    return id < (1ULL << 31) && ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

void set_hidden_attribute(const std::filesystem::path&) {}  // Linux has no such attribute

void advise_huge_pages(const void* data, std::size_t size) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace tirabel::store
