// Where the board puts its lines, as plain geometry: letters that measure in proportion to
// their size, a room, a picture to leave in view.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>

#include "board/board_layout.h"

namespace tirabel::board {
namespace {

// Fields of these widths in characters, each character as wide as the size.
LineMetrics metrics_of(const std::vector<double>& characters, int size) {
    // Each field is rounded up to whole pixels. A field of 3.5 characters at size 53 becomes
    // ceil(185.5) = 186 pixels. Every other measure also scales with the size.
    LineMetrics m;
    for (double c : characters) m.fields.push_back(static_cast<int>(std::ceil(c * size)));
    m.gap = size;
    m.ellipsis = size;
    m.summary = 6 * size;
    // The pitch is the row step, rounded to nearest: size 53 gives lround(74.2) = 74, and size 40
    // gives 56.
    m.pitch = static_cast<int>(std::lround(1.4 * size));
    m.baseline = size;
    // This is integer division, so size 53 puts the top of the ink 5 pixels down.
    m.ink_top = size / 10;
    m.ink_bottom = static_cast<int>(std::lround(1.2 * size));
    return m;
}

// Each case is one row of the parameterised table: the request it builds and the outcome it
// expects. The initialisers are positional, so cut_to_room and over_picture stay false unless a
// case lists them.
struct BoardCase {
    const char* what;
    std::vector<double> fields;  // in characters
    qint64 lines;
    QSize room;        // from the label's top-left
    QRect picture;     // to keep clear
    int largest;       // pixels
    bool at_largest;   // set at the label's own size
    bool as_any_label; // in one column as wide as the label
    bool all_shown;
    int fields_whole;  // shown whole before the cut (0: none cut)
    // This is only consulted when fields_whole is 0. It expects the cut at the room's right edge
    // less both margins.
    bool cut_to_room = false;
    bool over_picture = false;  // winners take the picture's places rather than be left out
};

// gtest finds this overload by argument-dependent lookup. A failing case is then printed by its
// description rather than as raw bytes.
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.what; }

class BoardLayoutTest : public ::testing::TestWithParam<BoardCase> {};

// The request takes the room's width as the label width and a floor of 21. The metrics callback
// counts every size it is asked to measure.
TEST_P(BoardLayoutTest, EveryLineHasAPlaceInTheRoomClearOfThePicture) {
    const BoardCase& c = GetParam();
    BoardRequest request;
    request.lines = c.lines;
    request.label_width = c.room.width();
    request.largest = c.largest;
    // The floor matters to the later checks: lines may be left out, and the picture covered, only
    // once the size has come down to 21.
    request.smallest = 21;
    request.room = LineRoom{0, c.room.width(), c.room.height(), c.picture};
    int measured = 0;
    const Board board = lay_out_board(request, [&](int size) {
        ++measured;
        return metrics_of(c.fields, size);
    });

    EXPECT_EQ(board.size == c.largest, c.at_largest) << "size " << board.size;
    EXPECT_GE(board.size, 21);
    EXPECT_EQ(board.as_any_label(), c.as_any_label);
    EXPECT_EQ(board.places == c.lines, c.all_shown) << board.places << " places";
    // Losing lines is only acceptable once the size can shrink no further.
    if (!c.all_shown) {
        EXPECT_EQ(board.size, 21) << "lines left out above the floor";
    }
    // The largest case spans sizes 21 to 1332, over a thousand candidates, so this limit fails any
    // search that measures sizes one at a time.
    EXPECT_LE(measured, 16) << "sizes tried one by one";
    // The fields of a table a gap apart.
    ASSERT_EQ(board.field_x.size(), c.fields.size());
    // With fields {6, 3} at size 53, field 1 starts 318 + 53 = 371 pixels after field 0.
    for (std::size_t j = 1; j < board.field_x.size(); ++j)
        EXPECT_EQ(board.field_x[j], board.field_x[j - 1] + board.metrics.fields[j - 1] + board.metrics.gap);
    // field_x[fields_whole] is where the first dropped field would begin. The ellipsis width is
    // added from there.
    if (c.fields_whole > 0) {
        ASSERT_TRUE(board.cut_at);
        EXPECT_EQ(*board.cut_at, board.field_x[c.fields_whole] + board.metrics.ellipsis);
    } else if (c.cut_to_room) {
        ASSERT_TRUE(board.cut_at);
        // gap / 2 * 2 is twice the integer margin used below. At gap 53 that is 52, so the cut
        // sits at width - 52.
        EXPECT_EQ(*board.cut_at, c.room.width() - board.metrics.gap / 2 * 2);
    } else {
        EXPECT_FALSE(board.cut_at);
    }
    EXPECT_EQ(board.covers_keep_clear, c.over_picture);
    if (c.over_picture) EXPECT_EQ(board.size, 21) << "the picture covered above the floor";
    // A single-column board is laid out like any label, so the room and picture checks below do
    // not apply.
    if (c.as_any_label) return;
    // Each place within the room, its letters above the room's bottom, clear of the picture,
    // and no two places the same.
    const int margin = board.metrics.gap / 2;
    std::set<std::pair<int, int>> taken;
    for (qint64 i = 0; i < board.places; ++i) {
        const QRect cell = board.cell(i);
        EXPECT_GE(cell.left(), margin) << "line " << i;
        EXPECT_LE(cell.right(), c.room.width() - margin) << "line " << i;
        // The last row must fit by its ink bottom, not its pitch, so its letters end above the
        // room's bottom.
        EXPECT_LE(cell.top() + board.metrics.ink_bottom, c.room.height()) << "line " << i;
        if (!c.over_picture) EXPECT_FALSE(cell.intersects(c.picture)) << "line " << i;
        // Places are keyed by top-left corner. insert reports false on a repeat, which marks two
        // lines sharing a place.
        EXPECT_TRUE(taken.insert({cell.x(), cell.y()}).second) << "line " << i;
    }
}

// The picture is 270 by 220 at x 1365 in the 1920-wide room. It ends at 1635, leaving a strip to
// its right.
const QRect kRightPicture(1365, 220, 270, 220);

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardLayoutTest,
    ::testing::Values(
        BoardCase{"five names fit below one another", {6}, 5, {1920, 670}, kRightPicture, 53, true, true, true, 0},
        BoardCase{"a table of five beside the picture", {6, 3, 5}, 5, {1280, 305}, QRect(910, 67, 270, 220), 53,
                  false, false, true, 0},
        BoardCase{"twenty in columns, smaller", {6, 3, 5}, 20, {1920, 670}, kRightPicture, 53, false, false, true, 0},
        BoardCase{"fifty in a font of 999 points", {6, 3, 5}, 50, {1920, 670}, kRightPicture, 1332, false, false,
                  true, 0},
        BoardCase{"a picture in the middle", {6, 3}, 20, {1920, 670}, QRect(800, 100, 270, 220), 53, true, false,
                  true, 0},
        BoardCase{"twenty of eight fields on a projector: number, name, department", {3.5, 3, 5, 6, 6, 2, 14, 10},
                  20, {1280, 305}, QRect(910, 67, 270, 220), 53, false, false, true, 3},
        BoardCase{"fifty of eight fields on a projector: number and name, over the picture",
                  {3.5, 3, 5, 6, 6, 2, 14, 10}, 50, {1280, 305}, QRect(910, 67, 270, 220), 53, false, false, true,
                  2, false, true},
        BoardCase{"one line wider than the screen", {3.5, 3, 5, 6, 6, 2, 14, 10, 20, 20}, 1, {1024, 364},
                  QRect(728, 100, 270, 220), 53, false, false, true, 0, true},
        BoardCase{"a hundred thousand: the screen fills up", {6}, 100000, {1920, 670}, kRightPicture, 53, false,
                  false, false, 0, false, true},
        BoardCase{"fifty on a laptop: over the picture rather than left out", {3.5, 3, 5}, 50, {1366, 330},
                  QRect(960, 60, 270, 220), 53, false, false, true, 2, false, true}),
    [](const auto& info) {
        std::string name;
        // Parameterised test names may hold only letters, digits and underscores, so every other
        // character becomes an underscore. The cast to unsigned char keeps isalnum defined for any
        // byte.
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// With no room set in the request, the board stays one column at the largest size and starts at
// request.top.
TEST(BoardLayout, WithoutARoomTheLinesGoBelowOneAnotherAtTheLabelsOwnSize) {
    BoardRequest request;
    request.lines = 300;
    request.top = 7;
    request.label_width = 900;
    request.largest = 40;
    request.smallest = 21;
    // One field of 30 characters at size 40 is 1200 pixels. That is wider than the 900-pixel
    // label, yet the size is not reduced.
    const Board board = lay_out_board(request, [](int size) { return metrics_of({30}, size); });
    EXPECT_TRUE(board.as_any_label());
    EXPECT_EQ(board.size, 40);
    EXPECT_EQ(board.places, 300);
    EXPECT_EQ(board.cell(299), QRect(0, 7 + 299 * 56, 900, 56));
}

}  // namespace
}  // namespace tirabel::board
