/*
 * Converts control texts between Qt strings and the GBK bytes used elsewhere, picking the accessor
 * for each control by qobject_cast. When decoding loses information, set_text_bytes keeps the
 * original bytes and the text as shown in two dynamic properties on the widget. text_bytes hands
 * those bytes back only while the widget still shows that same text, and otherwise re-encodes what
 * it shows. set_widget_text clears both properties first, so any text set through it drops the
 * stored bytes.
 */
#include "widgets/text_access.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>

#include "text/codec.h"
#include "widgets/transparent_label.h"

namespace tirabel::widgets {
namespace {
// Dynamic property holding the original bytes of a text that did not decode cleanly.
constexpr const char* kBytesProperty = "tirabel_bytes";
// Dynamic property holding the widget's text as it read just after those bytes were set.
constexpr const char* kShownProperty = "tirabel_shown";
}  // namespace

QString to_qstring(std::string_view gbk) { return QString::fromStdString(text::to_utf8(gbk)); }

std::string to_gbk(const QString& text) { return text::from_utf8(text.toStdString()); }

QString widget_text(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    // With no selected item the result is empty, even when an editable list's line holds text.
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentIndex() < 0 ? QString() : c->currentText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    // A null widget gives an empty string, and any other widget gives its window title.
    return w ? w->windowTitle() : QString();
}

void set_widget_text(QWidget* w, const QString& text) {
    if (!w) return;
    // Cleared before the new text goes in, so bytes kept for an earlier text never come back under
    // this one.
    w->setProperty(kBytesProperty, QVariant());
    w->setProperty(kShownProperty, QVariant());
    // Tested before QLabel because TransparentLabel derives from it; show_text repaints only the
    // lines that change.
    if (auto* t = qobject_cast<TransparentLabel*>(w)) return t->show_text(text);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->setText(text);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->setText(text);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->setText(text);
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->setPlainText(text);
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->setTitle(text);
    if (qobject_cast<QComboBox*>(w)) return;  // a drop-down list's text is its selected item
    w->setWindowTitle(text);
}

std::string text_bytes(const QWidget* w) {
    if (!w) return {};
    QString shown = widget_text(w);
    QVariant bytes = w->property(kBytesProperty);
    // A text edited since the bytes were stored no longer matches the snapshot, so the edited text
    // is re-encoded instead.
    if (bytes.isValid() && w->property(kShownProperty).toString() == shown) {
        QByteArray b = bytes.toByteArray();
        return std::string(b.constData(), static_cast<std::size_t>(b.size()));
    }
    return to_gbk(shown);
}

void set_text_bytes(QWidget* w, std::string_view gbk) {
    if (!w) return;
    const QString shown = to_qstring(gbk);
    // Bytes that are not valid GB18030 show as U+FFFD and would not survive the way back:
    // those keep their original bytes beside the text.
    const bool lossy = shown.contains(QChar::ReplacementCharacter);
    // Skips the write only when nothing would change: clean text, no stored bytes to drop, and the
    // same text already shown.
    if (!lossy && !w->property(kBytesProperty).isValid() && widget_text(w) == shown) return;
    set_widget_text(w, shown);
    if (lossy) {
        w->setProperty(kBytesProperty, QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size())));
        // Read back from the widget rather than taken from `shown`, so text_bytes compares the
        // widget's text with its own earlier form.
        w->setProperty(kShownProperty, widget_text(w));
    }
}

}  // namespace tirabel::widgets
