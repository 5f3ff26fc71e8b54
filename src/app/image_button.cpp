/*
 * Draws a picture button with a darkened pressed copy, and a sharper copy for high-density
 * screens; Return and Enter click at once, and PageUp and PageDown act as Space.
 */
#include "app/image_button.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>

namespace tirabel::app {

// Strong focus lets keys reach the button after a Tab or a click.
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
        // Source-atop darkens only pixels the face already covers, so transparent edges stay
        // transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(pressed.rect(), QColor(0, 0, 0, 50));
    }
    return pressed;
}

}  // namespace

void ImageButton::set_face(const QImage& face, const QImage& sharper) {
    face_ = face;
    // Pressed copies are made once here rather than on every paint.
    pressed_face_ = darkened(face);
    sharper_face_ = sharper;
    sharper_pressed_face_ = darkened(sharper);
    update();
}

void ImageButton::paintEvent(QPaintEvent*) {
    // The sharper set is used only when the device pixel ratio exceeds 1 and a sharper picture was
    // given.
    const bool sharp = devicePixelRatioF() > 1 && !sharper_face_.isNull();
    const QImage& face =
        sharp ? (isDown() ? sharper_pressed_face_ : sharper_face_) : (isDown() ? pressed_face_ : face_);
    if (width() <= 0 || height() <= 0 || face.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), face);
}

namespace {

// A remote's key as the space bar: pressed, the button goes down; released, it clicks; a key
// held down repeats nothing.
bool as_space(QAbstractButton& button, QKeyEvent* event) {
    if (event->key() != Qt::Key_PageDown && event->key() != Qt::Key_PageUp) return false;
    QKeyEvent space(event->type(), Qt::Key_Space, event->modifiers(), QStringLiteral(" "),
                    event->isAutoRepeat());
    QCoreApplication::sendEvent(&button, &space);
    // The original event reports whatever the space event's handling decided.
    event->setAccepted(space.isAccepted());
    return true;
}

}  // namespace

void ImageButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Enter click on the press itself; auto-repeats are dropped.
        if (!event->isAutoRepeat()) click();
        return;
    }
    if (as_space(*this, event)) return;
    QAbstractButton::keyPressEvent(event);
}

void ImageButton::keyReleaseEvent(QKeyEvent* event) {
    // Releases are translated too, so a translated press is always followed by its release and the
    // button does not stay down.
    if (as_space(*this, event)) return;
    QAbstractButton::keyReleaseEvent(event);
}

}  // namespace tirabel::app
