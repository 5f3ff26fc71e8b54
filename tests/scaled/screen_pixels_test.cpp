// The show on a screen of more than one pixel per point (200 % on a 4K projector, 150 % on a
// laptop): pictures, faces and names use the screen's own pixels instead of enlarged ones.
// Run with QT_SCALE_FACTOR set (tests/CMakeLists.txt runs them at 2 and at 1.5).
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <cmath>

#include "platform/resources.h"
#include "support/test_pictures.h"
#include "ui/window_fixture.h"
#include "ui/winners_board_fixture.h"
#include "widgets/image_button.h"
#include "widgets/picture_box.h"
#include "widgets/transparent_label.h"

namespace tirabel::testing {
namespace {

qreal screen_ratio() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }

// A widget drawn as the screen shows it: at its pixels, not its points.
QImage screen_pixels(QWidget& widget) {
    QImage image((QSizeF(widget.size()) * screen_ratio()).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(screen_ratio());
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// How many pixels of a row equal their left neighbour: a picture enlarged from fewer pixels
// repeats most of them.
double repeated_share(const QImage& image, int y, int x0, int x1) {
    int same = 0;
    for (int x = x0 + 1; x < x1; ++x) same += image.pixel(x, y) == image.pixel(x - 1, y);
    return double(same) / (x1 - x0 - 1);
}

// Everything here is about screens of more than one pixel per point.
class ScaledTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_GT(screen_ratio(), 1.0) << "run with QT_SCALE_FACTOR=2 (or 1.5)"; }
};

class ScaledScreenTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_GT(screen_ratio(), 1.0) << "run with QT_SCALE_FACTOR=2 (or 1.5)";
        dir.write("抽奖号码库.txt", "A0001\r\n");
    }
};

TEST_F(ScaledScreenTest, BackgroundPhotoIsDrawnAtTheScreensOwnPixels) {
    // A landscape photo with as many pixels as the screen, fine detail everywhere.
    dir.write("底图.jpg", jpeg_bytes(QSize(3840, 2160)).toStdString());
    ASSERT_TRUE(start(QSize(1920, 1080)));
    const QImage shot = screen_pixels(*window);
    for (int y : {100, 1000, 2000}) {
        SCOPED_TRACE(y);
        EXPECT_LT(repeated_share(shot, int(y * screen_ratio() / 2), 0, 200), 0.2);
    }
}

TEST_F(ScaledScreenTest, PortraitPhotoIsStretchedEachSideOnItsOwnWithoutBlur) {
    // Black and white stripes 16 pixels wide across a tall photo: stretched over the wide
    // window, its edges stay as sharp as the stretch allows.
    QImage stripes(1440, 2560, QImage::Format_Grayscale8);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x) stripes.setPixel(x, y, (x / 16) % 2 ? 0xffffffff : 0xff000000);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    stripes.save(&buffer, "PNG");
    dir.write("底图.jpg", bytes.toStdString());
    ASSERT_TRUE(start(QSize(1920, 1080)));
    const QImage shot = screen_pixels(*window);
    // Grey pixels between a black and a white stripe, per edge.
    const int y = shot.height() / 2;
    int grey = 0, edges = 0;
    for (int x = 1; x < shot.width(); ++x) {
        const int g = qGray(shot.pixel(x, y));
        grey += g > 40 && g < 215;
        edges += (qGray(shot.pixel(x - 1, y)) < 128) != (g < 128);
    }
    ASSERT_GT(edges, 80);
    // Stretched from 1440 to the screen's width each edge takes a pixel or two; shrunk to the
    // screen's height first and then stretched it took six.
    EXPECT_LE(double(grey) / edges, 3.0 * screen_ratio() / 2) << grey << " grey pixels on " << edges << " edges";
}

TEST_F(ScaledTest, PrizePictureWithThePixelsForItsBoxUsesThemAndASmallerOneStillFillsIt) {
    const struct {
        const char* what;
        QSize picture;
        qreal pixels_per_point;  // 0: the screen's
    } cases[] = {
        {"photo with pixels to spare", {1200, 900}, 0},
        {"picture made for the box at one pixel per point", {270, 220}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        widgets::PictureBox box;
        box.resize(270, 220);
        box.set_picture_bytes(jpeg_bytes(c.picture));
        const qreal expected = c.pixels_per_point == 0 ? screen_ratio() : c.pixels_per_point;
        EXPECT_EQ(box.shown_image().devicePixelRatio(), expected);
        const QImage shot = screen_pixels(box);
        if (c.pixels_per_point == 0) {
            EXPECT_LT(repeated_share(shot, 50, 0, shot.width()), 0.2);
        } else {
            // Not tiled at a fraction of its size: the picture's far corner is at the box's.
            const QImage picture = QImage::fromData(jpeg_bytes(c.picture));
            const QRgb far = picture.pixel(269, 219);
            const QRgb shown = shot.pixel(shot.width() - 1, shot.height() - 1);
            EXPECT_LE(std::abs(qGray(far) - qGray(shown)), 24);
        }
    }
}

TEST_F(ScaledTest, StartStopFacesAndPanelIconAreAsSharpAsTheScreen) {
    widgets::ImageButton button;
    button.resize(199, 70);
    const QString face = QStringLiteral(":/faces/start.png");
    button.set_face(platform::builtin_picture(face), platform::builtin_sharper_picture(face));
    ASSERT_FALSE(platform::builtin_sharper_picture(face).isNull());
    const QImage shot = screen_pixels(button);
    // What the sharper face looks like at the button's size in pixels of the screen.
    QImage expected(shot.size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(expected.rect(), QImage(QStringLiteral(":/faces/start@2x.png")));
    }
    double difference = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            difference += std::abs(qGray(shot.pixel(x, y)) - qGray(expected.pixel(x, y)));
    EXPECT_LT(difference / (shot.width() * shot.height()), 2.0) << "the face is not drawn from its sharper picture";

    widgets::PictureBox icon;
    icon.resize(16, 16);
    const QString panel = QStringLiteral(":/icons/panel.png");
    icon.set_picture_image(platform::builtin_picture(panel), platform::builtin_sharper_picture(panel));
    const QImage icon_shot = screen_pixels(icon);
    const QImage sharper = platform::builtin_sharper_picture(panel).convertToFormat(QImage::Format_ARGB32);
    if (screen_ratio() == 2.0) {
        // Its opaque pixels land one to one on the screen's.
        int wrong = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                wrong += qAlpha(sharper.pixel(x, y)) == 255 && icon_shot.pixel(x, y) != (sharper.pixel(x, y) | 0xff000000);
        EXPECT_EQ(wrong, 0) << "the panel icon is not drawn from its sharper picture";
    }
}

widgets::TransparentLabel* names_label(QWidget* parent, int points) {
    auto* label = new widgets::TransparentLabel(parent);
    QFont font(QStringLiteral("Noto Serif CJK SC"));
    font.setPointSize(points);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->set_text_colour(Qt::yellow);
    label->resize(900, 300);
    label->setText(QStringLiteral("A0001 参会嘉宾1\nB0002 张三gjpqy"));
    return label;
}

// Pixels of the name's yellow in a picture of the screen.
int ink_of(const QImage& shot) {
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) ink += qRed(shot.pixel(x, y)) > 128;
    return ink;
}

TEST_F(ScaledTest, LinesCopiedFromTheirPicturesAreAsSharpAsLinesDrawn) {
    // Put together from pictures of their letters the first few times, copied whole from a
    // picture of the line once they keep coming round.
    QWidget parent;
    widgets::TransparentLabel& label = *names_label(&parent, 22);
    const QImage drawn = screen_pixels(label);
    const qint64 letters = label.kept_picture_bytes();
    QImage copied;
    for (int time = 0; time < 4; ++time) copied = screen_pixels(label);
    EXPECT_GT(label.kept_picture_bytes(), letters) << "lines that keep coming round are not kept whole";
    int differ = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y), b = copied.pixel(x, y);
            differ += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))}) > 64;
        }
    ASSERT_GT(ink_of(drawn), 1000);
    EXPECT_EQ(differ, 0) << "pixels of the copied lines differ from the drawn ones";
}

TEST_F(ScaledTest, NamesTooBigForTheGlyphCacheAreKeptFromTheirFirstDrawingAndShow) {
    // The names' design size at this scale: past Qt's glyph cache, whose letters it would draw
    // from their outlines at every frame.
    QWidget parent;
    widgets::TransparentLabel& label = *names_label(&parent, 36);
    const QImage first = screen_pixels(label);
    EXPECT_GT(label.kept_picture_bytes(), 0) << "the letters are not kept from their first drawing";
    EXPECT_GT(ink_of(first), 4000) << "the names do not show";
    EXPECT_EQ(screen_pixels(label), first);
}

// The part of a picture where the yellow of a name is.
QImage yellow_part(const QImage& shot) {
    QRect ink;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qRed(shot.pixel(x, y)) > 128) ink |= QRect(x, y, 1, 1);
    return shot.copy(ink);
}

TEST_F(ScaledTest, ANameKeptFromItsLettersLooksLikeTheNameDrawnWhole) {
    // Its picture is put together from pictures of its letters, each on the nearest pixel.
    QWidget parent;
    widgets::TransparentLabel& label = *names_label(&parent, 36);
    label.setText(QStringLiteral("A0246 参会嘉宾246 gjpqy"));
    const QImage kept = yellow_part(screen_pixels(label));
    // The same line drawn whole by Qt at the screen's pixels.
    QTextLayout layout(label.text(), label.font());
    layout.beginLayout();
    layout.createLine().setNumColumns(100);
    layout.endLayout();
    QImage whole((QSizeF(900, 200) * screen_ratio()).toSize(), QImage::Format_RGB32);
    whole.fill(Qt::black);
    {
        QPainter p(&whole);
        p.scale(screen_ratio(), screen_ratio());
        p.setPen(Qt::yellow);
        layout.draw(&p, QPointF(10, 10));
    }
    const QImage drawn = yellow_part(whole);
    ASSERT_LE(std::abs(kept.width() - drawn.width()), 2);
    ASSERT_LE(std::abs(kept.height() - drawn.height()), 2);
    int ink = 0, apart = 0;
    for (int y = 0; y < std::min(kept.height(), drawn.height()); ++y)
        for (int x = 0; x < std::min(kept.width(), drawn.width()); ++x) {
            ink += qRed(drawn.pixel(x, y)) > 128;
            apart += std::abs(qRed(kept.pixel(x, y)) - qRed(drawn.pixel(x, y))) > 160;
        }
    // Letters half a pixel off differ at some edge pixels; a letter out of place differs in
    // thousands.
    EXPECT_LT(apart, ink / 20) << apart << " of " << ink << " pixels far apart";
}

// A 4K projector at 200 % (or a screen at 150 %): every batch of every list in sight, as on
// the screens of one pixel per point.
class ScaledBoardTest : public WinnersBoardFixture {};

TEST_F(ScaledBoardTest, EveryBatchOfEveryListIsInSight) {
    ASSERT_GT(screen_ratio(), 1.0) << "run with QT_SCALE_FACTOR=2 (or 1.5)";
    for (const Entries list : {Entries::one_field, Entries::three_fields, Entries::eight_fields, Entries::long_name})
        for (const int points : {0, 200, 999})
            for (const bool picture : {true, false}) expect_every_batch_in_sight({1920, 1080}, list, points, picture);
}

}  // namespace
}  // namespace tirabel::testing
