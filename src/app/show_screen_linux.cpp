// Where a Wayland compositor puts a new window, seen through a probe window: Linux only.
#include "app/show_screen.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <utility>

namespace tirabel::app {
namespace {

// How long the compositor may take to show a new window before the primary screen is taken.
constexpr int kPlacementWaitMs = 3000;
// How long the news of the screen may come after the window was seen shown.
constexpr int kScreenNewsMs = 250;

// A window of one transparent pixel, shown only to see where the compositor puts a new window.
// A compositor tells a surface which output it entered when it first shows it, before it calls
// back for the frame that showed it; the window hears of that callback as an update request
// asked for after its first picture went out.
class PlacementProbe : public QWidget {
public:
    explicit PlacementProbe(std::function<void()> on_shown)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
          on_shown_(std::move(on_shown)) {
        setAttribute(Qt::WA_TranslucentBackground);
        resize(1, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The picture goes out right after this paint; the request waits for its callback.
        if (!painted_)
            QTimer::singleShot(0, this, [this] {
                if (windowHandle()) windowHandle()->requestUpdate();
            });
        painted_ = true;
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest && painted_ && on_shown_) std::exchange(on_shown_, {})();
        return QWidget::event(event);
    }

private:
    std::function<void()> on_shown_;
    bool painted_ = false;
};

QScreen* screen_of_a_new_window() {
    QEventLoop loop;
    PlacementProbe probe([&loop] { QTimer::singleShot(kScreenNewsMs, &loop, &QEventLoop::quit); });
    QTimer::singleShot(kPlacementWaitMs, &loop, &QEventLoop::quit);
    probe.show();
    // Put on another screen than the primary, the window hears so at once.
    QObject::connect(probe.windowHandle(), &QWindow::screenChanged, &loop, &QEventLoop::quit);
    loop.exec();
    return probe.windowHandle()->screen();
}

}  // namespace

QScreen* compositor_screen() {
    if (QGuiApplication::screens().size() < 2) return nullptr;
    return screen_of_a_new_window();
}

}  // namespace tirabel::app
