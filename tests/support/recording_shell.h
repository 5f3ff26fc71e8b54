#pragma once
// Shell that opens nothing and starts nothing, but remembers that it was asked to.
#include <QStringList>

#include "platform/shell.h"
#include "support/qt_printers.h"

namespace tirabel::testing {

class RecordingShell final : public platform::Shell {
public:
    const QStringList& opened_documents() const { return opened_; }
    int start_self_calls() const { return start_self_calls_; }

    void open_document(const QString& path) override { opened_ << path; }
    void start_self() override { ++start_self_calls_; }

private:
    QStringList opened_;
    int start_self_calls_ = 0;
};

}  // namespace tirabel::testing
