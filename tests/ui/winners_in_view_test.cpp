// The winners' board on the screens halls have: every winner of a batch in sight, readable from
// the back of the hall, in a steady table.
#include <QCoreApplication>
#include <QPaintEvent>

#include "app/text_access.h"
#include "support/paint_log.h"
#include "winners_board_fixture.h"

namespace tirabel::testing {
namespace {

class WinnersInViewTest : public WinnersBoardFixture {};

TEST_F(WinnersInViewTest, EveryBatchOfEveryListIsInSightOnEveryScreen) {
    const QSize screens[] = {{1920, 1080}, {1280, 720}, {1024, 768}};
    const Entries lists[] = {Entries::one_field, Entries::three_fields, Entries::eight_fields,
                             Entries::long_name, Entries::tab_rows};
    const int sizes[] = {0, 200, 999};  // points; 0: the design's
    for (const QSize screen : screens)
        for (const Entries list : lists)
            for (const int points : sizes)
                for (const bool picture : {true, false}) {
                    SCOPED_TRACE(::testing::Message() << screen.width() << "x" << screen.height());
                    expect_every_batch_in_sight(screen, list, points, picture);
                }
}

TEST_F(WinnersInViewTest, OnAProjectorAHandfulOfWinnersIsShownWholeNearTheFontChosen) {
    // 1280 x 720, the commonest projector: five winners of a three-field list go beside the
    // picture, whole, hardly smaller than the design's size.
    start_with({1280, 720}, Entries::three_fields, 0, true);
    draw(1);
    expect_every_winner_in_sight(5, true);
    EXPECT_GE(QFontInfo(names()->shown_font()).pixelSize(), QFontInfo(names()->font()).pixelSize() * 4 / 5);
    for (const QString& line : names()->shown_lines()) EXPECT_EQ(line.count('\t'), 2) << line.toStdString();
}

TEST_F(WinnersInViewTest, AListWithoutTabsOnTheDesignScreenIsSetAsAnyLabelSetsItsLines) {
    // One field, a batch of 5, the design screen: the label's own font, one line below the
    // other in the label's height, each centred on the label.
    start_with({1024, 768}, Entries::one_field, 0, true);
    draw(1);
    expect_every_winner_in_sight(5, true);
    EXPECT_EQ(names()->shown_font(), names()->font());
    const int pitch = names()->height() / 5;
    for (qint64 i = 0; i < 5; ++i) {
        const QRect bounds = names()->line_bounds(i);
        EXPECT_NEAR(bounds.center().x(), names()->width() / 2, 2) << i;
        EXPECT_TRUE(QRect(0, static_cast<int>(i) * pitch, names()->width(), pitch).contains(bounds.center())) << i;
    }
}

TEST_F(WinnersInViewTest, RollingLinesAndTheWinnersStandStill) {
    start_with({1280, 720}, Entries::three_fields, 0, true);
    c<QComboBox>("组合框1")->setCurrentIndex(2);  // a batch of 20
    console::select_level(*window);
    // Where every field of every line starts, and in which size, at each frame.
    auto places = [this] {
        std::vector<std::vector<qreal>> starts;
        for (qint64 i = 0; i < names()->shown_lines().size(); ++i) {
            starts.emplace_back();
            for (const auto& span : names()->field_spans(i)) starts.back().push_back(span.first);
        }
        return std::make_pair(names()->shown_font(), starts);
    };
    std::vector<decltype(places())> frames;
    tp.clock.on_process_events([&](int) {
        if (frames.size() == 12) return;
        frames.push_back(places());
        if (frames.size() == 12) c<app::ImageButton>("超级按钮_停止")->click();
    });
    c<app::ImageButton>("超级按钮_开始")->click();
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_LT(QFontInfo(frames[0].first).pixelSize(), QFontInfo(names()->font()).pixelSize())
        << "20 winners fit the projector at the design's size: nothing shows steadiness here";
    for (std::size_t f = 1; f < frames.size(); ++f) EXPECT_EQ(frames[f], frames[0]) << "frame " << f + 1;
    EXPECT_EQ(places(), frames[0]) << "the winners do not stand where the names rolled";
}

TEST_F(WinnersInViewTest, AForfeitRedrawsOnlyTheLastWinnersLine) {
    start_with({1280, 720}, Entries::three_fields, 0, true);
    window->show();
    draw(1);
    const QStringList before = names()->shown_lines();
    ASSERT_EQ(before.size(), 5);
    std::vector<QRect> bounds;
    for (qint64 i = 0; i < 5; ++i) bounds.push_back(names()->line_bounds(i));
    QCoreApplication::processEvents();

    PaintLog log;
    names()->installEventFilter(&log);
    tp.dialogs.answer_ok_cancel(true);
    window->run_menu_command(app::MenuCommand::Forfeit);
    QCoreApplication::processEvents();
    names()->removeEventFilter(&log);

    EXPECT_EQ(names()->shown_lines(), before.mid(0, 4));
    for (qint64 i = 0; i < 4; ++i) {
        EXPECT_EQ(names()->line_bounds(i), bounds[i]) << "line " << i << " moved";
        EXPECT_FALSE(log.painted.intersects(bounds[i])) << "line " << i << " was redrawn";
    }
    EXPECT_TRUE(log.painted.boundingRect().contains(bounds[4])) << "the forfeited line is still shown";
}

TEST_F(WinnersInViewTest, ABatchTooBigForTheScreenFillsItAndSaysHowManyInAll) {
    start_with({1920, 1080}, Entries::one_field, 0, true);
    draw(0);
    ASSERT_TRUE(w("图片框_奖品")->isVisibleTo(window.get()));
    // As the draw leaves the label after fixing 100,000 winners, its lines laid out for them.
    names()->set_line_source({100000, [](const QFont&) {
                                  return std::vector<QStringList>{{QStringLiteral("A100000 参会嘉宾100000")}};
                              }});
    QString all;
    for (int i = 1; i <= 100000; ++i) all += QStringLiteral("A%1 参会嘉宾%1\r\n").arg(i);
    names()->resize(names()->width(), 72 * 100000);
    app::set_widget_text(names(), all);

    const QStringList shown = names()->shown_lines();
    ASSERT_GT(shown.size(), 10);
    EXPECT_LT(shown.size(), 1000);
    EXPECT_EQ(shown.back(), QStringLiteral("……等共100000名"));
    EXPECT_EQ(shown.front(), QStringLiteral("A1 参会嘉宾1"));
    EXPECT_EQ(shown[shown.size() - 2], QStringLiteral("A%1 参会嘉宾%1").arg(shown.size() - 1));
    EXPECT_EQ(QFontInfo(names()->shown_font()).pixelSize(), names()->smallest_size());
    const QRect room = this->room();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QRect bounds = names()->line_bounds(i).translated(names()->pos());
        EXPECT_TRUE(room.contains(bounds.center())) << shown[i].toStdString();
        EXPECT_FALSE(bounds.intersects(w("图片框_奖品")->geometry())) << shown[i].toStdString();
    }
}

}  // namespace
}  // namespace tirabel::testing
