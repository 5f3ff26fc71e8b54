#include "widgets/interactive_move.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace tirabel::widgets {
namespace {

class MoveTracker : public QObject {
public:
    MoveTracker(QWidget* control, QPoint press_global)
        : control_(control), start_pos_(control->pos()), press_(press_global) {}

    void run() {
        qApp->installEventFilter(this);
        // Wayland gives no grab outside popups (Qt's plugin refuses it and says so on every
        // call) and needs none: the compositor sends the pointer to the surface that took the
        // press until the button is let go.
        const bool grab = QGuiApplication::platformName() != QLatin1String("wayland");
        if (grab) control_->grabMouse();
        loop_.exec();
        if (grab && control_) control_->releaseMouse();
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (control_) control_->move(start_pos_ + (e->globalPosition().toPoint() - press_));
                if (!(e->buttons() & Qt::LeftButton)) loop_.quit();
                return true;
            }
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    auto* e = static_cast<QMouseEvent*>(event);
                    if (control_) control_->move(start_pos_ + (e->globalPosition().toPoint() - press_));
                    loop_.quit();
                }
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                return true;
            case QEvent::ApplicationDeactivate:
                loop_.quit();
                return false;
            default:
                break;
        }
        if (!control_) loop_.quit();
        return false;
    }

private:
    QPointer<QWidget> control_;
    QPoint start_pos_;
    QPoint press_;
    QEventLoop loop_;
};

}  // namespace

void interactive_move(QWidget* control, QPoint press_global) {
    // A press already released (or none at all) has nothing to follow.
    if (!control || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return;
    MoveTracker tracker(control, press_global);
    tracker.run();
}

}  // namespace tirabel::widgets
