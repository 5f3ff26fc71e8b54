#pragma once
// The winners' board: where the lines of a label's text go and how each is cut to its place,
// planned for the label as it is now (its font, size, alignment and screen), the room it may
// take and the lines it is to expect. The widget that shows the board asks for a plan before it
// reads or paints one, and only paints.
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "board/board_layout.h"
#include "board/line_pictures.h"

namespace tirabel::board {

// What the lines can be: how many there will be, and for a font the widest entries of each
// field. Given, the board is laid out for these, not for the text shown, so while the text
// changes (names rolling, winners fixed one by one) no line moves or changes its size.
struct LineSource {
    qint64 lines = 0;
    std::function<std::vector<QStringList>(const QFont&)> widest;
};

// Whether a line source's `widest` looks at other entries than the source before it, or at the
// same: then the widest found for that one are kept, so the columns stand still from batch to
// batch while the entries shrink by the winners drawn from them.
enum class Entries { new_ones, as_before };

// The label a board is planned for, as it is now.
struct Label {
    QFont font;
    QSize size;  // its width, and the height its text is set in
    Qt::Alignment alignment;
    qreal device_ratio = 1;
    QString text;
};

// The smallest size lines in `font` are ever set at, in pixels.
int smallest_size(const QFont& font);

class WinnersBoard {
public:
    // A line of the text in its place on the label.
    struct Line {
        std::shared_ptr<const LinePictures::Shape> shape;
        QPointF origin;
        QRect bounds;      // where it paints
        bool cut = false;  // whether its ink reaches out of its share of a squeezed label
        QRect box;         // its share of the label
    };

    // The room the lines may take, asked for whenever the board is planned.
    void set_line_room(std::function<LineRoom()> room);
    // `also`: lines that may come though the entries `widest` looks at do not hold them (names
    // chosen beforehand); their fields take their places in the columns too.
    void set_line_source(LineSource source, QStringList also = {}, Entries entries = Entries::new_ones);

    // What planning found.
    struct Planned {
        bool fresh = false;  // a new plan was made
        bool moved = false;  // for another label or room than the plan before: its lines move
    };
    // Plans the board for `label` and the room as it is now, unless the plan made last is for
    // the same.
    Planned plan(const Label& label);
    // Cuts `text` into the lines shown on the plan, unless they are cut already; `has_area`:
    // whether the label has any pixels to show them on. True when that changed whether the
    // lines cover the room's keep_clear area.
    bool lay_out(const QString& text, bool has_area);
    // Line i of those laid out in its place: placed the first time it is asked for, as only
    // the lines on screen ever are.
    const Line& place(qint64 i);
    // Where each field of line i begins and ends as set, across the label.
    std::vector<std::pair<qreal, qreal>> field_spans(qint64 i);

    // Each plan's number is one more than the one before.
    quint64 generation() const { return plan_ ? plan_->generation : 0; }
    // The lines laid out: cut to the room, the last one perhaps the count of all.
    const QStringList& lines() const;
    // Line i as it is drawn: a field longer than its column, or a line longer than the room, cut.
    QString shown_text(qint64 i) const;
    // The lines laid out whose place meets `area`.
    std::vector<qint64> lines_meeting(const QRect& area) const;
    // Whether the lines laid out cover the room's keep_clear area (they could not all go beside it).
    bool covers_keep_clear() const { return covering_; }
    // The font the lines are drawn in.
    QFont shown_font() const { return plan_->shown_font; }
    // How tall the label must be to paint every line of the plan.
    int needed_height() const;

    LinePictures& pictures() { return pictures_; }
    qint64 kept_picture_bytes() const { return pictures_.kept_bytes(); }

private:
    // Where the lines go, and what that was worked out for.
    struct Plan {
        quint64 generation = 0;
        QFont font;
        QSize size;
        Qt::Alignment alignment;
        qreal device_ratio = 1;
        std::optional<LineRoom> room;
        quint64 source = 0;  // the line source it was made for; 0: the text itself
        QString text;        // with no line source
        Board board;
        QFont shown_font;
        int leading = 0;
        int pad = 0;       // antialiased edges around the ink
        int overhang = 0;  // how far a line's ink may reach outside its box
        bool squeezed = false;
    };
    // The text cut into the lines shown.
    struct Lines {
        QString text;
        quint64 generation = 0;  // of the plan they are laid out in
        QStringList lines;
        qint64 count_line = -1;  // the place that says how many there are in all
        std::unordered_map<qint64, Line> placed;
    };
    // The widest entries of each field behind the line source, for the font they were found
    // with.
    struct Widest {
        QFont font;
        std::vector<QStringList> fields;
    };

    LineMetrics measure(const Plan& plan, const std::vector<QStringList>& widest, const QString& sample,
                        qint64 lines, int size, int largest_pitch) const;
    qreal aligned(qreal room) const;

    std::function<LineRoom()> room_;
    std::optional<LineSource> source_;
    QStringList also_;
    quint64 source_id_ = 0;
    Widest widest_;
    std::optional<Plan> plan_;
    std::optional<Lines> lines_;
    bool covering_ = false;
    LinePictures pictures_;
};

}  // namespace tirabel::board
