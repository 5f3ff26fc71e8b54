// The board's plan as the label keeps it: made anew exactly when what it was made for changes,
// the cover of the picture reported once a change, the pool's widest entries found once a font,
// and a label only looked at seeing the lines it would lay out.
#include "board/winners_board.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cctype>
#include <functional>
#include <string>
#include <utility>

#include "widgets/transparent_label.h"

namespace tirabel::board {
namespace {

QFont font_of(int pixels) {
    QFont f;
    f.setPixelSize(pixels);
    return f;
}

// A case's name in the test's: its words, joined.
template <typename Info>
std::string named(const Info& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

const QString kTwoWinners = QStringLiteral("A1\t张伟\nB2\t王芳");

Label a_label() { return {font_of(40), QSize(1200, 600), Qt::AlignHCenter | Qt::AlignTop, 1, kTwoWinners}; }

LineSource a_source(qint64 lines, int* asked = nullptr) {
    return {lines, [asked](const QFont&) {
                if (asked) ++*asked;
                return std::vector<QStringList>{{QStringLiteral("A100")}, {QStringLiteral("欧阳秀英")}};
            }};
}

struct PlanCase {
    const char* what;
    bool with_source;  // the board laid out for a line source, as while names roll
    std::function<void(Label&, LineRoom&, WinnersBoard&)> change;
    bool fresh;
    bool moved;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.what; }

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

// A plan made again for nothing new costs a frame of rolling and repaints lines that stay; one
// kept after a change leaves lines where the picture now is.
TEST_P(PlanTest, IsMadeAnewExactlyWhenWhatItWasMadeForChanges) {
    const PlanCase& c = GetParam();
    WinnersBoard board;
    LineRoom room{0, 1200, 600, QRect()};
    board.set_line_room([&room] { return room; });
    if (c.with_source) board.set_line_source(a_source(2));
    Label label = a_label();
    ASSERT_TRUE(board.plan(label).fresh);
    const quint64 first = board.generation();

    c.change(label, room, board);
    const WinnersBoard::Planned planned = board.plan(label);
    EXPECT_EQ(planned.fresh, c.fresh);
    EXPECT_EQ(planned.moved, c.moved);
    EXPECT_EQ(board.generation(), first + (c.fresh ? 1 : 0));
    // Asked again for the same, the board keeps the plan it has.
    EXPECT_FALSE(board.plan(label).fresh);
    EXPECT_EQ(board.generation(), first + (c.fresh ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PlanTest,
    ::testing::Values(
        PlanCase{"nothing", false, [](Label&, LineRoom&, WinnersBoard&) {}, false, false},
        PlanCase{"the same text once more", false,
                 [](Label& l, LineRoom&, WinnersBoard&) { l.text = QStringLiteral("A1\t张伟\nB2\t王芳"); },
                 false, false},
        PlanCase{"another text", false,
                 [](Label& l, LineRoom&, WinnersBoard&) { l.text = QStringLiteral("C3\t李娜"); }, true,
                 false},
        PlanCase{"another text under a line source", true,
                 [](Label& l, LineRoom&, WinnersBoard&) { l.text = QStringLiteral("C3\t李娜"); }, false,
                 false},
        PlanCase{"a line source", false,
                 [](Label&, LineRoom&, WinnersBoard& b) { b.set_line_source(a_source(2)); }, true, false},
        PlanCase{"a larger font", false, [](Label& l, LineRoom&, WinnersBoard&) { l.font = font_of(48); },
                 true, true},
        PlanCase{"a wider label", false, [](Label& l, LineRoom&, WinnersBoard&) { l.size.setWidth(1300); },
                 true, true},
        PlanCase{"another height for the text", false,
                 [](Label& l, LineRoom&, WinnersBoard&) { l.size.setHeight(500); }, true, true},
        PlanCase{"set to the right", false,
                 [](Label& l, LineRoom&, WinnersBoard&) { l.alignment = Qt::AlignRight | Qt::AlignTop; },
                 true, true},
        PlanCase{"a screen of two pixels a point", false,
                 [](Label& l, LineRoom&, WinnersBoard&) { l.device_ratio = 2; }, true, true},
        PlanCase{"the picture moved into the room", true,
                 [](Label&, LineRoom& r, WinnersBoard&) { r.keep_clear = QRect(800, 0, 400, 300); }, true,
                 true}),
    [](const auto& info) { return named(info); });

struct CoverStep {
    const char* what;
    QRect keep_clear;
    QString text;
    bool reported;
    bool covering;
};

// The window dims the picture on each report: a report that repeats, or one missed, leaves the
// picture dimmed without names over it, or bright under them.
TEST(CoverOfThePicture, IsReportedOnceEachTimeItChanges) {
    const QRect everywhere(0, 0, 1200, 600);
    QString ten;
    for (int i = 1; i <= 10; ++i) ten += QStringLiteral("A%1\t参会嘉宾%1\n").arg(i);
    const QString others = QString(ten).replace(QLatin1Char('A'), QLatin1Char('B'));
    const CoverStep steps[] = {
        {"a room with nothing to keep clear", QRect(), ten, false, false},
        {"the picture fills the room", everywhere, ten, true, true},
        {"laid out again as it is", everywhere, ten, false, true},
        {"other names over it", everywhere, others, false, true},
        {"no names", everywhere, QString(), true, false},
        {"names again", everywhere, ten, true, true},
        {"the picture gone", QRect(), ten, true, false},
    };
    WinnersBoard board;
    LineRoom room{0, 1200, 600, QRect()};
    board.set_line_room([&room] { return room; });
    board.set_line_source(a_source(10));
    Label label = a_label();
    for (const CoverStep& s : steps) {
        SCOPED_TRACE(s.what);
        room.keep_clear = s.keep_clear;
        label.text = s.text;
        board.plan(label);
        EXPECT_EQ(board.lay_out(s.text, true), s.reported);
        EXPECT_EQ(board.covers_keep_clear(), s.covering);
    }
}

struct WidestStep {
    const char* what;
    Entries entries;
    int pixels;
    int asked;  // times the entries have been looked at, in all
};

// Looking at a pool of many thousand entries takes a while, and the pool shrinks by the winners
// drawn: looked at again for the next batch, it would move the columns between batches.
TEST(WidestEntries, AreLookedForOnceAFontWhileTheEntriesStayTheSame) {
    const WidestStep steps[] = {
        {"the first batch", Entries::new_ones, 40, 1},
        {"the next batch from the same pool", Entries::as_before, 40, 1},
        {"a larger font", Entries::as_before, 48, 2},
        {"the next batch at that font", Entries::as_before, 48, 2},
        {"another list", Entries::new_ones, 48, 3},
    };
    WinnersBoard board;
    board.set_line_room([] { return LineRoom{0, 1200, 600, QRect()}; });
    int asked = 0;
    Label label = a_label();
    for (const WidestStep& s : steps) {
        SCOPED_TRACE(s.what);
        board.set_line_source(a_source(2, &asked), {QStringLiteral("Z9\t上官婉儿")}, s.entries);
        label.font = font_of(s.pixels);
        ASSERT_TRUE(board.plan(label).fresh);
        EXPECT_EQ(asked, s.asked);
    }
}

struct LookCase {
    const char* what;
    std::function<void(widgets::TransparentLabel&)> change;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.what; }

class LookedAtTest : public ::testing::TestWithParam<LookCase> {};

// The celebration only looks at the names' label (const) to keep its light off them: it must
// see where the lines go now, not where they went when the label was last laid out.
TEST_P(LookedAtTest, ALabelOnlyLookedAtSeesTheLinesAsTheyGoNow) {
    QWidget screen;
    screen.resize(1400, 800);
    auto* label = new widgets::TransparentLabel(&screen);
    label->setGeometry(100, 100, 1200, 600);
    label->setFont(font_of(40));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    screen.show();
    label->show_text(QStringLiteral("A1 张伟\nB2 王芳"));
    const QRect before = label->text_bounds();
    ASSERT_FALSE(before.isEmpty());

    GetParam().change(*label);
    const QRect looked = std::as_const(*label).text_bounds();
    EXPECT_NE(looked, before);
    EXPECT_EQ(looked, label->text_bounds());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LookedAtTest,
    ::testing::Values(LookCase{"names set while the label was hidden",
                               [](widgets::TransparentLabel& l) {
                                   l.hide();
                                   l.show_text(QStringLiteral("C3 欧阳诸葛司马上官\nD4 慕容长孙"));
                                   l.show();
                               }},
                      LookCase{"a narrower label", [](widgets::TransparentLabel& l) { l.resize(900, 600); }},
                      LookCase{"set to the left",
                               [](widgets::TransparentLabel& l) {
                                   l.setAlignment(Qt::AlignLeft | Qt::AlignTop);
                               }}),
    [](const auto& info) { return named(info); });

}  // namespace
}  // namespace tirabel::board
