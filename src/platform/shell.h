#pragma once
#include <QString>

namespace tirabel::platform {

class Shell {
public:
    virtual ~Shell() = default;
    // Open a document with the desktop's default program. Failures are silent.
    virtual void open_document(const QString& path) = 0;
    // Start the program's own executable as a new process, without arguments, in the current
    // directory. Returns once the new process runs (or could not be started).
    virtual void start_self() = 0;
    // End the program: every event loop returns, nested ones included, and so does main().
    virtual void end_program() = 0;
};

}  // namespace tirabel::platform
