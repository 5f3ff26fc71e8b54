#pragma once
// The celebration laid over the main window after a draw. A child overlay covering the
// window, transparent for the mouse so Start stays clickable through it.
#include <QWidget>

namespace tirabel::presentation {

class EffectsWindow : public QWidget {
    Q_OBJECT
public:
    explicit EffectsWindow(QWidget* main_window);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tirabel::presentation
