#pragma once
// What the lines of a list can measure: for each field (the parts of a line between its tabs),
// the few entries that may be the widest in a font. One pass over the list adds up the
// advances of the characters from a table filled as they are first seen, so a list of a
// million entries costs a few tens of milliseconds; only the few kept are then shaped and
// measured exactly, at whatever size the lines are set.
#include <QFont>
#include <QString>
#include <QStringList>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tirabel::board {

class WidestFields {
public:
    // Keeps `keep` entries a field: widths that come close at one size may change places at
    // another, by the rounding of each letter.
    explicit WidestFields(const QFont& font, int keep = 8);

    // A line as the program stores it (GBK), or as the screen shows it.
    void add_gbk(std::string_view line);
    void add(const QString& line);

    // For each field, its widest entries, widest first.
    std::vector<QStringList> widest() const;
    // For each field, the widest entries of those that are not far wider than nearly all the
    // others, widest first: what a column needs so that one note pasted into a name, or one
    // department spelt out in full, does not take the room of every other line. An entry is far
    // wider when it is more than twice, and more than four full-width characters, wider than
    // 95 entries in 100 of its field: a compound surname or a long minority name is not, a
    // sentence is. Those few are cut where they are shown.
    std::vector<QStringList> typical() const;

private:
    struct Kept {
        float width = 0;
        QString text;
    };
    // How many entries of a field fall within each sixteenth of a full-width character, and the
    // widest few of them: enough to know what nearly all entries need and which entries stand
    // for it, whatever the few far wider ones are, at the cost of a text for each of the first
    // few entries of a width.
    struct Band {
        qint64 count = 0;
        std::vector<Kept> widest;
    };
    static constexpr int kBandsPerCharacter = 16;
    static constexpr int kBandCharacters = 64;  // wider entries share the last band
    // Counts an entry of `width`; the band it falls in.
    Band& counted(std::size_t field, float width);
    bool wanted(const Band& band, float width) const;
    void keep_in(std::vector<Kept>& kept, float width, const QString& text) const;
    void keep(std::size_t field, float width, const QString& text);
    void keep_gbk(std::size_t field, float width, std::string_view text);
    float threshold(std::size_t field) const;
    float advance(const QString& character);
    float gbk_advance(std::string_view line, std::size_t& i);

    QFont font_;
    int keep_;
    std::vector<std::vector<Kept>> fields_;
    std::vector<std::vector<Band>> bands_;
    float character_ = 1;  // a full-width character's advance
    // Advances of the characters seen so far: UTF-16 units, and GBK codes of one, two or four
    // bytes. NaN: not measured yet.
    std::vector<float> unit_advance_;
    std::vector<float> gbk_advance_;
    std::unordered_map<std::uint32_t, float> four_byte_advance_;
};

}  // namespace tirabel::board
