// What the audience sees once the operator has customised the show: the buttons over a photo,
// lines that mix Latin and Chinese faces, the rolling names, and Qt's own dialogs in Chinese.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTranslator>
#include <vector>

#include "app/program.h"
#include "support/paint_log.h"
#include "support/test_pictures.h"
#include "widgets/text_access.h"
#include "widgets/transparent_label.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

class ScreenLookTest : public WindowFixture {};

bool looks_blue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 70 && qGreen(c) < 70; }

TEST_F(ScreenLookTest, StartAndStopShowOnlyTheButtonOverABackgroundPicture) {
    dir.write("抽奖号码库.txt", "1\r\n");
    dir.write("底图.jpg", jpeg_bytes(QSize(1024, 768), QColor(0, 0, 255)).toStdString());
    ASSERT_TRUE(start());
    auto* start_button = c<QAbstractButton>("超级按钮_开始");
    auto* stop_button = c<QAbstractButton>("超级按钮_停止");
    for (const bool stopping : {false, true}) {
        for (const bool pressed : {false, true}) {
            SCOPED_TRACE(std::string(stopping ? "Stop" : "Start") + (pressed ? ", pressed" : ""));
            QAbstractButton* button = stopping ? stop_button : start_button;
            start_button->setVisible(!stopping);
            stop_button->setVisible(stopping);
            button->setDown(pressed);
            const QImage shot = window->grab(button->geometry()).toImage();
            const int r = shot.width() - 1, b = shot.height() - 1;
            for (const QPoint corner :
                 {QPoint(1, 1), QPoint(r - 1, 1), QPoint(1, b - 1), QPoint(r - 1, b - 1)})
                EXPECT_TRUE(looks_blue(shot.pixel(corner))) << "corner " << corner.x() << "," << corner.y()
                                                            << " is #" << std::hex << shot.pixel(corner);
            EXPECT_FALSE(looks_blue(shot.pixel(shot.width() / 2, shot.height() / 2))) << "no button face";
            button->setDown(false);
        }
    }
}

// Heights of the bands of rows that hold ink, top to bottom.
std::vector<int> ink_bands(const QImage& image) {
    std::vector<int> bands;
    int run = 0;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x) ink = qAlpha(image.pixel(x, y)) > 0;
        if (ink) {
            ++run;
        } else if (run > 0) {
            bands.push_back(run);
            run = 0;
        }
    }
    if (run > 0) bands.push_back(run);
    return bands;
}

// How tall a line's ink is when nothing cuts it.
int free_ink_height(const QFont& font, const QString& line) {
    QImage image(3000, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::yellow);
    p.drawText(QPointF(20, 300), line);
    p.end();
    const std::vector<int> bands = ink_bands(image);
    return bands.size() == 1 ? bands.front() : -1;
}

TEST(TransparentLabelLines, MixedScriptLinesAreDrawnWholeInALabelTallEnoughForThem) {
    const struct {
        const char* what;
        const char* family;
        int points;
        int height;
        const char* text;
    } cases[] = {
        // A Latin face: the Chinese comes from a fallback font that is taller than the face.
        {"main title", "DejaVu Sans", 40, 90, "Lucky 抽奖 gjpqy"},
        {"winner label, batch of 1", "DejaVu Sans", 40, 72, "Wang 王小明 gjpqy"},
        {"winner label, batch of 2", "DejaVu Sans", 40, 144, "Wang 王小明 gjpqy\r\nLi 李四 jpgqy\r\n"},
        {"subtitle in a serif face", "DejaVu Serif", 20, 60, "—— Lucky 幸运大抽奖 gjpqy ——\r\n\r\n"},
        {"Chinese face with Latin letters", "Noto Serif CJK SC", 40, 90, "抽奖 Lucky gjpqy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFont font(QString::fromUtf8(c.family));
        font.setPointSize(c.points);
        widgets::TransparentLabel label;
        label.setFont(font);
        label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label.set_text_colour(Qt::yellow);
        label.resize(1400, c.height);
        label.setText(QString::fromUtf8(c.text));
        QImage shot(label.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        label.render(&shot);

        QStringList lines = QString::fromUtf8(c.text).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        const std::vector<int> bands = ink_bands(shot);
        ASSERT_EQ(bands.size(), static_cast<std::size_t>(lines.size()));
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_GE(bands[static_cast<std::size_t>(i)], free_ink_height(font, lines[i]) - 1)
                << "line " << i + 1 << " is cut";
    }
}

// A window like the draw screen: a background with fine detail everywhere and the winner
// label of a batch of 20 over it.
class RollingTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen_.resize(1024, 768);
        QImage grain(screen_.size(), QImage::Format_RGB32);
        for (int y = 0; y < grain.height(); ++y)
            for (int x = 0; x < grain.width(); ++x)
                grain.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, 90));
        QPalette p = screen_.palette();
        p.setBrush(QPalette::Window, QBrush(grain));
        screen_.setPalette(p);
        screen_.setAutoFillBackground(true);
        label_ = new widgets::TransparentLabel(&screen_);
        label_->setGeometry(64, 40, 920, 20 * 36);
        QFont font(QStringLiteral("Noto Serif CJK SC"));
        font.setPixelSize(26);
        label_->setFont(font);
        label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label_->set_text_colour(Qt::yellow);
        label_->installEventFilter(&painted_);
        screen_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen_));
    }

    PaintLog painted_;  // where the label repaints
    QWidget screen_;
    widgets::TransparentLabel* label_ = nullptr;
};

// Long and short names by turns, so a frame's names do not always cover the last frame's.
QString batch_of_names(int frame) {
    QString text;
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("A%1 %2\r\n")
                    .arg((frame * 37 + i * 11) % 300, 4, 10, QLatin1Char('0'))
                    .arg(frame % 2 ? QStringLiteral("参会嘉宾%1").arg(frame * i) : QStringLiteral("张三"));
    return text;
}

TEST_F(RollingTest, EachFrameRepaintsOnlyTheNamesAndLeavesNoTrace) {
    widgets::set_widget_text(label_, batch_of_names(0));
    QCoreApplication::processEvents();
    for (int frame = 1; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        painted_.painted = QRegion();
        const QRect before = label_->text_bounds();
        widgets::set_widget_text(label_, batch_of_names(frame));
        QCoreApplication::processEvents();
        // The names are a third of the label's width: their old and new place is all that
        // changes.
        const QRect area = painted_.painted.boundingRect();
        EXPECT_TRUE(area.contains(before | label_->text_bounds()));
        EXPECT_LT(area.width(), label_->width() * 2 / 3) << "repainted " << area.width() << " wide";
        // What the screen shows equals a fresh paint of the whole window.
        const QImage shown =
            screen_.screen()->grabWindow(screen_.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = screen_.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), fresh.size());
        // A line copied from its picture may differ a little from a freshly drawn one in its
        // antialiased edges; a name left behind differs by far more.
        int left_behind = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = fresh.pixel(x, y);
                left_behind += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                         std::abs(qBlue(a) - qBlue(b))}) > 64;
            }
        EXPECT_EQ(left_behind, 0) << "pixels of old names left behind";
    }
}

TEST(QtTranslations, StandardDialogsSpeakChinese) {
    ASSERT_TRUE(app::install_qt_translations()) << "Qt's Chinese translations are not installed";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    const QString ok = buttons.button(QDialogButtonBox::Ok)->text();
    const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
    const QString look_in = QCoreApplication::translate("QFileDialog", "Look in:");
    // Other tests expect Qt's own English texts.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    EXPECT_EQ(ok, QStringLiteral("确定"));
    EXPECT_EQ(cancel, QStringLiteral("取消"));
    EXPECT_NE(look_in, QStringLiteral("Look in:"));
}

}  // namespace
}  // namespace tirabel::testing
