#include "store/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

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
    result.status = ReadStatus::failed;
    // Read until the end rather than trusting the size: the file may change under us. One
    // spare byte lets the usual case end with a single short read, and shows a file that grew
    // past the limit.
    std::string& bytes = result.bytes;
    bytes.reserve(size + 1 < 4096 ? 4096 : size + 1);
    if (before_filling) before_filling(bytes.data(), bytes.capacity());
    bytes.resize(bytes.capacity());
    std::size_t used = 0;
    bool ok = true;
    for (;;) {
        if (used == bytes.size()) {
            ok = used <= limit;
            if (!ok) break;
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    if (!ok || used > limit) {
        bytes.clear();
        return result;
    }
    bytes.resize(used);
    result.status = ReadStatus::ok;
    return result;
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
    std::string base = ".";
    base += path.filename().string();
    base += kTemporaryMark;
    base += std::to_string(::getpid());
    base += '-';
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFF);

    std::filesystem::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = dir / (base + std::to_string(stamp) + "-" + std::to_string(counter++));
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

namespace {

// The process number in the name of one of our temporary files (".peizhi.a.tmp-<pid>-<stamp>-<n>"),
// or 0 for any other name.
pid_t temporary_owner(const std::string& name) {
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark == 0) return 0;
    const std::size_t digits = mark + std::string_view(kTemporaryMark).size();
    long long value = 0;
    std::size_t i = digits;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && value < (1LL << 31); ++i)
        value = value * 10 + (name[i] - '0');
    if (i == digits || i == name.size() || name[i] != '-' || value <= 0 || value >= (1LL << 31)) return 0;
    return static_cast<pid_t>(value);
}

}  // namespace

void remove_leftover_temporaries(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = temporary_owner(it->path().filename().string());
        if (owner == 0 || owner == ::getpid()) continue;
        // A program still running may be in the middle of its write.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        std::error_code type_ec;
        if (!it->is_symlink(type_ec) && it->is_regular_file(type_ec))
            std::filesystem::remove(it->path(), type_ec);
    }
}

bool copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target,
                          std::size_t limit) {
    std::error_code ec;
    // Reading the file and then replacing it would be harmless, but a name given twice can
    // also be a link to the target: the same file is never copied onto itself.
    if (std::filesystem::equivalent(source, target, ec)) return true;
    const FileBytes bytes = read_file_bytes(source, limit);
    return bytes.status == ReadStatus::ok && write_file_atomically(target, bytes.bytes);
}

}  // namespace tirabel::store
