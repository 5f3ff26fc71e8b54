// The results file on Linux (POSIX calls).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "draw/results_file.h"
#include "text/utf8_path.h"

namespace tirabel::draw::results_file {

namespace fs = std::filesystem;

namespace {

// Writes as much of `bytes` as the file takes, riding over short writes and interrupted
// calls; returns how many bytes went in (all of them unless something failed).
std::size_t write_some(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closing can report a delayed write error, so its result counts.
    bool close() {
        if (fd_ < 0) return true;
        int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

// After a rename the new name lives only in the folder's in-memory entry until the folder
// itself is flushed; a power cut could otherwise bring back the old file.
void sync_folder(const fs::path& folder) {
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
}

Fault fault_of(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return Fault::read_only;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Fault::disk_full;
        default:
            return Fault::other;
    }
}

Identity identity_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uintmax_t>(st.st_size)};
}

}  // namespace

Fault replace(const fs::path& file, std::string_view bytes) {
    const fs::path folder = file.parent_path();
    struct stat old_stat {};
    const bool had_file = ::stat(file.c_str(), &old_stat) == 0 && S_ISREG(old_stat.st_mode);
    // Someone made the file read-only: it is not ours to replace. The mode bits count even
    // for the super-user, who could write through them.
    if (had_file && ((old_stat.st_mode & 0222) == 0 || ::access(file.c_str(), W_OK) != 0))
        return Fault::read_only;

    // A fresh name in the same folder, created exclusively so nothing else is ever clobbered.
    static unsigned counter = 0;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // ".NAME.tmp-PID-N": the name the start-up clean-up removes once process PID has gone
        // (store::remove_leftover_temporaries), so a write killed half way leaves nothing for good.
        temp = folder / text::utf8_path("." + text::utf8_string(file.filename()) + ".tmp-" +
                                        std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fault_of(errno);
    }
    if (fd < 0) return Fault::other;

    FileDescriptor out(fd);
    // Keep the permissions someone gave the old file.
    if (had_file) ::fchmod(out.get(), old_stat.st_mode & 07777);
    int error = 0;
    bool ok = write_some(out.get(), bytes) == bytes.size() && ::fsync(out.get()) == 0;
    if (!ok) error = errno;
    if (!out.close() && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fault_of(error);
    }
    sync_folder(folder);
    return Fault::none;
}

bool identify(const fs::path& file, Identity& identity) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    identity = identity_of(st);
    return true;
}

void flush(const fs::path& file) {
    FileDescriptor out(::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (out.valid()) ::fdatasync(out.get());
}

// O_NONBLOCK changes nothing for a regular file, but a FIFO put in its place must not hold the
// draw up in open(); identify() sends anything but a regular file to a whole rewrite.
Appender::Appender(const fs::path& file)
    : handle_(::open(file.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC)) {
    if (handle_ < 0) fault_ = fault_of(errno);
}

Appender::~Appender() { close(); }

bool Appender::identify(Identity& identity) const {
    struct stat st {};
    if (handle_ < 0 || ::fstat(static_cast<int>(handle_), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    identity = identity_of(st);
    return true;
}

std::size_t Appender::write_some(std::string_view bytes) {
    const std::size_t done = results_file::write_some(static_cast<int>(handle_), bytes);
    if (done < bytes.size()) fault_ = fault_of(errno);
    return done;
}

bool Appender::flush() {
    if (::fdatasync(static_cast<int>(handle_)) == 0) return true;
    fault_ = fault_of(errno);
    return false;
}

bool Appender::truncate(std::uintmax_t size) {
    return ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0;
}

bool Appender::close() {
    if (handle_ < 0) return true;
    const int rc = ::close(static_cast<int>(handle_));
    handle_ = -1;
    return rc == 0;
}

std::tm local_time(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

}  // namespace tirabel::draw::results_file
