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

namespace tirabel::app {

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

private:
    struct Kept {
        float width = 0;
        QString text;
    };
    void keep(std::size_t field, float width, const QString& text);
    void keep_gbk(std::size_t field, float width, std::string_view text);
    float threshold(std::size_t field) const;
    float advance(const QString& character);
    float gbk_advance(std::string_view line, std::size_t& i);

    QFont font_;
    int keep_;
    std::vector<std::vector<Kept>> fields_;
    // Advances of the characters seen so far: UTF-16 units, and GBK codes of one, two or four
    // bytes. NaN: not measured yet.
    std::vector<float> unit_advance_;
    std::vector<float> gbk_advance_;
    std::unordered_map<std::uint32_t, float> four_byte_advance_;
};

}  // namespace tirabel::app
