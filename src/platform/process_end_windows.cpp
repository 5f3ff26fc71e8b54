// On Windows the program ends itself once its loop has returned. By then every winner is on
// the disk (the exit syncs the results file) and every setting was written whole when it
// changed; what is left to do is taking down the windows and the threads, and that was where
// the program lingered: Wine without a window manager waits seconds for each window it hides,
// and a thread of the sound system (Media Foundation's own, or our sound thread when it did not
// end in time) kept the process, and with it the run folder, alive after its window had gone.
// A restart's new program waits for that folder. The system closes the files and drops the
// run lock of a process it ends.
#include <windows.h>

#include "platform/process_end.h"

namespace tirabel::platform {

void end_process(int status) {
    const UINT code = static_cast<UINT>(status);
    ::TerminateProcess(::GetCurrentProcess(), code);
    // Not reached: the call ends the calling process too. Should it return, the ordinary end
    // still follows.
    ::ExitProcess(code);
}

}  // namespace tirabel::platform
