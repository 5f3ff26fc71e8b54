#include "support/scripted_dialogs.h"

#include <algorithm>

namespace tirabel::testing {

namespace {

template <typename T>
T take_front(std::deque<T>& queue, T when_empty) {
    if (queue.empty()) return when_empty;
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

// Runs a hook unless it is already running further up the stack.
template <typename Hook, typename... Args>
void run_once(const Hook& hook, bool& running, Args&&... args) {
    if (!hook || running) return;
    running = true;
    const Hook copy = hook;  // the hook may replace itself
    copy(std::forward<Args>(args)...);
    running = false;
}

}  // namespace

QStringList ScriptedDialogs::texts(Kind kind) const {
    QStringList result;
    for (const Call& call : calls_) {
        if (call.kind == kind) result << call.text;
    }
    return result;
}

QStringList ScriptedDialogs::captions(Kind kind) const {
    QStringList result;
    for (const Call& call : calls_) {
        if (call.kind == kind) result << call.caption;
    }
    return result;
}

int ScriptedDialogs::count(Kind kind) const {
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [kind](const Call& call) { return call.kind == kind; }));
}

// Each dialog takes its answer before the hooks run, so answers follow the order in which the
// questions were asked even when a hook asks another one.
void ScriptedDialogs::record(Call call) {
    calls_.push_back(std::move(call));
    const Call recorded = calls_.back();  // the vector may grow inside the hook
    run_once(modal_hook_, in_modal_hook_, recorded);
}

void ScriptedDialogs::message(const QString& text, const QString& caption) {
    record({Kind::Message, text, caption, {}, {}, keep_clear()});
    run_once(message_hook_, in_message_hook_);
}

bool ScriptedDialogs::ok_cancel(const QString& text, const QString& caption) {
    const bool answer = take_front(ok_cancel_answers_, true);
    record({Kind::OkCancel, text, caption, {}, {}, keep_clear()});
    return answer;
}

std::optional<QString> ScriptedDialogs::input_text(const QString& prompt, const QString& caption,
                                                   const QString& prefill) {
    auto answer = take_front<std::optional<QString>>(input_answers_, std::nullopt);
    record({Kind::Input, prompt, caption, prefill, {}});
    return answer;
}

std::optional<QString> ScriptedDialogs::open_file(const QString& filter) {
    auto answer = take_front<std::optional<QString>>(open_file_answers_, std::nullopt);
    record({Kind::OpenFile, filter, {}, {}, {}});
    return answer;
}

std::optional<platform::FontChoice> ScriptedDialogs::choose_font(const platform::FontChoice& initial) {
    auto answer = take_front<std::optional<platform::FontChoice>>(font_answers_, std::nullopt);
    record({Kind::Font, {}, {}, {}, initial});
    return answer;
}

}  // namespace tirabel::testing
