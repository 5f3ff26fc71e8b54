#pragma once
// The Start and Stop buttons' kind: a picture as the face.
#include <QAbstractButton>
#include <QImage>

namespace tirabel::widgets {

// A button that shows a picture as its face. It takes the keyboard focus, and Space or Enter
// press it, so a presenter can run the draw from the keyboard. Page Down and Page Up press it as
// Enter does, once for each press however long it is held: they are what a presenter's remote
// sends for its "next" and "back" buttons.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);
    // `sharper`, when given, is the same face with two pixels per point, for screens with more
    // than one.
    void set_face(const QImage& face, const QImage& sharper = {});
    const QImage& face() const { return face_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QImage face_;
    QImage pressed_face_;  // the face darkened where it is opaque
    QImage sharper_face_;
    QImage sharper_pressed_face_;
};

}  // namespace tirabel::widgets
