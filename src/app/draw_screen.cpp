#include "app/draw_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>

#include "app/main_window.h"
#include "board/widest_fields.h"
#include "draw/draw_cycle.h"
#include "platform/fonts.h"
#include "presentation/background_music.h"
#include "presentation/fonts_colours.h"
#include "presentation/layout.h"
#include "text/utf8_path.h"
#include "widgets/image_button.h"
#include "widgets/text_access.h"
#include "widgets/transparent_label.h"

namespace tirabel::app {

std::string WindowDrawScreen::selector_text() const { return window_.selector_text(); }

bool WindowDrawScreen::repeats_allowed() const { return window_.controls().panel.repeats->isChecked(); }

bool WindowDrawScreen::effects_disabled() const { return window_.controls().panel.effects_off->isChecked(); }

bool WindowDrawScreen::music_enabled() const { return presentation::music_enabled(window_); }

namespace {
constexpr std::size_t kImmediateWinnerBytes = 4 * 1024;
}

void WindowDrawScreen::schedule_flush() {
    if (flush_scheduled_) return;
    flush_scheduled_ = true;
    QTimer::singleShot(0, &window_, [this] { flush(); });
}

void WindowDrawScreen::flush() {
    flush_scheduled_ = false;
    if (winner_dirty_) {
        winner_dirty_ = false;
        widgets::set_text_bytes(window_.controls().winners, winner_text_);
    }
    if (results_ && (results_->size() != mirrored_ || results_from_ < mirrored_)) {
        auto* box = window_.controls().results;
        // A forfeit's note put in before the end changes what the box holds: filled anew (a
        // forfeit is rare); winners only add to the end.
        if (results_->size() < mirrored_ || results_from_ < mirrored_) {
            box->setPlainText(widgets::to_qstring(*results_));
        } else {
            QTextCursor cursor(box->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(widgets::to_qstring(std::string_view(*results_).substr(mirrored_)));
        }
        mirrored_ = results_->size();
        results_from_ = std::numeric_limits<std::size_t>::max();
    }
}

void WindowDrawScreen::show_stop_button() {
    window_.controls().start->hide();
    QWidget* stop = window_.controls().stop;
    stop->show();
    stop->setFocus();
}

void WindowDrawScreen::show_start_button() {
    QWidget* start = window_.controls().start;
    start->show();
    start->setFocus();
    window_.controls().stop->hide();
}

void WindowDrawScreen::focus_start_button() { window_.controls().start->setFocus(); }

void WindowDrawScreen::raise_selector_and_buttons() { presentation::raise_selector_and_buttons(window_); }

void WindowDrawScreen::set_congratulation_width_to_screen() {
    int width = window_.width();
    if (auto* screen = window_.screen()) width = screen->geometry().width();
    QWidget* label = window_.controls().congratulation;
    label->resize(width, label->height());
}

void WindowDrawScreen::set_congratulation_text(std::string_view text) {
    widgets::set_text_bytes(window_.controls().congratulation, text);
}

void WindowDrawScreen::show_congratulation() { window_.controls().congratulation->show(); }

void WindowDrawScreen::set_winner_text(std::string_view text) {
    winner_text_.assign(text);
    winner_dirty_ = false;
    widgets::set_text_bytes(window_.controls().winners, text);
}

void WindowDrawScreen::append_winner_text(std::string_view text) {
    winner_text_.append(text);
    if (winner_text_.size() <= kImmediateWinnerBytes) {
        winner_dirty_ = false;
        widgets::set_text_bytes(window_.controls().winners, winner_text_);
    } else {
        winner_dirty_ = true;
        schedule_flush();
    }
}

std::string WindowDrawScreen::winner_text() const {
    return winner_dirty_ ? winner_text_ : widgets::text_bytes(window_.controls().winners);
}

void WindowDrawScreen::set_winner_visible(bool visible) { window_.controls().winners->setVisible(visible); }

void WindowDrawScreen::plan_winner_lines(std::int32_t lines, const std::array<std::string, 3>& designated) {
    auto* names = window_.controls().winners;
    board::LineSource source;
    source.lines = lines;
    source.widest = [pool = &window_.pool()](const QFont& font) {
        board::WidestFields widest(font);
        pool->for_each_entry([&](std::string_view entry) {
            // Only an entry longer than any screen is shown otherwise than it stands.
            if (entry.size() <= draw::kShownEntryChars) {
                widest.add_gbk(entry);
            } else {
                widest.add_gbk(draw::shown_entry(entry));
            }
        });
        // What nearly every entry needs: one line pasted wrong must not narrow the board for
        // everyone else; it is cut where it is shown.
        return widest.typical();
    };
    // The designated names take their places too, whether or not the list holds them.
    QStringList also;
    for (const std::string& name : designated)
        if (!name.empty()) also.append(widgets::to_qstring(draw::shown_entry(name)));
    // Always the pool: its widest entries are found once, so the columns stand still while it
    // shrinks.
    names->set_line_source(std::move(source), std::move(also), board::Entries::as_before);
}

int WindowDrawScreen::winner_font_points() const {
    return platform::font_points(window_.controls().winners->font());
}

void WindowDrawScreen::set_winner_height(int pixels) {
    auto* label = window_.controls().winners;
    // Qt caps widget sizes; a huge batch gives the largest label Qt allows.
    label->set_text_height(std::clamp(pixels, 0, QWIDGETSIZE_MAX));
}

void WindowDrawScreen::set_progress_text(std::string_view text, bool fit_width) {
    QWidget* label = window_.controls().progress;
    widgets::set_text_bytes(label, text);
    if (fit_width)
        label->resize(static_cast<int>(std::min<std::size_t>(text.size() * 11, QWIDGETSIZE_MAX)),
                      label->height());
}

void WindowDrawScreen::copy_subtitle_colour() { presentation::copy_subtitle_colour(window_); }

void WindowDrawScreen::results_changed(const std::string& results_text, std::size_t from) {
    // Nobody reads the hidden box while a batch is being fixed: bring it up to date later.
    results_ = &results_text;
    results_from_ = std::min(results_from_, from);
    schedule_flush();
}

bool WindowDrawScreen::celebration_open() const { return window_.celebration_open(); }
void WindowDrawScreen::open_celebration() { window_.open_celebration(); }
void WindowDrawScreen::close_celebration() { window_.close_celebration(); }

}  // namespace tirabel::app
