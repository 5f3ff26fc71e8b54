#pragma once
// Whether the desktop's default sound output is still the one a stream plays to. On Windows a
// stream of Qt's stays on the device it was opened on: a projector's HDMI, a USB card or
// Bluetooth speakers made the default after the program started would never be heard, and the
// hall would hear the laptop's own speaker. The stream asks this at every look at it and, once
// the default has moved, says it failed, so that the engine opens one on the new default.
#include <QByteArray>
#include <QElapsedTimer>
#include <functional>

namespace tirabel::platform {

class DefaultOutputWatch {
public:
    // How often the default is looked at when nobody said the outputs changed: the word that
    // they did may never come (Wine does not always send it), and asking costs a walk over
    // the system's devices, too much for every feed but nothing twice a second.
    static constexpr int kLookMs = 500;

    // `current`: the id of the default output now, empty when there is none.
    explicit DefaultOutputWatch(std::function<QByteArray()> current);

    // The outputs changed (one came, went or was made the default): the next look is at once.
    void outputs_changed() { look_now_ = true; }
    // Whether the default is now an output other than `id`. No default at all is not a move:
    // the stream on the old one then fails by itself if its device is gone.
    bool moved_from(const QByteArray& id);

private:
    std::function<QByteArray()> current_;
    QElapsedTimer looked_;
    bool look_now_ = true;
};

}  // namespace tirabel::platform
