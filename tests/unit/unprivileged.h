#pragma once
// Permission bits do not bind the super-user, and the test machines run as root. A test about
// an unreadable or read-only file begins with TIRABEL_RUN_UNPRIVILEGED(): as root it runs the
// same test again in a child process as the user nobody and reports that run's result; as
// anybody else it goes on with the test body. The path it guards runs either way.
namespace tirabel::testing {

// True when the caller should run the test body itself. As root it first runs the test as
// nobody and records a failure if that run did not pass; then it returns `also_as_root` (for a
// test whose body means something for both).
bool run_unprivileged_when_root(bool also_as_root = false);

}  // namespace tirabel::testing

#define TIRABEL_RUN_UNPRIVILEGED()                                     \
    do {                                                               \
        if (!::tirabel::testing::run_unprivileged_when_root()) return; \
    } while (false)

// The same, but as root the body then runs as root as well.
#define TIRABEL_ALSO_RUN_UNPRIVILEGED() ::tirabel::testing::run_unprivileged_when_root(true)
