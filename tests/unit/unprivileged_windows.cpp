// Windows: the read-only attribute binds administrators too, so a test runs as it is.
#include "unprivileged.h"

namespace tirabel::testing {

bool run_unprivileged_when_root(bool) { return true; }

}  // namespace tirabel::testing
