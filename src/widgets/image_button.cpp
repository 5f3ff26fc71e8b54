#include "widgets/image_button.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

namespace tirabel::widgets {

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

namespace {

// Pressed, the button darkens; the background around it stays as it is.
QImage darkened(const QImage& face) {
    QImage pressed = face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!pressed.isNull()) {
        QPainter p(&pressed);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(pressed.rect(), QColor(0, 0, 0, 50));
    }
    return pressed;
}

}  // namespace

void ImageButton::set_face(const QImage& face, const QImage& sharper) {
    face_ = face;
    pressed_face_ = darkened(face);
    sharper_face_ = sharper;
    sharper_pressed_face_ = darkened(sharper);
    update();
}

void ImageButton::paintEvent(QPaintEvent*) {
    const bool sharp = devicePixelRatioF() > 1 && !sharper_face_.isNull();
    const QImage& face =
        sharp ? (isDown() ? sharper_pressed_face_ : sharper_face_) : (isDown() ? pressed_face_ : face_);
    if (width() <= 0 || height() <= 0 || face.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), face);
}

namespace {

bool from_remote(const QKeyEvent* event) {
    return event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp;
}

// The last release of a remote's key. X reports a key held down as a release and a press at one
// moment for each repeat; Qt tells the pair from the operator letting go and pressing again by
// looking for the press when it handles the release, but a program busy rolling names may
// handle the release before the press has come in. The shared moment still tells.
struct Release {
    int key = 0;
    quint64 at = 0;
};
Release last_release;

}  // namespace

void ImageButton::keyPressEvent(QKeyEvent* event) {
    // Enter and a remote's "next" and "back" act on the press, once however long the key is
    // held: a remote's button pressed is the presenter's decision, and its release may come
    // late or with the next press.
    const bool remote = from_remote(event);
    if (remote || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const bool repeat = event->isAutoRepeat() || (remote && event->timestamp() != 0 &&
                                                      last_release.key == event->key() &&
                                                      last_release.at == event->timestamp());
        if (!repeat) click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ImageButton::keyReleaseEvent(QKeyEvent* event) {
    if (from_remote(event)) {
        last_release = {event->key(), event->timestamp()};
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

}  // namespace tirabel::widgets
