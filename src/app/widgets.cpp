#include "app/widgets.h"

#include <QBuffer>
#include <QGlyphRun>
#include <QImageReader>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tirabel::app {

TransparentLabel::TransparentLabel(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void TransparentLabel::set_text_colour(QColor colour) {
    if (text_colour() == colour && palette().color(QPalette::Text) == colour) return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

QColor TransparentLabel::text_colour() const { return palette().color(QPalette::WindowText); }

namespace {

// Lines drawn once are kept up to this much memory per label, each no larger than the second.
constexpr qint64 kPictureBudget = 32 << 20;
constexpr qint64 kLargestPicture = 1 << 20;

// The text's code points, each once and in first-seen order, without line ends: laid out as one
// line they pick every fallback font the text needs.
QString distinct_characters(const QString& text) {
    QString sample;
    std::vector<bool> seen_bmp(0x10000, false);
    QSet<char32_t> seen_other;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (!seen_other.contains(code)) {
                seen_other.insert(code);
                sample += c;
                sample += text.at(i + 1);
            }
            ++i;
            continue;
        }
        if (seen_bmp[c.unicode()]) continue;
        seen_bmp[c.unicode()] = true;
        sample += c;
    }
    return sample;
}

}  // namespace

int TransparentLabel::drawn_line_height(const QString& all) const {
    const QFontMetrics fm(font());
    int height = fm.lineSpacing();
    const QString sample = distinct_characters(all);
    if (sample.isEmpty()) return height;
    // A line drawn in a box is placed by the height of the fonts it actually uses: the leading
    // of the label's font, then the highest ascent and the deepest descent.
    QTextLayout layout(sample, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(static_cast<int>(sample.size()));
    layout.endLayout();
    const qreal drawn = std::max<qreal>(0, fm.leading()) + line.ascent() + line.descent();
    return std::max(height, static_cast<int>(std::ceil(drawn)));
}

const TransparentLabel::Lines& TransparentLabel::lay_out() const {
    const QString all = text();
    if (lines_ && all == lines_->text && font() == lines_->font && size() == lines_->size &&
        alignment() == lines_->alignment)
        return *lines_;
    lines_.emplace();
    Lines& l = *lines_;
    l.text = all;
    l.font = font();
    l.size = size();
    l.alignment = alignment();
    if (all.isEmpty() || width() <= 0 || height() <= 0) return l;
    l.lines = all.split(QLatin1Char('\n'));
    for (QString& line : l.lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // A line break after the last winner ends that line; it does not start another.
    while (l.lines.size() > 1 && l.lines.back().isEmpty()) l.lines.removeLast();
    const qint64 n = l.lines.size();
    const QFontMetrics fm(font());
    l.leading = std::max(0, fm.leading());
    l.pad = fm.height() / 16 + 2;
    // A label that cannot even take the font's own spacing is squeezed whatever the text.
    l.pitch = fm.lineSpacing() * n > height() ? fm.lineSpacing() : drawn_line_height(all);
    if (l.pitch * n > height()) {
        l.pitch = std::max<qint64>(1, height() / n);
        l.squeezed = true;
    }
    const qint64 total = l.pitch * n;
    if (alignment() & Qt::AlignVCenter) l.top = (height() - total) / 2;
    if (alignment() & Qt::AlignBottom) l.top = height() - total;
    // A squeezed line is cut to its box; a free one may reach out of it with glyphs that go
    // beyond their font's ascent or descent.
    l.overhang = l.squeezed ? 0 : l.pitch / 4 + 2;
    return l;
}

std::shared_ptr<const TransparentLabel::Shape> TransparentLabel::shape(const QString& text) const {
    if (font() != shapes_font_) {
        shapes_.clear();
        picture_bytes_ = 0;
        shapes_font_ = font();
    }
    if (auto found = shapes_.constFind(text); found != shapes_.constEnd()) return *found;
    // The same names come round again and again while they roll: keep the last few hundred.
    if (shapes_.size() >= 512 || picture_bytes_ > kPictureBudget) {
        shapes_.clear();
        picture_bytes_ = 0;
    }
    auto shaped = std::make_shared<Shape>();
    shaped->layout.setText(text);
    shaped->layout.setFont(font());
    shaped->layout.setCacheEnabled(true);
    shaped->layout.beginLayout();
    QTextLine line = shaped->layout.createLine();
    line.setNumColumns(static_cast<int>(text.size()));
    line.setPosition(QPointF(0, 0));
    shaped->layout.endLayout();
    shaped->advance = line.naturalTextWidth();
    shaped->height = line.ascent() + line.descent();
    for (const QGlyphRun& run : shaped->layout.glyphRuns()) shaped->ink |= run.boundingRect();
    shapes_.insert(text, shaped);
    return shaped;
}

const TransparentLabel::Line& TransparentLabel::line(qint64 i) const {
    const Lines& l = lay_out();
    auto found = l.placed.find(i);
    if (found != l.placed.end()) return found->second;
    // Only the lines on screen are ever placed; a label of many thousand lines that has been
    // painted bit by bit starts afresh.
    if (l.placed.size() > 1024) l.placed.clear();
    Line& placed = l.placed[i];
    placed.shape = shape(l.lines.at(static_cast<qsizetype>(i)));
    // Placed as a centred line of text in its box: across by the alignment, down by the
    // height of the fonts it uses.
    const Shape& s = *placed.shape;
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    qreal x = 0;
    if (h & Qt::AlignHCenter) x = (width() - s.advance) / 2;
    if (h & Qt::AlignRight) x = width() - s.advance;
    const qint64 box_top = l.top + i * l.pitch;
    // On whole pixels, so a line drawn once can be copied to its place.
    placed.origin = QPointF(std::round(x), std::round(static_cast<qreal>(box_top) +
                                                      (l.pitch - l.leading - s.height) / 2 + l.leading));
    // Where its ink lands, with a margin for antialiased edges and thickened strokes.
    if (!s.ink.isEmpty()) {
        placed.bounds =
            s.ink.translated(placed.origin).toAlignedRect().adjusted(-l.pad, -l.pad, l.pad, l.pad);
        if (l.squeezed) {
            const QRect box(0, static_cast<int>(box_top), width(), static_cast<int>(l.pitch));
            placed.cut = !box.contains(placed.bounds);
            placed.bounds &= box;
        }
    }
    return placed;
}

std::pair<qint64, qint64> TransparentLabel::lines_meeting(const QRect& area) const {
    const Lines& l = lay_out();
    const qint64 n = l.lines.size();
    if (n == 0 || area.isEmpty()) return {0, -1};
    const qint64 first = std::max<qint64>(0, (area.top() - l.overhang - l.top) / l.pitch);
    const qint64 last = std::min<qint64>(n - 1, (area.bottom() + l.overhang - l.top) / l.pitch);
    return {first, last};
}

void TransparentLabel::paintEvent(QPaintEvent* event) {
    if (width() <= 0 || height() <= 0) return;
    const Lines& l = lay_out();
    if (l.lines.isEmpty()) return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(text_colour());
    // A batch of many thousand winners is far taller than the screen: lay out only the lines
    // that meet the part being repainted.
    const auto [first, last] = lines_meeting(event->rect());
    for (qint64 i = first; i <= last; ++i) {
        if (l.lines.at(static_cast<qsizetype>(i)).isEmpty()) continue;
        const Line& placed = line(i);
        if (placed.cut) {
            p.save();
            p.setClipRect(QRect(0, static_cast<int>(l.top + i * l.pitch), width(), static_cast<int>(l.pitch)),
                          Qt::IntersectClip);
            draw_line(p, placed);
            p.restore();
        } else {
            draw_line(p, placed);
        }
    }
}

namespace {

// The part of a picture that is not fully transparent.
QRect opaque_part(const QImage& picture) {
    int top = picture.height(), bottom = -1, left = picture.width(), right = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

void TransparentLabel::draw_line(QPainter& p, const Line& line) const {
    const Shape& s = *line.shape;
    // A line seen once is drawn; one that comes round again (a name of a small list while the
    // names roll, a title) is drawn once more into a picture of its own and copied from then on.
    const QRect area = s.ink.toAlignedRect().adjusted(-2, -2, 2, 2);
    const bool worth_keeping = ++s.uses > 1 && !area.isEmpty() &&
                               qint64(area.width()) * area.height() * 4 <= kLargestPicture &&
                               devicePixelRatioF() == 1.0;
    if (!worth_keeping) {
        s.layout.draw(&p, line.origin);
        return;
    }
    if (s.picture_colour != text_colour()) {
        picture_bytes_ -= s.picture.sizeInBytes();
        QImage drawn(area.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter drawing(&drawn);
        drawing.setPen(text_colour());
        s.layout.draw(&drawing, -area.topLeft());
        drawing.end();
        const QRect ink = opaque_part(drawn);
        s.picture = ink.isEmpty() ? QImage() : drawn.copy(ink);
        s.picture_offset = area.topLeft() + ink.topLeft();
        s.picture_colour = text_colour();
        picture_bytes_ += s.picture.sizeInBytes();
    }
    if (!s.picture.isNull()) p.drawImage(line.origin.toPoint() + s.picture_offset, s.picture);
}

QRegion TransparentLabel::text_region() const {
    if (width() <= 0 || height() <= 0) return {};
    const Lines& l = lay_out();
    if (l.lines.isEmpty()) return {};
    // Only what the window can show: a label of many thousand lines is mostly below it.
    const QRect shown = rect() & QRect(mapFrom(window(), QPoint(0, 0)), window()->size());
    const auto [first, last] = lines_meeting(shown);
    QRegion region;
    for (qint64 i = first; i <= last; ++i)
        if (!l.lines.at(static_cast<qsizetype>(i)).isEmpty()) region += line(i).bounds & rect();
    return region;
}

QRect TransparentLabel::text_bounds() const { return text_region().boundingRect(); }

void TransparentLabel::show_text(const QString& text) {
    if (text == this->text()) return;
    if (!isVisible() || !updatesEnabled()) {
        setText(text);
        return;
    }
    const QRegion before = text_region();
    // QLabel repaints its whole area on a new text; keep it to the pixels that change.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    // One rectangle: as good as the lines' own and cheaper to paint and to send to the screen.
    update((before + text_region()).boundingRect());
}

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ImageButton::set_face(const QImage& face) {
    face_ = face;
    // Pressed, the button darkens; the background around it stays as it is.
    pressed_face_ = face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!pressed_face_.isNull()) {
        QPainter p(&pressed_face_);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(pressed_face_.rect(), QColor(0, 0, 0, 50));
    }
    update();
}

void ImageButton::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0 || face_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), isDown() ? pressed_face_ : face_);
}

void ImageButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat()) click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

namespace {

// A reader of picture bytes held in memory; pictures come out turned by their orientation tag.
struct BytesReader {
    explicit BytesReader(const QByteArray& bytes) {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setAutoTransform(true);
    }
    QBuffer buffer;
    QImageReader reader;
};

}  // namespace

QImage decode_picture(const QByteArray& bytes, QSize max_size) {
    if (bytes.isEmpty()) return {};
    BytesReader in(bytes);
    QImageReader& reader = in.reader;
    QSize size = reader.size();
    if (!size.isValid()) return {};
    if (size.width() > max_size.width() || size.height() > max_size.height())
        reader.setScaledSize(size.scaled(max_size, Qt::KeepAspectRatio));
    return reader.read();
}

QImage decode_picture_corner(const QByteArray& bytes, QSize part, QSize* natural) {
    if (natural) *natural = QSize();
    if (bytes.isEmpty()) return {};
    BytesReader in(bytes);
    QImageReader& reader = in.reader;
    const QSize size = reader.size();
    if (!size.isValid()) return {};
    if (natural) *natural = size;
    const QSize shown = size.boundedTo(part);
    // Turned pictures are clipped after turning only by cutting the whole picture: read those
    // whole and cut here. The JPEG reader cuts while decoding, a line at a time.
    const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
    if (shown != size && !turned) reader.setClipRect(QRect(QPoint(0, 0), shown));
    QImage image = reader.read();
    if (image.isNull() && shown != size) {
        // A reader that cannot cut first and finds the whole picture too big: show it shrunk
        // rather than not at all.
        return decode_picture(bytes, part);
    }
    if (!image.isNull() && image.size() != shown) image = image.copy(QRect(QPoint(0, 0), shown));
    return image;
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 0, 0));
    setPalette(p);
}

void PictureBox::set_picture_bytes(const QByteArray& bytes) {
    bytes_ = bytes;
    decode();
    update();
}

void PictureBox::set_picture_image(const QImage& image) {
    bytes_.clear();
    natural_ = image.size();
    image_ = image;
    update();
}

QSize PictureBox::showable_size() const {
    QSize limit(4096, 4096);
    if (auto* screen = this->screen()) limit = screen->size().expandedTo(QSize(1024, 768));
    return size().boundedTo(limit).expandedTo(QSize(1, 1));
}

void PictureBox::decode() { image_ = decode_picture_corner(bytes_, showable_size(), &natural_); }

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A box grown past the decoded corner of a larger picture shows more of it.
    if (bytes_.isEmpty() || image_.isNull()) return;
    const QSize wanted = natural_.boundedTo(showable_size());
    if (wanted != image_.size()) decode();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    if (image_.isNull()) return;
    QPainter p(this);
    // A mistyped size can make the box millions of pixels wide and high: tile only the part
    // being repainted, on the grid of tiles that starts at the box's top-left corner.
    const QRect area = event->rect() & rect();
    if (area.isEmpty()) return;
    const int w = image_.width(), h = image_.height();
    for (int y = area.top() / h * h; y <= area.bottom(); y += h)
        for (int x = area.left() / w * w; x <= area.right(); x += w) p.drawImage(x, y, image_);
}

}  // namespace tirabel::app
