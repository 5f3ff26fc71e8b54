// On Linux the return from main ends the program: its threads end with their destructors, and
// one left stuck in a sound server is ended with the process.
#include "platform/process_end.h"

namespace tirabel::platform {

void end_process(int) {}

}  // namespace tirabel::platform
