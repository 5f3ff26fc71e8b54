// The winners' board on the screens halls have: every winner of a batch in sight, readable from
// the back of the hall, in a steady table.
#include <QCoreApplication>
#include <QPaintEvent>

#include "support/paint_log.h"
#include "widgets/picture_box.h"
#include "widgets/text_access.h"
#include "winners_board_fixture.h"

namespace tirabel::testing {
namespace {

class WinnersInViewTest : public WinnersBoardFixture {};

// The lightest pixel of an image, 0 to 255.
int lightest(const QImage& image) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) most = std::max(most, QColor(image.pixel(x, y)).lightness());
    return most;
}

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

// The screens of the halls that still lost winners: a laptop's, a portrait display's and an old
// projector's; each batch with the prize picture, and with a list that has one line gone
// wrong. Neither the picture nor the one line may cost anyone else a place, a field or a size:
// the board of the list with the outlier is the board of the list without it, and a winner
// shown without the picture is shown with it.
TEST_F(WinnersInViewTest, NeitherOneLongLineNorThePictureTakesTheBoardFromTheOtherWinners) {
    const QSize screens[] = {{1366, 768}, {1080, 1920}, {800, 600}};
    const Entries outliers[] = {Entries::outlier_name, Entries::outlier_department};
    batches_ = {1, 16, 20, 50};  // sixteen: a portrait screen's board steps around the picture
    for (const QSize screen : screens) {
        SCOPED_TRACE(::testing::Message() << screen.width() << "x" << screen.height());
        const std::vector<Shape> plain = shapes_of_every_batch(screen, Entries::three_fields, 0, false);
        const std::vector<Shape> pictured = shapes_of_every_batch(screen, Entries::three_fields, 0, true);
        for (std::size_t b = 0; b < plain.size(); ++b)
            EXPECT_EQ(pictured[b].winners, plain[b].winners)
                << "batch " << batches_[b] << ": winners left out for the picture's sake";
        for (const Entries list : outliers)
            for (const bool picture : {false, true})
                EXPECT_EQ(shapes_of_every_batch(screen, list, 0, picture), picture ? pictured : plain)
                    << "list " << static_cast<int>(list) << (picture ? ", picture" : "");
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
        EXPECT_TRUE(QRect(0, static_cast<int>(i) * pitch, names()->width(), pitch).contains(bounds.center()))
            << i;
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
        if (frames.size() == 12) c<widgets::ImageButton>("超级按钮_停止")->click();
    });
    c<widgets::ImageButton>("超级按钮_开始")->click();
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

TEST_F(WinnersInViewTest, ABatchTooBigForTheScreenFillsItOverThePictureAndSaysHowManyInAll) {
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
    widgets::set_widget_text(names(), all);

    const QStringList shown = names()->shown_lines();
    ASSERT_GT(shown.size(), 10);
    EXPECT_LT(shown.size(), 1000);
    EXPECT_EQ(shown.back(), QStringLiteral("……等共100000名"));
    EXPECT_EQ(shown.front(), QStringLiteral("A1 参会嘉宾1"));
    EXPECT_EQ(shown[shown.size() - 2], QStringLiteral("A%1 参会嘉宾%1").arg(shown.size() - 1));
    EXPECT_EQ(QFontInfo(names()->shown_font()).pixelSize(), names()->smallest_size());
    // Winners come before the picture: the lines take its places too, and the board says so,
    // so the window puts them in front of it.
    EXPECT_TRUE(names()->covers_keep_clear());
    const QRect room = this->room();
    bool over_picture = false;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QRect bounds = names()->line_bounds(i).translated(names()->pos());
        EXPECT_TRUE(room.contains(bounds.center())) << shown[i].toStdString();
        over_picture = over_picture || bounds.intersects(w("图片框_奖品")->geometry());
    }
    EXPECT_TRUE(over_picture);
}

// Names set over a white picture cannot be read: while the board covers the picture, the picture
// is shown dimmed under the (light) names; once a board leaves its place, at the next level or a
// smaller batch, it is shown as it was.
TEST_F(WinnersInViewTest, ThePictureIsDimmedExactlyWhileTheNamesCoverIt) {
    struct Draw {
        const char* what;
        QSize screen;
        int level;  // batches of 1, 5, 20 and 50
        bool covers;
    };
    const Draw draws[] = {
        {"a laptop, fifty: over the picture", {1366, 768}, 3, true},
        {"a laptop, five: beside it", {1366, 768}, 1, false},
        {"a laptop, fifty again", {1366, 768}, 3, true},
        {"a laptop, twenty: beside it", {1366, 768}, 2, false},
        {"an old projector, twenty: over the picture", {800, 600}, 2, true},
        {"an old projector, one: beside it", {800, 600}, 0, false},
    };
    picture_colour_ = QColor(255, 255, 255);
    QSize started;
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.what);
        if (d.screen != started) {
            window.reset();
            pool.clear();
            start_with(d.screen, Entries::three_fields, 0, true);
            started = d.screen;
        }
        draw(d.level);
        ASSERT_TRUE(w("图片框_奖品")->isVisibleTo(window.get()));
        EXPECT_EQ(names()->covers_keep_clear(), d.covers);
        QCoreApplication::processEvents();  // the window hears of it once the names are laid out
        const int shown = lightest(c<widgets::PictureBox>("图片框_奖品")->grab().toImage());
        if (d.covers)
            EXPECT_LE(shown, 110) << "the white picture under the names is not dimmed";
        else
            EXPECT_GE(shown, 250) << "the picture beside the names is not shown as it is";
    }
}

// A winner whose entry has a note pasted into its name, or a department spelt out in full, is
// shown with that field cut with "…" to its column, on the winner's own line; every other line
// and every column stays as it was.
TEST_F(WinnersInViewTest, AFarLongerFieldIsCutToItsColumnOnItsWinnersLineOnly) {
    struct Case {
        const char* what;
        Entries list;
        qsizetype field;
    };
    const Case cases[] = {{"a 200-character name", Entries::outlier_name, 1},
                          {"a 60-character department", Entries::outlier_department, 2}};
    const auto check = [this](const Case& k) {
        constexpr qsizetype kLine = 3;  // the fourth winner of the batch
        SCOPED_TRACE(k.what);
        window.reset();
        pool.clear();
        start_with({1366, 768}, k.list, 0, false);
        draw(2);  // twenty
        const QStringList before = names()->shown_lines();
        ASSERT_GT(before.size(), kLine);
        std::vector<std::vector<std::pair<qreal, qreal>>> spans_before;
        for (qsizetype i = 0; i < before.size(); ++i) spans_before.push_back(names()->field_spans(i));

        // The far longer entry drawn as the fourth winner: the batch as the draw shows it.
        QStringList winners = QString::fromStdString(text("透明标签_中奖人")).split(QStringLiteral("\r\n"));
        const QString outlier = QString::fromStdString(entry_of(k.list, kListLength + 1));
        winners[kLine] = outlier;
        set_text("透明标签_中奖人", winners.join(QStringLiteral("\r\n")).toStdString());

        const QStringList shown = names()->shown_lines();
        ASSERT_EQ(shown.size(), before.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (i == kLine) continue;
            EXPECT_EQ(shown[i], before[i]) << "line " << i;
            EXPECT_EQ(names()->field_spans(i), spans_before[static_cast<std::size_t>(i)]) << "line " << i;
        }
        const QStringList fields = outlier.split('\t'), seen = shown[kLine].split('\t');
        ASSERT_EQ(seen.size(), fields.size()) << shown[kLine].toStdString();
        for (qsizetype j = 0; j < fields.size(); ++j) {
            if (j == k.field) continue;
            EXPECT_EQ(seen[j], fields[j]) << "field " << j;
        }
        const QString& cut = seen[k.field];
        ASSERT_TRUE(cut.endsWith(QStringLiteral("…"))) << cut.toStdString();
        EXPECT_TRUE(fields[k.field].startsWith(cut.chopped(1))) << cut.toStdString();
        EXPECT_GT(cut.size(), 1) << "cut to nothing";
        // Its fields start where the line's it took the place of did, and the cut one reaches
        // no further than the widest of its column's ordinary entries.
        const auto spans = names()->field_spans(kLine);
        const auto& spans_then = spans_before[static_cast<std::size_t>(kLine)];
        ASSERT_EQ(spans.size(), spans_then.size());
        for (std::size_t j = 0; j < spans.size(); ++j) EXPECT_EQ(spans[j].first, spans_then[j].first) << j;
        const QFontMetricsF fm(names()->shown_font());
        qreal column = 0;
        for (int i = 1; i <= kListLength; ++i)
            column = std::max(
                column,
                fm.horizontalAdvance(
                    QString::fromStdString(entry_of(Entries::three_fields, i)).split('\t').at(k.field)));
        const auto& span = spans[static_cast<std::size_t>(k.field)];
        EXPECT_LE(span.second - span.first, column + 1) << "wider than its column";
    };
    for (const Case& k : cases) check(k);
}

}  // namespace
}  // namespace tirabel::testing
