#pragma once
#include <sys/resource.h>

#include <csignal>

namespace tirabel::testing {

// A disk that fills up: the file may grow to `bytes` and no further. Beyond that a write stops
// short and the next one fails, as on a full disk (EFBIG here, ENOSPC there).
class DiskRoom {
public:
    explicit DiskRoom(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskRoom() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }
    DiskRoom(const DiskRoom&) = delete;
    DiskRoom& operator=(const DiskRoom&) = delete;

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

}  // namespace tirabel::testing
