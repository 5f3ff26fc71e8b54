#pragma once
// Where the lines of a batch of winners go on the screen. Plain geometry: given what the lines
// measure at a font size, the room they may take and the prize picture they should leave in
// view, it chooses the size, the columns and each line's place. No widget is involved, so the
// choice can be tested on its own.
#include <QPoint>
#include <QRect>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

namespace tirabel::board {

// The room a label's lines may take on the screen, in the label's own coordinates: between
// `left` and `right`, from the label's top down to `bottom`, and clear of `keep_clear` where
// they can.
struct LineRoom {
    int left = 0;
    int right = 0;
    int bottom = 0;
    QRect keep_clear;
    bool operator==(const LineRoom&) const = default;
};

// What the lines measure in the font at one pixel size.
struct LineMetrics {
    // The widest entry of each field (the parts of a line between its tabs).
    std::vector<int> fields;
    int gap = 0;         // between two fields: the font's full-width character
    int ellipsis = 0;    // "…"
    int summary = 0;     // the line that says how many there are in all
    int pitch = 1;       // from the top of one line to the top of the next
    int baseline = 0;    // from a line's top to its baseline
    int ink_top = 0;     // from a line's top to the top of its letters
    int ink_bottom = 0;  // from a line's top to the bottom of its letters
    bool operator==(const LineMetrics&) const = default;
};

struct BoardRequest {
    qint64 lines = 0;              // how many lines there are to place
    int top = 0;                   // where the first line starts, set as any label sets its lines
    int label_width = 0;           // one column at the largest size spans the label, as any label's lines do
    int largest = 0;               // the font's own pixel size: never larger
    int smallest = 0;              // the floor: never smaller, and said where it is not enough
    std::optional<LineRoom> room;  // none: every line in one column, at the largest size
};

// The lines laid out. Line i of those shown is in the cell at cells[i] (column, row), or, with
// no cells, in row i of the one column.
struct Board {
    int size = 0;  // pixel size of the font the lines are drawn in
    LineMetrics metrics;
    int top = 0;
    // Where each field of a line starts, from the left of its table; the table is `table_width`
    // wide and set in the middle of its cell (a line of one field is set in the middle itself).
    std::vector<int> field_x;
    int table_width = 0;
    int cell_width = 0;
    int column_left = 0;
    int column_step = 0;
    std::vector<QPoint> cells;
    // How many lines have a place: all of them, or fewer, and then the last place says how many
    // there are in all.
    qint64 places = 0;
    // Lines that cannot all be shown whole end with "…" by this far from their table's left:
    // where the room ends, or at the column after their last field shown; none otherwise.
    std::optional<int> cut_at;
    bool covers_keep_clear = false;

    QRect box(qint64 column, qint64 row) const {
        return QRect(static_cast<int>(column_left + column * column_step),
                     static_cast<int>(top + row * metrics.pitch), cell_width, metrics.pitch);
    }
    // The cell of line i.
    QRect cell(qint64 i) const {
        if (cells.empty()) return box(0, i);
        const QPoint c = cells[static_cast<std::size_t>(i)];
        return box(c.x(), c.y());
    }
    // Whether the lines are set at the font's own size, in one column as wide as the label.
    bool as_any_label() const { return cells.empty() && !cut_at; }
};

// The largest size from `request.largest` down to `request.smallest` at which every line has a
// place whole and clear of the room's keep_clear area. Failing that, at the smallest size, lines
// cut to the room or to fewer fields (never fewer than two), clear of it; then the same over it,
// whole first (the winners matter more than the picture); then as many as the room takes, over
// it where that shows more. `measure` gives the lines' metrics at a pixel size.
Board lay_out_board(const BoardRequest& request, const std::function<LineMetrics(int size)>& measure);

}  // namespace tirabel::board
