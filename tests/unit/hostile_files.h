#pragma once
// Files that are not what their names promise: a FIFO (opening one for reading waits for a
// writer), a link to an endless device, a file far bigger than any real one (sparse, so it
// costs no disk). And a guard that frees code stuck in a FIFO's open, so a test of it fails
// instead of hanging.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

namespace tirabel::testing {

// Each of these takes the place of whatever the name held.
inline void make_fifo(const std::filesystem::path& file) {
    std::filesystem::remove(file);
    if (::mkfifo(file.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed: " + file.string());
}

inline void make_device_link(const std::filesystem::path& file) {
    std::filesystem::remove(file);
    std::filesystem::create_symlink("/dev/zero", file);
}

// `head` (say, a whole picture) followed by zeros up to `size` bytes.
inline void make_sparse_file(const std::filesystem::path& file, std::uintmax_t size,
                             std::string_view head = {}) {
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
        if (!out) throw std::runtime_error("cannot write fixture " + file.string());
    }
    std::filesystem::resize_file(file, size);
}

// While it lives, a second thread waits `grace`, then keeps opening the FIFOs for writing and
// closing them again: a reader stuck in open() gets past it and reads the end of the file.
// blocked() tells whether anybody was found waiting.
class FifoRelease {
public:
    explicit FifoRelease(std::vector<std::filesystem::path> fifos,
                         std::chrono::milliseconds grace = std::chrono::milliseconds(2000))
        : fifos_(std::move(fifos)), thread_([this, grace] { run(grace); }) {}
    ~FifoRelease() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

    bool blocked() const { return blocked_; }

private:
    void run(std::chrono::milliseconds grace) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, grace, [this] { return done_; })) return;
        while (!wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; })) {
            for (const auto& fifo : fifos_) {
                // Without a reader waiting this fails at once (ENXIO) and changes nothing.
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    blocked_ = true;
                    ::close(fd);
                }
            }
        }
    }

    std::vector<std::filesystem::path> fifos_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> blocked_{false};
    std::thread thread_;
};

}  // namespace tirabel::testing
