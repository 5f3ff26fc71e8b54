#pragma once
// A test's paths as Qt takes them, e.g. for a run directory argument or a file dialog's answer.
#include <QString>
#include <filesystem>

#include "text/utf8_path.h"

namespace tirabel::testing {

inline QString qt_path(const std::filesystem::path& path) {
    return QString::fromStdString(text::utf8_string(path));
}

}  // namespace tirabel::testing
