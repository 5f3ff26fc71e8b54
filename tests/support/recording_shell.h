#pragma once
// Shell that opens nothing and starts nothing, but remembers that it was asked to.
#include <QStringList>
#include <functional>

#include "platform/shell.h"
#include "support/qt_printers.h"

namespace tirabel::testing {

class RecordingShell final : public platform::Shell {
public:
    const QStringList& opened_documents() const { return opened_; }
    int start_self_calls() const { return start_self_calls_; }
    int end_program_calls() const { return end_program_calls_; }
    // Runs inside start_self(), where the new process would be starting.
    void on_start_self(std::function<void()> hook) { start_self_hook_ = std::move(hook); }

    void open_document(const QString& path) override { opened_ << path; }
    void start_self() override {
        ++start_self_calls_;
        if (start_self_hook_) start_self_hook_();
    }
    void end_program() override { ++end_program_calls_; }

private:
    QStringList opened_;
    int start_self_calls_ = 0;
    int end_program_calls_ = 0;
    std::function<void()> start_self_hook_;
};

}  // namespace tirabel::testing
