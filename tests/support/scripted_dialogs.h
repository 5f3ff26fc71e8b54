#pragma once
// Dialogs that answer from queues and record every question asked, so tests can check texts and
// captions and still drive the operations that wait for an answer.
#include <QRegion>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/dialogs.h"
#include "support/qt_printers.h"

namespace tirabel::testing {

class ScriptedDialogs final : public platform::Dialogs {
public:
    enum class Kind { Message, OkCancel, Input, OpenFile, Font };

    struct Call {
        Kind kind = Kind::Message;
        QString text;               // the message, the question, the prompt, or the open-file filter
        QString caption;            // empty for open-file and font dialogs
        QString prefill;            // text-input only
        platform::FontChoice font;  // the choice a font dialog was opened on
        QRegion keep_clear;         // what a message or OK/Cancel box was to open clear of
    };

    // Answers are used in order. When its queue is empty ok_cancel answers OK and the other
    // dialogs are cancelled.
    void answer_ok_cancel(bool ok) { ok_cancel_answers_.push_back(ok); }
    void answer_input(std::optional<QString> text) { input_answers_.push_back(std::move(text)); }
    void answer_open_file(std::optional<QString> path) { open_file_answers_.push_back(std::move(path)); }
    void answer_font(std::optional<platform::FontChoice> choice) {
        font_answers_.push_back(std::move(choice));
    }

    // Runs inside message(), where a real box would be on screen, so a test can act while it is
    // up. It is not run again for messages shown from inside itself.
    void set_message_hook(std::function<void()> hook) { message_hook_ = std::move(hook); }
    // Runs inside every dialog after the call is recorded (also not re-entered).
    void set_modal_hook(std::function<void(const Call&)> hook) { modal_hook_ = std::move(hook); }

    const std::vector<Call>& calls() const { return calls_; }
    // Texts of the calls of one kind, in order; messages() is the common case.
    QStringList texts(Kind kind) const;
    QStringList messages() const { return texts(Kind::Message); }
    QStringList captions(Kind kind) const;
    int count(Kind kind) const;
    void clear_calls() { calls_.clear(); }

    void message(const QString& text, const QString& caption = platform::kDefaultCaption) override;
    bool ok_cancel(const QString& text, const QString& caption) override;
    std::optional<QString> input_text(const QString& prompt, const QString& caption,
                                      const QString& prefill) override;
    std::optional<QString> open_file(const QString& filter) override;
    std::optional<platform::FontChoice> choose_font(const platform::FontChoice& initial) override;

private:
    void record(Call call);

    std::vector<Call> calls_;
    std::deque<bool> ok_cancel_answers_;
    std::deque<std::optional<QString>> input_answers_;
    std::deque<std::optional<QString>> open_file_answers_;
    std::deque<std::optional<platform::FontChoice>> font_answers_;
    std::function<void()> message_hook_;
    std::function<void(const Call&)> modal_hook_;
    bool in_message_hook_ = false;
    bool in_modal_hook_ = false;
};

}  // namespace tirabel::testing
