#pragma once
// A label that draws only its text over whatever lies behind it: the titles, the
// congratulation line, the progress line, and the winners' board.
#include <QLabel>
#include <QRegion>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/board_layout.h"
#include "app/line_pictures.h"

namespace tirabel::app {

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

    // What the lines can be: how many there will be, and for a font the widest entries of each
    // field. Given, the board is laid out for these, not for the text shown, so while the text
    // changes (names rolling, winners fixed one by one) no line moves or changes its size.
    struct LineSource {
        qint64 lines = 0;
        std::function<std::vector<QStringList>(const QFont&)> widest;
    };
    void set_line_source(LineSource source);

    // The height the lines are set in, as a batch asks for it: so many pixels a line. The label
    // itself is as tall, or taller where its board has rows below that height (lines set in
    // columns beside the prize picture step around it): a label paints only within itself,
    // and a line it cannot paint is a winner nobody sees.
    void set_text_height(int pixels);

    // The lines as they are laid out: cut to the room, the last one perhaps the count of all;
    // where line i of them draws; and where each of its fields begins and ends as set, across
    // the label.
    QStringList shown_lines() const;
    QRect line_bounds(qint64 i) const;
    std::vector<std::pair<qreal, qreal>> field_spans(qint64 i) const;
    // Whether the lines laid out cover the room's keep_clear area (they could not all go beside it).
    bool covers_keep_clear() const;
    // The font the lines are drawn in, and the smallest size they are ever set at, in pixels.
    QFont shown_font() const;
    int smallest_size() const;

    void set_text_colour(QColor colour);
    QColor text_colour() const;
    // Replaces the text and repaints only where pixels change: the lines whose text changes, or,
    // when the lines move, the old and the new text's bounds.
    void show_text(const QString& text);
    // Where the current text draws, within the part of the label the window can show.
    QRegion text_region() const;
    QRect text_bounds() const;
    // Memory held by the pictures of lines and letters drawn once and copied since.
    qint64 kept_picture_bytes() const { return pictures_.kept_bytes(); }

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
    // Where the lines go, and what that was worked out for.
    struct Plan {
        quint64 generation = 0;  // each new plan's is one more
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
    // A line of the current text in its place on the label.
    struct Line {
        std::shared_ptr<const LinePictures::Shape> shape;
        QPointF origin;
        QRect bounds;      // where it paints
        bool cut = false;  // whether its ink reaches out of its share of a squeezed label
        QRect box;         // its share of the label
    };
    // The current text cut into the lines shown.
    struct Lines {
        QString text;
        quint64 generation = 0;  // of the plan they are laid out in
        QStringList lines;
        qint64 count_line = -1;  // the place that says how many there are in all
        mutable std::unordered_map<qint64, Line> placed;
    };

    const Plan& plan() const;
    // The height the text is set in: the one asked for while the label keeps the height it was
    // given for it, else the label's own.
    int planned_height() const;
    // How tall the label must be to paint every line of the plan.
    int needed_height(const Plan& plan) const;
    void fit_height();
    const Lines& lay_out() const;
    LineMetrics measure(const Plan& plan, const std::vector<QStringList>& widest, const QString& sample,
                        qint64 lines, int size, int largest_pitch) const;
    const Line& line(const Lines& l, qint64 i) const;
    QString shown_text(const Lines& l, qint64 i) const;
    std::vector<qint64> lines_meeting(const Lines& l, const QRect& area) const;
    qreal aligned(qreal room) const;

    std::function<LineRoom()> room_;
    std::optional<LineSource> source_;
    std::optional<int> text_height_;
    int fitted_height_ = -1;  // the label's height set for text_height_
    mutable bool refit_pending_ = false;
    quint64 source_id_ = 0;
    mutable bool covering_ = false;
    mutable std::optional<Plan> plan_;
    mutable std::optional<Lines> lines_;
    // The widest entries of the line source, for the font they were found with.
    mutable QFont widest_font_;
    mutable std::vector<QStringList> widest_;
    mutable LinePictures pictures_;
};

}  // namespace tirabel::app
