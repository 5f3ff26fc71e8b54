// A batch of winners on today's wide screens: every winner in view and whole, above the level
// selector's row and clear of the prize picture, in the font the operator chose.
#include <QComboBox>
#include <set>

#include "app/fonts.h"
#include "app/widgets.h"
#include "console/level_selection.h"
#include "support/test_pictures.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

class WinnersInViewTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        std::string list;
        for (int i = 1; i <= 60; ++i) list += "A" + std::to_string(1000 + i) + " 参会嘉宾" + std::to_string(i) + "\r\n";
        write_gbk("抽奖号码库.txt", list);
        // A blue prize picture: nothing of it looks like the yellow names.
        dir.write("奖品图片/1.jpg", jpeg_bytes(QSize(270, 220), QColor(0, 0, 255)).toStdString());
    }

    // Starts on a screen of `screen` and draws a batch of `batch`, stopping at the first frame.
    void draw(QSize screen, int batch, const std::string& positions) {
        write_gbk("peizhi.a", "[zbt]\r\n特等奖=幸运奖\r\n特等奖人数=100000\r\n特等奖一次抽取人数=" +
                                  std::to_string(batch) + "\r\n禁用特效=真\r\n[zweizhi]\r\n" + positions);
        ASSERT_TRUE(start(screen));
        c<QComboBox>("组合框1")->setCurrentIndex(0);
        console::select_level(*window);
        tp.clock.on_process_events([this](int) { c<app::ImageButton>("超级按钮_停止")->click(); });
        c<app::ImageButton>("超级按钮_开始")->click();
    }

    app::TransparentLabel* names() const { return c<app::TransparentLabel>("透明标签_中奖人"); }

    // Where each line shown paints: whole across the screen, from above the selector's row down.
    void expect_whole_across_and_starting_above(const QStringList& shown, int screen_width, int row_top) {
        const QRect label = names()->geometry();
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QRect bounds = names()->line_bounds(i).translated(label.topLeft());
            EXPECT_TRUE(bounds.left() >= 0 && bounds.right() < screen_width && bounds.top() >= 0 &&
                        bounds.top() < row_top)
                << shown[i].toStdString() << " at " << bounds.x() << "," << bounds.y() << " " << bounds.width()
                << "x" << bounds.height();
        }
    }

    // Yellow of the names on the screen from the selector's row down: the letters end above it.
    int yellow_pixels_from(int row_top) const {
        const QImage shot = window->grab().toImage();
        int yellow = 0;
        for (int y = row_top; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                yellow += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80;
            }
        return yellow;
    }
};

TEST_F(WinnersInViewTest, EveryWinnerOfABatchIsWholeOnTheScreenAndClearOfThePicture) {
    const struct {
        const char* what;
        QSize screen;
        int batch;
        std::string positions;
        int columns;  // at least
        bool all_shown = true;
        bool over_picture = false;  // no room beside the picture: the names go in front of it
    } cases[] = {
        {"batch of 5 on a 1080p projector", {1920, 1080}, 5, "", 1},
        {"batch of 20 on a 1080p projector", {1920, 1080}, 20, "", 2},
        {"batch of 20 around a picture in the middle", {1920, 1080}, 20,
         "图片框_奖品左边=800\r\n图片框_奖品顶边=500\r\n", 2},
        {"batch of 20 above a selector moved up", {1920, 1080}, 20, "组合框1左边=180\r\n组合框1顶边=900\r\n", 3,
         true, true},
        // At the design's font the design screen has room for one column of a few winners.
        {"batch of 20 on the design screen", {1024, 768}, 20, "", 1, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        draw(t.screen, t.batch, t.positions);
        const QStringList winners = QString::fromStdString(text("透明标签_中奖人")).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(winners.size(), t.batch);
        const QStringList shown = names()->shown_lines();
        if (t.all_shown) {
            EXPECT_EQ(shown, winners);
        } else {
            ASSERT_GE(shown.size(), 2);
            EXPECT_EQ(shown.back(), QStringLiteral("……等共%1名").arg(t.batch));
            EXPECT_EQ(shown.mid(0, shown.size() - 1), winners.mid(0, shown.size() - 1));
        }
        // The label keeps the height of its batch; only where its lines go changes.
        EXPECT_EQ(names()->height(), static_cast<int>(app::font_points(names()->font()) * 1.8) * t.batch);

        const QRect label = names()->geometry();
        const int row_top = std::min(w("组合框1")->y(), w("透明标签_奖项等级")->y());
        const QRect picture = w("图片框_奖品")->geometry();
        ASSERT_TRUE(w("图片框_奖品")->isVisible());
        expect_whole_across_and_starting_above(shown, t.screen.width(), row_top);
        EXPECT_EQ(yellow_pixels_from(row_top), 0) << "letters of names in or below the selector's row";
        std::set<int> columns;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QRect bounds = names()->line_bounds(i).translated(label.topLeft());
            if (!t.over_picture)
                EXPECT_FALSE(bounds.intersects(picture)) << shown[i].toStdString() << " under the picture";
            columns.insert(bounds.center().x() / 100);
        }
        EXPECT_GE(static_cast<int>(columns.size()), t.columns);
        QCoreApplication::processEvents();
        const QObjectList& order = window->children();
        EXPECT_EQ(order.indexOf(names()) > order.indexOf(w("图片框_奖品")), t.over_picture)
            << "the names are not in front of the picture exactly when they cover it";

        window.reset();
        pool.clear();
    }
}

TEST_F(WinnersInViewTest, ABatchTooBigForTheScreenFillsItAndSaysHowManyInAll) {
    draw({1920, 1080}, 1, "");
    // As the draw leaves the label after fixing 100,000 winners.
    QString all;
    for (int i = 1; i <= 100000; ++i) all += QStringLiteral("A%1 参会嘉宾%1\r\n").arg(i);
    names()->resize(names()->width(), 64 * 100000);
    app::set_widget_text(names(), all);

    const QStringList shown = names()->shown_lines();
    ASSERT_GT(shown.size(), 10);
    EXPECT_LT(shown.size(), 1000);
    EXPECT_EQ(shown.back(), QStringLiteral("……等共100000名"));
    EXPECT_EQ(shown.front(), QStringLiteral("A1 参会嘉宾1"));
    EXPECT_EQ(shown[shown.size() - 2], QStringLiteral("A%1 参会嘉宾%1").arg(shown.size() - 1));
    const QRect label = names()->geometry();
    expect_whole_across_and_starting_above(shown, 1920, w("组合框1")->y());
    EXPECT_EQ(yellow_pixels_from(w("组合框1")->y()), 0) << "letters of names in or below the selector's row";
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QRect bounds = names()->line_bounds(i).translated(label.topLeft());
        EXPECT_FALSE(bounds.intersects(w("图片框_奖品")->geometry())) << shown[i].toStdString();
    }
}

}  // namespace
}  // namespace tirabel::testing
