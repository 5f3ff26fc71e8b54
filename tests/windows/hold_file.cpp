// Holds a file open as a spreadsheet program holds the text file it shows: others may read it,
// nobody may write, replace or delete it. For the windows tests, run under Wine:
//   tirabel_hold_file.exe FILE READY RELEASE
// opens FILE, then makes the file READY, and lets go once the file RELEASE exists (or after a
// minute). Exit status 0 when it held the file, 1 when it could not open it.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const HANDLE held = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    const HANDLE ready =
        ::CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) ::CloseHandle(ready);
    for (int waited = 0; waited < 60000 && ::GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES;
         waited += 50)
        ::Sleep(50);
    ::CloseHandle(held);
    return 0;
}
