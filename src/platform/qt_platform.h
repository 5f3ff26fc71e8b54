#pragma once
// Qt implementations of the platform interfaces.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/platform.h"

namespace tirabel::platform {

class QtDialogs final : public Dialogs {
public:
    // Dialogs are owned by `parent` (may be set later) and open on its screen, centred, or
    // message boxes clear of what the hall is reading (keep_clear_of).
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }
    void message(const QString& text, const QString& caption = kDefaultCaption) override;
    bool ok_cancel(const QString& text, const QString& caption) override;
    std::optional<QString> input_text(const QString& prompt, const QString& caption,
                                      const QString& prefill) override;
    std::optional<QString> open_file(const QString& filter) override;
    std::optional<FontChoice> choose_font(const FontChoice& initial) override;

private:
    QPointer<QWidget> parent_;
};

class QtShell final : public Shell {
public:
    void open_document(const QString& path) override;
    void start_self() override;
    void end_program() override;
};

class QtClock final : public draw::Clock {
public:
    QtClock() { timer_.start(); }
    std::uint64_t tick_ms() override;
    void pause(int ms) override;
    void process_events() override;

private:
    QElapsedTimer timer_;
};

}  // namespace tirabel::platform
