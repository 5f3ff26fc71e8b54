#include "board/board_layout.h"

#include <algorithm>

namespace tirabel::board {
namespace {

struct Span {
    qint64 left = 0;
    qint64 right = 0;
    qint64 width() const { return right - left; }
};

// How many columns of `width`, `gap` apart, a span of `room` pixels takes.
qint64 columns_in(qint64 room, qint64 width, qint64 gap) {
    return room < width ? 0 : 1 + (room - width) / (width + gap);
}

// The room less a margin of half a full-width character at its sides: a projector may show
// less than the whole picture, and letters that touch the screen's edge look cut even when
// they are not.
LineRoom within_margins(const LineRoom& room, const LineMetrics& m) {
    LineRoom inside = room;
    inside.left += m.gap / 2;
    inside.right = std::max(inside.left + 1, inside.right - m.gap / 2);
    return inside;
}

// The lines at one size, and where they may go.
class Placing {
public:
    Placing(const BoardRequest& request, const LineMetrics& m, int cell_width)
        : r_(request), m_(m), room_(within_margins(*request.room, m)), width_(cell_width) {
        // Columns stand further apart than the fields of a line, so a row reads as one line.
        gap_ = std::max(m.pitch, 2 * m.gap);
        room_width_ = std::max(1, room_.right - room_.left);
        // A row fits while the letters of its line end above the room's bottom.
        most_rows_ = std::max<qint64>(1, (room_.bottom - r_.top - m.ink_bottom) / m.pitch + 1);
        centre_ = r_.label_width / 2;
        const QRect& picture = room_.keep_clear;
        if (!picture.isEmpty() && picture.right() >= room_.left && picture.left() < room_.right) {
            beside_.push_back({room_.left, picture.left() - gap_});
            beside_.push_back({picture.right() + 1 + gap_, room_.right});
        }
    }

    qint64 most_rows() const { return most_rows_; }

    // Every one of `n` lines in a place clear of the picture, in as few columns as it takes,
    // their lines evened out.
    bool place_all(qint64 n, Board& board) const {
        const qint64 most_columns = columns_in(room_width_, width_, gap_);
        for (qint64 columns = (n + most_rows_ - 1) / most_rows_; columns <= most_columns; ++columns) {
            const qint64 rows = (n + columns - 1) / columns;
            qint64 left = left_in({room_.left, room_.right}, columns);
            if (!hits_picture(columns, rows, left)) return take(board, columns, rows, left, n, false);
            // Beside the picture, as near the middle as it can.
            std::optional<qint64> beside;
            for (const Span& span : beside_) {
                if (span.width() < block(columns)) continue;
                const qint64 there = left_in(span, columns);
                if (!beside || std::abs(there - left) < std::abs(*beside - left)) beside = there;
            }
            if (beside) return take(board, columns, rows, *beside, n, false);
            // Around it: the places it would cover are left out.
            for (qint64 more = rows; more <= most_rows_; ++more)
                if (count_places(columns, more, left, n) == n)
                    return take(board, columns, more, left, n, true);
        }
        return false;
    }

    // As many of `n` lines as the room takes, whichever way shows more of them: the widest span
    // beside the picture, or the whole width with the picture's places left out.
    void place_most(qint64 n, Board& board) const {
        const qint64 most_columns = std::max<qint64>(1, columns_in(room_width_, width_, gap_));
        qint64 left = left_in({room_.left, room_.right}, most_columns);
        qint64 columns = most_columns;
        bool around = !beside_.empty();
        qint64 shown = count_places(columns, most_rows_, left, n, around);
        for (const Span& span : beside_) {
            const qint64 there = columns_in(span.width(), width_, gap_);
            if (there > 0 && there * most_rows_ >= shown) {
                columns = there;
                left = left_in(span, there);
                around = false;
                shown = std::min(n, there * most_rows_);
            }
        }
        // A picture over the whole room: the lines go where they can, over it.
        if (shown == 0) around = false;
        take(board, columns, most_rows_, left, n, around);
    }

private:
    qint64 block(qint64 columns) const { return columns * width_ + (columns - 1) * gap_; }

    // Where a block of columns goes in a span: as near the label's middle as it can.
    qint64 left_in(const Span& span, qint64 columns) const {
        return std::clamp(centre_ - block(columns) / 2, span.left,
                          std::max(span.left, span.right - block(columns)));
    }

    QRect box(qint64 column, qint64 row, qint64 left) const {
        return QRect(static_cast<int>(left + column * (width_ + gap_)),
                     static_cast<int>(r_.top + row * m_.pitch), width_, m_.pitch);
    }

    bool hits_picture(qint64 columns, qint64 rows, qint64 left) const {
        const QRect& picture = room_.keep_clear;
        if (picture.isEmpty()) return false;
        const QRect all(static_cast<int>(left), r_.top, static_cast<int>(block(columns)),
                        static_cast<int>(rows * m_.pitch));
        return all.intersects(picture);
    }

    qint64 count_places(qint64 columns, qint64 rows, qint64 left, qint64 limit, bool around = true) const {
        qint64 count = 0;
        for (qint64 c = 0; c < columns; ++c)
            for (qint64 r = 0; r < rows && count < limit; ++r)
                count += !around || !box(c, r, left).intersects(room_.keep_clear);
        return count;
    }

    bool take(Board& board, qint64 columns, qint64 rows, qint64 left, qint64 limit, bool around) const {
        board.cells.clear();
        board.covers_keep_clear = false;
        for (qint64 c = 0; c < columns; ++c)
            for (qint64 r = 0; r < rows && qint64(board.cells.size()) < limit; ++r) {
                const QRect b = box(c, r, left);
                const bool covers = b.intersects(room_.keep_clear);
                if (around && covers) continue;
                board.covers_keep_clear = board.covers_keep_clear || covers;
                board.cells.emplace_back(static_cast<int>(c), static_cast<int>(r));
            }
        board.column_left = static_cast<int>(left);
        board.column_step = static_cast<int>(width_ + gap_);
        board.cell_width = width_;
        board.places = static_cast<qint64>(board.cells.size());
        return true;
    }

    const BoardRequest& r_;
    const LineMetrics& m_;
    const LineRoom room_;
    int width_;
    qint64 gap_ = 0;
    qint64 room_width_ = 1;
    qint64 most_rows_ = 1;
    qint64 centre_ = 0;
    std::vector<Span> beside_;
};

// The fields of a line side by side, a gap apart.
void set_table(Board& board) {
    const LineMetrics& m = board.metrics;
    board.field_x.clear();
    int x = 0;
    for (std::size_t j = 0; j < m.fields.size(); ++j) {
        if (j > 0) x += m.gap;
        board.field_x.push_back(x);
        x += m.fields[j];
    }
    board.table_width = x;
}

Board at_size(const BoardRequest& request, int size, const std::function<LineMetrics(int)>& measure) {
    Board board;
    board.size = size;
    board.metrics = measure(size);
    board.top = request.top;
    set_table(board);
    return board;
}

// One column of every line as wide as the label, as any label sets its lines.
Board as_any_label(Board board, const BoardRequest& request) {
    board.cell_width = request.label_width;
    board.column_left = 0;
    board.column_step = 0;
    board.cells.clear();
    board.places = request.lines;
    return board;
}

// Whether the lines fit the room at this size in one column as any label sets them: below one
// another in the middle of the label, clear of the picture.
bool fits_as_any_label(const Board& board, const BoardRequest& request) {
    const LineRoom room = within_margins(*request.room, board.metrics);
    const LineMetrics& m = board.metrics;
    const qint64 last_ink = request.top + (request.lines - 1) * qint64{m.pitch} + m.ink_bottom;
    const int left = request.label_width / 2 - board.table_width / 2;
    const QRect lines(left, request.top, board.table_width,
                      static_cast<int>(std::min<qint64>(request.lines * m.pitch, 1 << 30)));
    return last_ink <= room.bottom && left >= room.left && left + board.table_width <= room.right &&
           !lines.intersects(room.keep_clear);
}

// The request with nothing to keep clear.
BoardRequest over_the_picture(BoardRequest request) {
    request.room->keep_clear = QRect();
    return request;
}

// A board placed over the picture says so where its lines meet it.
Board covering(Board board, const BoardRequest& request) {
    board.covers_keep_clear = false;
    for (qint64 i = 0; i < board.places && !board.covers_keep_clear; ++i)
        board.covers_keep_clear = board.cell(i).intersects(request.room->keep_clear);
    return board;
}

}  // namespace

Board lay_out_board(const BoardRequest& as_label, const std::function<LineMetrics(int)>& measure) {
    const int largest = std::max(1, as_label.largest);
    const int smallest = std::clamp(as_label.smallest, 1, largest);
    Board board = at_size(as_label, largest, measure);
    if (!as_label.room || as_label.lines <= 0 || fits_as_any_label(board, as_label))
        return as_any_label(std::move(board), as_label);
    // Set on a board of their own, the lines start at the top of the room.
    BoardRequest request = as_label;
    request.top = 0;
    board.top = 0;
    auto room_width = [&](const Board& b) {
        const LineRoom room = within_margins(*request.room, b.metrics);
        return room.right - room.left;
    };

    // Every line whole and clear of the picture, at the largest size that has a place for each.
    auto fits = [&](Board& b) {
        return b.table_width <= room_width(b) &&
               Placing(request, b.metrics, b.table_width).place_all(request.lines, b);
    };
    if (fits(board)) return board;
    std::optional<Board> best;
    for (int lo = smallest, hi = largest - 1; lo <= hi;) {
        const int mid = lo + (hi - lo) / 2;
        Board tried = at_size(request, mid, measure);
        if (fits(tried)) {
            best = std::move(tried);
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (best) return *best;

    // The floor is not enough for whole lines. They are cut, each ending with an ellipsis: where
    // the room ends when they are wider than all of it, then after fewer and fewer fields, down
    // to the two that say who won (a number and a name), until every line has a place.
    board = at_size(request, smallest, measure);
    const std::vector<int>& x = board.field_x;
    std::vector<int> cuts;
    const int widest = room_width(board);
    if (board.table_width > widest) cuts.push_back(widest);
    for (std::size_t k = x.size() - 1; k >= 2 && k < x.size(); --k)
        if (x[k] + board.metrics.ellipsis < std::min(board.table_width, widest))
            cuts.push_back(x[k] + board.metrics.ellipsis);
    const int shortest = cuts.empty() ? board.table_width : cuts.back();
    for (const int cut : cuts) {
        board.cut_at = cut;
        if (Placing(request, board.metrics, cut).place_all(request.lines, board)) return board;
    }
    // Still no place for every line clear of the picture. Winners come before the picture: the
    // lines go over it, whole where they can, before any is left out.
    const BoardRequest over = over_the_picture(request);
    if (board.table_width <= widest) {
        board.cut_at.reset();
        if (Placing(over, board.metrics, board.table_width).place_all(request.lines, board))
            return covering(std::move(board), request);
    }
    for (const int cut : cuts) {
        board.cut_at = cut;
        if (Placing(over, board.metrics, cut).place_all(request.lines, board))
            return covering(std::move(board), request);
    }
    // As many as the room takes, the last place saying how many there are in all: clear of the
    // picture where that shows as many, else over it.
    board.cut_at.reset();
    if (shortest < board.table_width) board.cut_at = shortest;
    const int width = std::min(widest, std::max(shortest, board.metrics.summary));
    Board clear = board;
    Placing(request, clear.metrics, width).place_most(request.lines, clear);
    Placing(over, board.metrics, width).place_most(request.lines, board);
    if (clear.places >= board.places) return clear;
    return covering(std::move(board), request);
}

}  // namespace tirabel::board
