/*
 * Finds, for each tab-separated field of a list's lines, the entries likely to be widest in a
 * font, without shaping every line. add and add_gbk sum per-character advances from tables filled
 * on first sight, then hand each field's width and text to two stores. One is a running top-keep_
 * list per field (fields_). The other is a histogram of widths in sixteenth-character bands, each
 * band keeping its own widest few (bands_). widest() reads the first store; typical() uses the
 * histogram to leave out entries far wider than nearly all others. Text is built only for entries
 * that may be kept.
 */
#include "board/widest_fields.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>

#include "text/codec.h"

namespace tirabel::board {
namespace {

// NaN marks a table slot as not yet measured; std::isnan tests for it, since NaN never compares
// equal.
constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();

QString from_gbk(std::string_view bytes) { return QString::fromStdString(text::to_utf8(bytes)); }

}  // namespace

// keep_ is held at 1 or more. Both tables have one slot per 16-bit key: a UTF-16 unit, or a one-
// or two-byte GBK code.
WidestFields::WidestFields(const QFont& font, int keep)
    : font_(font),
      keep_(std::max(1, keep)),
      unit_advance_(0x10000, kUnknown),
      gbk_advance_(0x10000, kUnknown) {
    // Held at 1 or more, because counted() divides by it to find a width's band.
    character_ = std::max(1.0f, advance(QStringLiteral("中")));
}

float WidestFields::advance(const QString& character) {
    return static_cast<float>(QFontMetricsF(font_).horizontalAdvance(character));
}

float WidestFields::threshold(std::size_t field) const {
    // Returns -1 until the field holds keep_ entries, so every entry of width 0 or more is kept
    // until then. After that, only entries wider than the narrowest kept get in.
    if (field >= fields_.size() || fields_[field].size() < static_cast<std::size_t>(keep_)) return -1;
    return fields_[field].back().width;
}

// Keeps `kept` sorted widest first. upper_bound puts the new entry after any of equal width. The
// narrowest entry is then dropped if there are more than keep_. Example with keep_ 2: [10, 8] plus
// 9 gives [10, 9, 8], then [10, 9].
void WidestFields::keep_in(std::vector<Kept>& kept, float width, const QString& text) const {
    const auto at =
        std::upper_bound(kept.begin(), kept.end(), width, [](float w, const Kept& k) { return w > k.width; });
    kept.insert(at, Kept{width, text});
    if (kept.size() > static_cast<std::size_t>(keep_)) kept.pop_back();
}

void WidestFields::keep(std::size_t field, float width, const QString& text) {
    if (field >= fields_.size()) fields_.resize(field + 1);
    keep_in(fields_[field], width, text);
}

// Every entry is counted once, kept or not, so the counts describe the whole field. Example: with
// character_ 20 and width 50, 50 / 20 * 16 = 40 gives band 40. Widths of 64 characters or more all
// land in the last band, 1024.
WidestFields::Band& WidestFields::counted(std::size_t field, float width) {
    if (field >= bands_.size()) bands_.resize(field + 1);
    std::vector<Band>& bands = bands_[field];
    if (bands.empty()) bands.resize(kBandsPerCharacter * kBandCharacters + 1);
    const auto at = static_cast<std::size_t>(
        std::clamp(width / character_ * kBandsPerCharacter, 0.0f, float(bands.size() - 1)));
    Band& band = bands[at];
    ++band.count;
    return band;
}

// A band takes any entry while it holds fewer than keep_. After that it takes only entries wider
// than its narrowest.
bool WidestFields::wanted(const Band& band, float width) const {
    return band.widest.size() < static_cast<std::size_t>(keep_) || width > band.widest.back().width;
}

void WidestFields::keep_gbk(std::size_t field, float width, std::string_view text) {
    // Most entries are no wider than those kept: only the few that are become text.
    Band& band = counted(field, width);
    if (wanted(band, width)) keep_in(band.widest, width, from_gbk(text));
    if (width > threshold(field)) keep(field, width, from_gbk(text));
}

// Moves i past one whole code and returns its advance. A lead byte in 0x81–0xFE followed by a
// digit byte starts a four-byte code, but only when all four bytes are present; otherwise only the
// lead is taken. Any other second byte after such a lead makes a two-byte code. One- and two-byte
// codes share the 65536-slot table. A one-byte key is below 0x100 and a two-byte key is at least
// 0x8100, so they never collide.
float WidestFields::gbk_advance(std::string_view line, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(line[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 1;
    if (lead >= 0x81 && lead <= 0xFE && i + 1 < line.size()) {
        const unsigned char second = byte(i + 1);
        if (second >= 0x30 && second <= 0x39) {
            if (i + 3 < line.size()) length = 4;
        } else {
            length = 2;
        }
    }
    const std::string_view code = line.substr(i, length);
    i += length;
    if (length == 4) {
        // Four-byte codes have too many values for a table. They are kept in a map keyed by all
        // four bytes, with i already moved past them.
        const std::uint32_t key = (std::uint32_t{lead} << 24) | (std::uint32_t{byte(i - 3)} << 16) |
                                  (std::uint32_t{byte(i - 2)} << 8) | byte(i - 1);
        auto found = four_byte_advance_.find(key);
        if (found == four_byte_advance_.end())
            found = four_byte_advance_.emplace(key, advance(from_gbk(code))).first;
        return found->second;
    }
    const std::size_t key = length == 2 ? (std::size_t{lead} << 8) | byte(i - 1) : lead;
    float& known = gbk_advance_[key];
    if (std::isnan(known)) known = advance(from_gbk(code));
    return known;
}

void WidestFields::add_gbk(std::string_view line) {
    std::size_t field = 0;
    std::size_t start = 0;
    float width = 0;
    // Tabs are tested only at code boundaries, because gbk_advance always steps over whole codes.
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '\t') {
            keep_gbk(field++, width, line.substr(start, i - start));
            width = 0;
            start = ++i;
            continue;
        }
        width += gbk_advance(line, i);
    }
    // The last field has no closing tab, so it ends with the line. An empty line still yields one
    // field of width 0.
    keep_gbk(field, width, line.substr(start));
}

void WidestFields::add(const QString& line) {
    std::size_t field = 0;
    qsizetype start = 0;
    float width = 0;
    // start = end + 1 skips the tab, so the next field's text begins after it.
    auto end_field = [&](qsizetype end) {
        Band& band = counted(field, width);
        if (wanted(band, width)) keep_in(band.widest, width, line.mid(start, end - start));
        if (width > threshold(field)) keep(field, width, line.mid(start, end - start));
        ++field;
        width = 0;
        start = end + 1;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\t')) {
            end_field(i);
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
            // Rare enough to measure each time.
            width += advance(line.mid(i, 2));
            ++i;
            continue;
        }
        // A lone surrogate, with no partner after it, is measured and cached as a single unit like
        // any other.
        float& known = unit_advance_[c.unicode()];
        if (std::isnan(known)) known = advance(QString(c));
        width += known;
    }
    end_field(line.size());
}

std::vector<QStringList> WidestFields::widest() const {
    std::vector<QStringList> widest;
    widest.reserve(fields_.size());
    for (const std::vector<Kept>& kept : fields_) {
        QStringList texts;
        for (const Kept& k : kept) texts.append(k.text);
        widest.push_back(std::move(texts));
    }
    return widest;
}

std::vector<QStringList> WidestFields::typical() const {
    std::vector<QStringList> typical;
    typical.reserve(fields_.size());
    // Fields are numbered as in widest(). A field never counted gets an empty list.
    for (std::size_t field = 0; field < fields_.size(); ++field) {
        if (field >= bands_.size()) {
            typical.emplace_back();
            continue;
        }
        const std::vector<Band>& bands = bands_[field];
        qint64 all = 0;
        for (const Band& band : bands) all += band.count;
        // The width 95 entries in 100 need: the top of the band the 95th percentile falls in.
        const qint64 nearly_all = (all * 95 + 99) / 100;
        float needed = 0;
        qint64 seen = 0;
        for (std::size_t b = 0; b < bands.size(); ++b) {
            seen += bands[b].count;
            if (seen >= nearly_all) {
                // The band's top edge. Example: band 79 gives 80 / 16 = 5 full-width characters.
                needed = float(b + 1) / kBandsPerCharacter * character_;
                break;
            }
        }
        // Example: needed = 5 characters gives max(10, 9) = 10 characters. With nothing counted
        // there is no limit.
        const float limit =
            all == 0 ? std::numeric_limits<float>::infinity() : std::max(2 * needed, needed + 4 * character_);
        // The widest entries within the limit, band by band from the widest.
        QStringList texts;
        // Entries come band by band from the widest band, each band widest first, until keep_ are
        // found. Entries above the limit are passed over.
        for (auto b = bands.rbegin(); b != bands.rend() && texts.size() < keep_; ++b)
            for (const Kept& k : b->widest)
                if (k.width <= limit && texts.size() < keep_) texts.append(k.text);
        typical.push_back(std::move(texts));
    }
    return typical;
}

}  // namespace tirabel::board
