#pragma once
// The results page: the results file shown full screen under the main title, rolling slowly
// upward like the credits of a film, closed by a double-click anywhere or Esc.
#include <QDialog>

class QPlainTextEdit;
class QTimer;

namespace tirabel::widgets {
struct WindowParts;
class TransparentLabel;
}  // namespace tirabel::widgets

namespace tirabel::console {

class ResultsWindow : public QDialog {
    Q_OBJECT
public:
    // Builds the page covering `screen` (desktop coordinates) from the results file as it is now.
    ResultsWindow(const widgets::WindowParts& window, QRect screen);
    // The same for a screen of the given size at the desktop's origin.
    ResultsWindow(const widgets::WindowParts& window, QSize screen)
        : ResultsWindow(window, QRect(QPoint(0, 0), screen)) {}

    // One step of 时钟1: one line further down, as the scroll bar's down arrow would; at the
    // end nothing moves any more.
    void scroll_results();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    widgets::TransparentLabel* title_;
    QPlainTextEdit* text_;
    QTimer* timer_;
};

// 查看抽奖结果: the page, modal, over the screen that shows the main window.
void show_results(const widgets::WindowParts& window);

// 导出抽奖结果: the results file handed to the desktop's default program; nothing happens when
// there is no file yet.
void export_results(const widgets::WindowParts& window);

}  // namespace tirabel::console
