#include "store/file_io.h"

#include <fcntl.h>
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

int open_for_reading(const std::filesystem::path& path, std::size_t limit, ReadStatus& status) {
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
    return fd;
}

bool readable_file(const std::filesystem::path& path, std::size_t limit) {
    ReadStatus status;
    const int fd = open_for_reading(path, limit, status);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t limit) {
    FileBytes result;
    Fd fd(open_for_reading(path, limit, result.status));
    if (fd.get() < 0) return result;
    result.status = ReadStatus::failed;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return result;
    // Read until the end rather than trusting the size: the file may change under us. One
    // spare byte lets the usual case end with a single short read, and shows a file that grew
    // past the limit.
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    result.bytes.resize(size + 1 < 4096 ? 4096 : size + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == result.bytes.size()) {
            if (used > limit) {
                result.bytes.clear();
                return result;
            }
            result.bytes.resize(std::min(result.bytes.size() * 2, limit + 1));
        }
        ssize_t n = ::read(fd.get(), result.bytes.data() + used, result.bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.bytes.clear();
            return result;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > limit) {
        result.bytes.clear();
        return result;
    }
    result.bytes.resize(used);
    result.status = ReadStatus::ok;
    return result;
}

bool write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::string base = ".";
    base += path.filename().string();
    base += ".tmp-";
    base += std::to_string(::getpid());
    base += '-';
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0xFFFFFF);

    std::filesystem::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = dir / (base + std::to_string(stamp) + "-" + std::to_string(counter++));
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return false;
    }
    if (raw < 0) return false;
    Fd fd(raw);

    bool ok = true;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ok = ::fchmod(fd.get(), st.st_mode & 07777) == 0;
    }
    ok = ok && write_all(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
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
