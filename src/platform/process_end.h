#pragma once
// The program's last step, once its event loop has returned and its data is on the disk.

namespace tirabel::platform {

// Ends the process with `status` where the system needs it ended by hand (Windows); returns
// where the ordinary return from main ends it in good time (Linux).
void end_process(int status);

}  // namespace tirabel::platform
