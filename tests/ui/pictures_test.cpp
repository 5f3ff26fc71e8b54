// Picture bytes that are not what they claim: nothing crashes, nothing huge is allocated.
#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "support/test_pictures.h"
#include "widgets/picture_box.h"
#include "widgets/transparent_label.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

// Shorthand for a well-formed JPEG of the given size, used by every good case below and by the
// background test.
QByteArray jpeg(int w, int h) { return jpeg_bytes(QSize(w, h)); }

// A small JPEG whose frame header claims another size.
QByteArray jpeg_claiming(int w, int h) {
    // Starts from a real 16 x 16 JPEG, so only the declared size is false and the scan data stays
    // that of a tiny picture.
    QByteArray bytes = jpeg(16, 16);
    // Looks for a baseline (FF C0) or progressive (FF C2) frame marker; the i + 8 bound keeps
    // every byte written below inside the array, and if no marker is found the plain 16 x 16 file
    // comes back.
    for (int i = 0; i + 8 < bytes.size(); ++i) {
        const auto marker = static_cast<unsigned char>(bytes[i + 1]);
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            // After the marker come a two-byte length and a one-byte precision, then height and
            // width, each big-endian: 30000 is 0x7530, so bytes i+5..i+8 become 75 30 75 30.
            bytes[i + 5] = static_cast<char>(h >> 8);
            bytes[i + 6] = static_cast<char>(h & 0xFF);
            bytes[i + 7] = static_cast<char>(w >> 8);
            bytes[i + 8] = static_cast<char>(w & 0xFF);
            break;
        }
    }
    return bytes;
}

TEST(PictureBytes, DecodeOnlyWhatCanBeShownAndNeverHuge) {
    const QByteArray good = jpeg(400, 300);
    const struct {
        const char* name;
        QByteArray bytes;
        bool picture;
        // Set where decode_picture refuses the file but the box, decoding only the region it
        // shows, still has a picture.
        bool corner_only = false;
    } cases[] = {
        {"jpeg", good, true},
        {"large photo", jpeg(7000, 6000), true},
        {"empty", QByteArray(), false},
        {"text", QByteArray("not a picture at all"), false},
        {"truncated", good.left(good.size() * 2 / 3), true},
        {"header only", good.left(20), false},
        // Refused whole before any pixel memory is taken; the prize box decodes only its own
        // corner of it, which is no more than a truncated file.
        {"30000 x 30000 header", jpeg_claiming(30000, 30000), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = widgets::decode_picture(c.bytes);
        // A truncated file still decodes from the rows present; twenty header bytes do not.
        EXPECT_EQ(!image.isNull(), c.picture);
        if (!image.isNull()) {
            // Even the 7000 x 6000 photo must come back at most 4096 on each side.
            EXPECT_LE(image.width(), 4096);
            EXPECT_LE(image.height(), 4096);
        }
        widgets::PictureBox box;
        box.resize(270, 220);
        box.set_picture_bytes(c.bytes);
        // The box keeps the raw bytes as given, whatever decoding made of them.
        EXPECT_EQ(box.picture_bytes(), c.bytes);
        EXPECT_EQ(box.has_picture(), c.picture || c.corner_only);
        // 400 x 300 is the largest good picture; bigger ones show only a box-sized part.
        EXPECT_LE(box.shown_image().width(), 400);
        EXPECT_LE(box.shown_image().height(), 300);
    }
}

// A photo larger than any screen, white in its top-left 64 x 64 corner and black elsewhere.
QByteArray photo_with_white_corner(QSize size) {
    // One byte a pixel keeps the 7000 x 6000 source near 42 MB before encoding.
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(0);
    // The temporary painter ends with the statement, so the corner is painted before saving.
    QPainter(&image).fillRect(0, 0, 64, 64, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

TEST(PictureBox, ShowsTheTopLeftCornerOfAHugePhotoAtItsNaturalSize) {
    widgets::PictureBox box;
    box.resize(270, 220);
    box.show();
    box.set_picture_bytes(photo_with_white_corner(QSize(7000, 6000)));
    // Only the part the box shows is decoded.
    EXPECT_EQ(box.shown_image().size(), QSize(270, 220));
    // Growing the box to 500 x 400 must decode a larger part, not scale the first one.
    for (const QSize size : {QSize(270, 220), QSize(500, 400)}) {
        SCOPED_TRACE(size.width());
        box.resize(size);
        EXPECT_EQ(box.shown_image().size(), size);
        QImage shot(size, QImage::Format_RGB32);
        box.render(&shot);
        // (55, 55) lies inside the 64 x 64 white corner and (75, 75) outside it; a photo scaled to
        // the box would leave the corner a pixel or so wide and both points black.
        EXPECT_GT(qGray(shot.pixel(55, 55)), 200) << "the corner is not shown at natural size";
        EXPECT_LT(qGray(shot.pixel(75, 75)), 50);
        EXPECT_LT(qGray(shot.pixel(size.width() - 5, size.height() - 5)), 50);
    }
}

TEST(PictureBox, TilesFromItsCornerAndPaintsOnlyWhatIsAsked) {
    // Every pixel of the tile differs from its neighbours, so a tile placed off the grid shows.
    QImage tile(270, 220, QImage::Format_RGB32);
    // Red is x mod 256, green y, blue 50 below x 256 and 150 from it: x 10 gives (10, y, 50), x
    // 266 gives (10, y, 150), so no two pixels match.
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) tile.setPixel(x, y, qRgb(x % 256, y, (x / 256) * 100 + 50));
    widgets::PictureBox box;
    box.set_picture_image(tile);

    const struct {
        const char* what;
        QSize box;
        QRect part;
    } cases[] = {
        {"the corner of a normal box", QSize(270, 220), QRect(0, 0, 270, 220)},
        {"a part across tile edges", QSize(1000, 800), QRect(250, 200, 300, 250)},
        // A mistyped size (奖品图片宽=99999999999): tiling the whole box would take minutes.
        {"far inside the largest box", QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
         QRect(5000123, 7000321, 300, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box.resize(c.box);
        QImage shot(c.part.size(), QImage::Format_RGB32);
        // Black makes any pixel left unpainted count as wrong.
        shot.fill(Qt::black);
        // Only the region is painted, with its top-left landing at the shot's origin.
        box.render(&shot, QPoint(), QRegion(c.part));
        int wrong = 0;
        // Tiles start at the box's top-left: box x 275 of the second case maps to tile x 5; in the
        // last, 5000123 mod 270 is 263 and 7000321 mod 220 is 141.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                wrong += shot.pixel(x, y) !=
                         tile.pixel((c.part.x() + x) % tile.width(), (c.part.y() + y) % tile.height());
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TransparentLabel, PartOfTheLabelRepaintedAloneLooksTheSameAsInTheWhole) {
    // A batch of winners, squeezed below the font's own line spacing.
    widgets::TransparentLabel label;
    label.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 30));
    label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label.set_text_colour(QColor(255, 255, 0));
    QString text;
    // Lines such as "A0001 张三gjpqy": the number padded to four digits, with descenders that reach
    // into the next line.
    for (int i = 1; i <= 60; ++i) text += QStringLiteral("A%1 张三gjpqy\r\n").arg(i, 4, 10, QLatin1Char('0'));
    label.setText(text);
    // 30 pixels a line for a 30-point font, so neighbouring lines overlap.
    label.resize(400, 60 * 30);

    QImage whole(label.size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    label.render(&whole);
    // y 517 starts 7 pixels into a line, so overlapping glyphs from the line above must be drawn
    // into the part too.
    for (const QRect part : {QRect(0, 0, 400, 45), QRect(0, 517, 400, 100), QRect(50, 1700, 300, 100)}) {
        QImage shot(part.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        label.render(&shot, QPoint(), QRegion(part));
        EXPECT_EQ(shot, whole.copy(part)) << "part at y " << part.y();
    }
}

class BackgroundTest : public WindowFixture {};

TEST_F(BackgroundTest, OversizedBackgroundIsDecodedAtScreenSize) {
    dir.write("抽奖号码库.txt", "1\r\n");
    dir.write("底图.jpg", jpeg(5000, 4000).toStdString());
    ASSERT_TRUE(start());
    EXPECT_TRUE(window->has_background());
    dir.write("底图.jpg", "garbage");
    // Drops the first window so the second start builds a new one from the rewritten file.
    window.reset();
    ASSERT_TRUE(start());
    EXPECT_FALSE(window->has_background());
}

}  // namespace
}  // namespace tirabel::testing
