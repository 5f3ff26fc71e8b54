/*
 * Turns a Movie into the byte layout set out in movie.h and back again. encode appends the fields
 * in order through a small Writer that writes little-endian numbers a byte at a time, then seals
 * the result with an FNV-1a hash. decode checks that hash against all but the last four bytes
 * first. It then walks a Reader through the same field order and refuses any count, index or limit
 * the movie must keep before it allocates for it. Both functions must agree on field order and
 * widths, so a change to one needs the same change in the other.
 */
#include "movie/movie.h"

namespace tirabel::movie {

namespace {

constexpr std::string_view kMagic = "TBFW";
constexpr std::uint8_t kVersion = 1;

// 32-bit FNV-1a with the usual offset basis and prime; each byte is folded in as unsigned, so
// bytes above 0x7F hash the same whatever the signedness of char.
std::uint32_t fnv1a(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

class Writer {
public:
    void u8(std::uint32_t v) { out_.push_back(static_cast<char>(v & 0xFF)); }
    // Low byte first: u16(0x1234) appends 0x34 then 0x12, and u32 builds on u16 the same way,
    // giving little-endian throughout.
    void u16(std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    void bytes(std::string_view b) { out_.append(b); }
    std::string& out() { return out_; }

private:
    std::string out_;
};

// Reads forward; once a read runs past the end every later read gives 0 and ok() is false.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    // pos_ moves only on a successful read, so it never passes the end and the substr in skip
    // stays in range.
    std::uint32_t u8() {
        if (pos_ >= bytes_.size()) {
            ok_ = false;
            return 0;
        }
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }
    std::uint32_t u16() {
        const std::uint32_t lo = u8();
        return lo | (u8() << 8);
    }
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        return lo | (u16() << 16);
    }
    bool skip(std::string_view expected) {
        // A mismatch leaves pos_ where it was and marks the reader failed.
        if (bytes_.substr(pos_, expected.size()) != expected) return ok_ = false;
        pos_ += expected.size();
        return true;
    }
    std::size_t left() const { return pos_ <= bytes_.size() ? bytes_.size() - pos_ : 0; }
    bool ok() const { return ok_; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace

std::string encode(const Movie& m) {
    Writer w;
    w.bytes(kMagic);
    w.u8(kVersion);
    w.u16(m.width);
    w.u16(m.height);
    w.u8(m.fps);
    w.u16(m.frames);
    w.u32(m.seed);
    w.u8(static_cast<std::uint32_t>(m.palette.size()));
    for (const Rgb& c : m.palette) {
        w.u8(c.r);
        w.u8(c.g);
        w.u8(c.b);
    }
    w.u16(static_cast<std::uint32_t>(m.shells.size()));
    for (const Shell& s : m.shells) {
        w.u8(static_cast<std::uint32_t>(s.kind));
        w.u8(s.repeats ? 1 : 0);
        w.u16(s.start);
        w.u16(s.period);
        w.u16(s.x);
        w.u16(s.y);
        w.u16(s.launch_x);
        w.u8(s.colour);
        w.u8(s.second);
        w.u16(s.radius);
        w.u16(s.stars);
        w.u16(s.life);
    }
    w.u32(static_cast<std::uint32_t>(m.sound.size()));
    w.bytes(std::string_view(reinterpret_cast<const char*>(m.sound.data()), m.sound.size()));
    w.u32(fnv1a(w.out()));
    return std::move(w.out());
}

std::optional<Movie> decode(std::string_view bytes) {
    // Anything shorter than the magic plus the hash cannot hold a movie; the last four bytes are
    // the hash, and it is checked before any field is trusted.
    if (bytes.size() < kMagic.size() + 4) return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader tail(bytes.substr(bytes.size() - 4));
    if (tail.u32() != fnv1a(body)) return std::nullopt;

    Reader r(body);
    Movie m;
    if (!r.skip(kMagic) || r.u8() != kVersion) return std::nullopt;
    m.width = static_cast<std::uint16_t>(r.u16());
    m.height = static_cast<std::uint16_t>(r.u16());
    m.fps = static_cast<std::uint8_t>(r.u8());
    m.frames = static_cast<std::uint16_t>(r.u16());
    m.seed = r.u32();
    // A truncated header reads as zeros through Reader, so it fails here as a zero size or rate.
    if (m.width == 0 || m.height == 0 || m.width > kMaxStage || m.height > kMaxStage || m.fps == 0 ||
        m.frames == 0)
        return std::nullopt;

    // Palette reads are not checked one by one; a short palette shows up in the ok() test after
    // the shell count.
    const std::uint32_t colours = r.u8();
    for (std::uint32_t i = 0; i < colours; ++i) {
        const auto red = static_cast<std::uint8_t>(r.u8());
        const auto green = static_cast<std::uint8_t>(r.u8());
        m.palette.push_back({red, green, static_cast<std::uint8_t>(r.u8())});
    }
    const std::uint32_t shells = r.u16();
    // Makes sure the 20 bytes of every shell are present before the loop, so a claimed count of
    // 3000 shells in a 100-byte file is refused without reading or storing any of them.
    if (!r.ok() || r.left() < shells * kShellBytes) return std::nullopt;
    std::uint32_t stars = 0;
    for (std::uint32_t i = 0; i < shells; ++i) {
        Shell s;
        const std::uint32_t kind = r.u8();
        if (kind >= kShellKinds) return std::nullopt;
        s.kind = static_cast<ShellKind>(kind);
        s.repeats = r.u8() != 0;
        s.start = static_cast<std::uint16_t>(r.u16());
        s.period = static_cast<std::uint16_t>(r.u16());
        s.x = static_cast<std::uint16_t>(r.u16());
        s.y = static_cast<std::uint16_t>(r.u16());
        s.launch_x = static_cast<std::uint16_t>(r.u16());
        s.colour = static_cast<std::uint8_t>(r.u8());
        s.second = static_cast<std::uint8_t>(r.u8());
        s.radius = static_cast<std::uint16_t>(r.u16());
        s.stars = static_cast<std::uint16_t>(r.u16());
        s.life = static_cast<std::uint16_t>(r.u16());
        // Colour indices must fall inside the palette, so an empty palette refuses every shell; a
        // repeating shell needs a nonzero period because the player takes the time modulo it.
        if (s.colour >= colours || s.second >= colours || s.life == 0 || (s.repeats && s.period == 0))
            return std::nullopt;
        // The u32 sum cannot wrap: 65535 shells of 65535 stars come to 4294836225, which is still
        // below 2^32.
        stars += s.stars;
        m.shells.push_back(s);
    }
    if (stars > kMaxStarsPerMovie) return std::nullopt;

    const std::uint32_t samples = r.u32();
    // The sound must fill exactly what remains of the body, so trailing bytes are refused too; the
    // size bound is checked before reserve allocates.
    if (!r.ok() || samples > kMaxSoundSamples || r.left() != samples) return std::nullopt;
    m.sound.reserve(samples);
    for (std::uint32_t i = 0; i < samples; ++i) m.sound.push_back(static_cast<std::uint8_t>(r.u8()));
    if (!r.ok()) return std::nullopt;
    return m;
}

}  // namespace tirabel::movie
