#pragma once
// Reading and writing control texts as the GBK bytes the rest of the program works with.
//
// A text set through set_text_bytes() remembers its bytes, so bytes that are not valid GBK
// (shown with a replacement mark) come back unchanged as long as nobody edits the control.
#include <QString>
#include <string>
#include <string_view>

class QWidget;

namespace tirabel::widgets {

QString to_qstring(std::string_view gbk);
std::string to_gbk(const QString& text);

// Supported: QLabel, QLineEdit, QAbstractButton, QComboBox (current text), QPlainTextEdit,
// QGroupBox (title), and the window title for anything else.
std::string text_bytes(const QWidget* w);
void set_text_bytes(QWidget* w, std::string_view gbk);

// The same for Qt text, for code that never meets stored bytes.
QString widget_text(const QWidget* w);
void set_widget_text(QWidget* w, const QString& text);

}  // namespace tirabel::widgets
