#pragma once
// A label that draws only its text over whatever lies behind it: the titles, the
// congratulation line, the progress line, and the winners' board.
#include <QLabel>
#include <QRegion>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "board/winners_board.h"

namespace tirabel::widgets {

using board::LineRoom;

class TransparentLabel : public QLabel {
    Q_OBJECT
public:
    explicit TransparentLabel(QWidget* parent = nullptr);

    // The lines go on a board within this room: the fields of a line (the parts between its
    // tabs) in aligned columns, the lines in as many columns as they need, clear of the room's
    // keep_clear area where they can, and in a smaller font where the label's own does not let
    // every line show; when even the smallest size that still reads from the back of a hall
    // cannot take them, the last place says how many there are in all. The font the label
    // keeps is unchanged: this is how it shows its text. The room is asked for whenever the
    // label lays out its text.
    void set_line_room(std::function<LineRoom()> room);

    // What the lines can be, and lines that may come beside them (board::LineSource): the board
    // is laid out for these, not for the text shown, so no line moves while the text changes.
    using LineSource = board::LineSource;
    void set_line_source(LineSource source, QStringList also = {},
                         board::Entries entries = board::Entries::new_ones);

    // The height the lines are set in, as a batch asks for it: so many pixels a line. The label
    // itself is as tall, or taller where its board has rows below that height (lines set in
    // columns beside the prize picture step around it): a label paints only within itself,
    // and a line it cannot paint is a winner nobody sees.
    void set_text_height(int pixels);

    // The lines as they are laid out: cut to the room, the last one perhaps the count of all;
    // where line i of them draws; and where each of its fields begins and ends as set, across
    // the label. Each of these first lays the lines out for the label as it is now.
    QStringList shown_lines();
    QRect line_bounds(qint64 i);
    std::vector<std::pair<qreal, qreal>> field_spans(qint64 i);
    // Whether the lines laid out cover the room's keep_clear area (they could not all go beside it).
    bool covers_keep_clear();
    // The font the lines are drawn in, and the smallest size they are ever set at, in pixels.
    QFont shown_font();
    int smallest_size() const;

    void set_text_colour(QColor colour);
    QColor text_colour() const;
    // Replaces the text and repaints only where pixels change: the lines whose text changes, or,
    // when the lines move, the old and the new text's bounds.
    void show_text(const QString& text);
    // Where the current text draws, within the part of the label the window can show. A label
    // only looked at (const) finds it in a copy of its board and changes nothing of its own; the
    // same label not const keeps the lines laid out for it.
    QRegion text_region();
    QRegion text_region() const;
    QRect text_bounds() { return text_region().boundingRect(); }
    QRect text_bounds() const { return text_region().boundingRect(); }
    // Memory held by the pictures of lines and letters drawn once and copied since.
    qint64 kept_picture_bytes() const { return board_.kept_picture_bytes(); }

signals:
    // The lines laid out now cover the room's keep_clear area (they could not all go beside
    // it), or no longer do.
    void keep_clear_covered(bool covered);

protected:
    // Lines are stacked at the height the text needs as drawn (a fallback font for Chinese
    // in a Latin face is taller than the face itself), or closer when the label's height asks
    // for it (a batch of winners gets a fixed height per line): only a label too short for
    // its lines cuts them, each to its own share of the height.
    void paintEvent(QPaintEvent* event) override;

private:
    // The label as the board is planned for it now.
    board::Label as_shown() const;
    // Brings the board's plan up to date with the label, repaints where lines move, and has the
    // label refitted to a new plan's height.
    void plan();
    // The same, then the text cut into the lines shown; says when their cover of the room's
    // keep_clear area changes.
    void lay_out();
    // The height the text is set in: the one asked for while the label keeps the height it was
    // given for it, else the label's own.
    int planned_height() const;
    void fit_height();
    static QRegion region_of(board::WinnersBoard& board, const QRect& shown, const QRect& label);
    // The part of the label the window can show.
    QRect shown_part() const;

    board::WinnersBoard board_;
    std::optional<int> text_height_;
    int fitted_height_ = -1;  // the label's height set for text_height_
    bool refit_pending_ = false;
};

}  // namespace tirabel::widgets
