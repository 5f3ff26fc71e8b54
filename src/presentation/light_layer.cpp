#include "presentation/light_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tirabel::presentation {

namespace {

// How much white and how much of its colour a dot gives at a point `u2` (the square of its
// distance from the centre, 1 at the rim) and `dx`, `dy` (the distances across and down, -1 to
// 1).
struct Light {
    double tint, white;
};

Light light_at(movie::Spark::Size kind, double u2, double dx, double dy) {
    using movie::Spark;
    switch (kind) {
        case Spark::star:  // a white-hot core in a halo of its colour
            return {std::exp(-4.5 * u2), 0.6 * std::exp(-u2 / 0.025)};
        case Spark::trail:  // the colour alone, a little dimmer
            return {0.8 * std::exp(-5 * u2), 0.1 * std::exp(-u2 / 0.03)};
        case Spark::ember:
            return {std::exp(-4 * u2), 0.55 * std::exp(-u2 / 0.05)};
        case Spark::glint: {  // a point of white with four thin rays
            const double rays = std::exp(-dy * dy / 0.005) * (1 - std::abs(dx)) * (1 - std::abs(dx)) +
                                std::exp(-dx * dx / 0.005) * (1 - std::abs(dy)) * (1 - std::abs(dy));
            return {0.6 * std::exp(-7 * u2), std::exp(-u2 / 0.02) + 0.9 * rays};
        }
        case Spark::flash:  // a wide soft glow of the burst's colour round a white centre
            return {0.55 * std::exp(-3 * u2), 0.45 * std::exp(-u2 / 0.08)};
    }
    return {0, 0};
}

std::uint32_t channel(double tint, double white, std::uint8_t colour, double edge) {
    const double v = (tint * colour / 255.0 + white) * edge;
    return static_cast<std::uint32_t>(std::lround(255 * std::clamp(v, 0.0, 1.0)));
}

// d[i] = min(255, d[i] + s[i] * factor / 256) for each byte of `groups` groups of four pixels.
void add_row(std::uint32_t* d, const std::uint32_t* s, int groups, int factor) {
#if defined(__SSE2__)
    const __m128i f = _mm_set1_epi16(static_cast<short>(factor));
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < groups; ++k, d += 4, s += 4) {
        __m128i light = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        if (factor < 256) {
            const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(light, zero), f), 8);
            const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(light, zero), f), 8);
            light = _mm_packus_epi16(lo, hi);
        }
        const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_adds_epu8(there, light));
    }
#else
    auto* out = reinterpret_cast<std::uint8_t*>(d);
    const auto* in = reinterpret_cast<const std::uint8_t*>(s);
    for (int i = 0; i < groups * 16; ++i)
        out[i] = static_cast<std::uint8_t>(std::min<unsigned>(255, out[i] + (in[i] * factor >> 8)));
#endif
}

}  // namespace

Glow make_glow(const movie::Rgb& colour, movie::Spark::Size kind, int diameter) {
    Glow glow;
    glow.size = std::max(1, diameter);
    glow.stride = (glow.size + 3) / 4 * 4;
    glow.pixels.assign(static_cast<std::size_t>(glow.stride) * glow.size, 0);
    const double radius = glow.size / 2.0;
    for (int y = 0; y < glow.size; ++y) {
        for (int x = 0; x < glow.size; ++x) {
            const double dx = (x + 0.5 - radius) / radius, dy = (y + 0.5 - radius) / radius;
            const double u2 = dx * dx + dy * dy;
            if (u2 >= 1) continue;
            const Light l = light_at(kind, u2, dx, dy);
            const double edge = 1 - u2 * u2;  // down to nothing at the rim: a dot has no edge
            const std::uint32_t r = channel(l.tint, l.white, colour.r, edge);
            const std::uint32_t g = channel(l.tint, l.white, colour.g, edge);
            const std::uint32_t b = channel(l.tint, l.white, colour.b, edge);
            const std::uint32_t a = std::max({r, g, b});
            glow.pixels[static_cast<std::size_t>(y) * glow.stride + x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    for (int y = 0; y < glow.size; ++y) {
        const std::uint32_t* row = glow.pixels.data() + static_cast<std::size_t>(y) * glow.stride;
        int first = glow.stride, last = -1;
        for (int x = 0; x < glow.stride; ++x)
            if (row[x] != 0) first = std::min(first, x), last = x;
        glow.spans.push_back(last < 0 ? Glow::Span{} : Glow::Span{first / 4, last / 4 - first / 4 + 1});
    }
    return glow;
}

void LightLayer::resize(QSize size, int largest) {
    size_ = size;
    // Room for a dot centred just outside the area on every side, and for its row's padding.
    margin_ = largest + 4;
    image_ =
        QImage(size.width() + 2 * margin_, size.height() + 2 * margin_, QImage::Format_ARGB32_Premultiplied);
    image_.fill(0);
    lit_ = QRect();
}

void LightLayer::clear() {
    if (lit_.isEmpty()) return;
    for (int y = lit_.top(); y <= lit_.bottom(); ++y)
        std::memset(image_.scanLine(y) + static_cast<qsizetype>(lit_.left()) * 4, 0,
                    static_cast<std::size_t>(lit_.width()) * 4);
    lit_ = QRect();
}

void LightLayer::add(const Glow& glow, int x, int y, float brightness) {
    const int factor = std::clamp(static_cast<int>(brightness * 256 + 0.5f), 0, 256);
    if (factor == 0 || glow.size == 0) return;
    const int left = x - glow.size / 2 + margin_, top = y - glow.size / 2 + margin_;
    if (left < 0 || top < 0 || left + glow.stride > image_.width() || top + glow.size > image_.height())
        return;
    lit_ |= QRect(left, top, glow.stride, glow.size);
    const qsizetype line = image_.bytesPerLine() / 4;
    // scanLine, not bits: the picture is never shared, and this does not copy it.
    auto* row = reinterpret_cast<std::uint32_t*>(image_.scanLine(top)) + left;
    const std::uint32_t* source = glow.pixels.data();
    for (int r = 0; r < glow.size; ++r, row += line, source += glow.stride) {
        const Glow::Span span = glow.spans[static_cast<std::size_t>(r)];
        add_row(row + 4 * span.first, source + 4 * span.first, span.count, factor);
    }
}

}  // namespace tirabel::presentation
