#pragma once
// The light of the fireworks, added up on a picture of their own: every glowing dot adds its
// colour to what is there already, so where dots cross the light grows towards white, as light
// does, and the picture is then added onto the screen beneath (QPainter::CompositionMode_Plus).
// Adding a dot is a few vector additions per row: cheaper by far than a painter's drawing, so a
// frame can hold thousands of dots. Nothing is allocated once the layer has its size.
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

#include "movie/movie.h"
#include "movie/player.h"

namespace tirabel::presentation {

// One glowing dot, as premultiplied ARGB pixels whose alpha is their brightest channel: a bright
// white core fading into the colour and out to nothing. Rows are padded to whole groups of four
// pixels with nothing.
struct Glow {
    int size = 0;    // width and height in pixels
    int stride = 0;  // pixels from one row to the next, a multiple of 4
    std::vector<std::uint32_t> pixels;
    // Of each row, the groups of four pixels from the first to the last that give any light:
    // the corners round a dot are left alone.
    struct Span {
        int first = 0, count = 0;
    };
    std::vector<Span> spans;
};

// The dot of one kind of spark in one colour, `diameter` pixels across (at least 1).
Glow make_glow(const movie::Rgb& colour, movie::Spark::Size kind, int diameter);

class LightLayer {
public:
    // A layer over an area of `size` pixels, with room round it for dots of up to `largest`
    // pixels whose centres lie outside it. Clears it.
    void resize(QSize size, int largest);
    QSize size() const { return size_; }

    // Takes away every dot added so far.
    void clear();
    // Adds `glow` centred on (x, y) of the area at `brightness` (0 to 1). A dot that does not
    // fit on the layer with its room is left out: it could not be seen.
    void add(const Glow& glow, int x, int y, float brightness);
    // The part of the area that dots were added to since the last clear (empty when none).
    QRect lit() const { return lit_.translated(-margin_, -margin_) & QRect(QPoint(0, 0), size_); }
    // The picture with the room round it: pixel (x, y) of the area is at (x + margin, y + margin).
    const QImage& image() const { return image_; }
    int margin() const { return margin_; }

private:
    QImage image_;
    QSize size_;
    int margin_ = 0;
    QRect lit_;  // in the picture's own pixels
};

}  // namespace tirabel::presentation
