// Names from a company's list in every script it may bring, drawn in the board's font: each
// character comes from a face that has it (no empty box in a winner's name), and that face is
// one the design face stands for, not whatever else the machine happens to have installed.
#include <gtest/gtest.h>

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <map>

#include "platform/fonts.h"
#include "widgets/transparent_label.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

// Registers the program's font substitutes for one test and puts the process's back after it,
// so the other widget tests keep measuring with the fonts they were written against.
class ProgramSubstitutes {
public:
    ProgramSubstitutes() {
        for (const QString& family : QFont::substitutions()) before_[family] = QFont::substitutes(family);
        platform::register_font_substitutes();
    }
    ~ProgramSubstitutes() {
        for (const QString& family : QFont::substitutions()) QFont::removeSubstitutions(family);
        for (const auto& [family, list] : before_) QFont::insertSubstitutions(family, list);
    }

private:
    std::map<QString, QStringList> before_;
};

// One face that drew part of a text, and whether it had every glyph asked of it.
struct DrawnBy {
    QString family;
    int missing = 0;  // glyphs drawn as the face's empty box (glyph 0)
};

std::vector<DrawnBy> faces_drawing(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<DrawnBy> faces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        DrawnBy drawn{run.rawFont().familyName(), 0};
        for (quint32 glyph : run.glyphIndexes()) drawn.missing += glyph == 0 ? 1 : 0;
        faces.push_back(drawn);
    }
    return faces;
}

class NameScriptsTest : public WindowFixture {};

TEST_F(NameScriptsTest, EveryCharacterOfANameIsDrawnByAFaceTheBoardsFontStandsFor) {
    const ProgramSubstitutes substitutes;
    write_gbk("抽奖号码库.txt", "A10001\t王小明\t研发部\r\n");
    ASSERT_TRUE(start(QSize(1366, 768)));
    const QFont board = c<widgets::TransparentLabel>("透明标签_中奖人")->shown_font();

    const struct {
        const char* script;
        const char* name;
    } names[] = {
        {"CJK Extension B", "王𪚥"},
        {"CJK Extension B", "𠀀明"},
        {"CJK Extension B", "李𤭢"},
        {"CJK Extension B, among a number and a department", "A10023\t陈𤭢\t研发部"},
        {"CJK Extension C", "张𪜀"},
        {"CJK Extension D", "陈𫝀"},
        {"CJK Extension E", "周𫠠"},
        {"CJK Extension F", "赵𬺰"},
        {"Tibetan", "བཀྲ་ཤིས་བདེ་ལེགས"},
        {"Thai", "สมชาย ใจดี"},
        {"Uyghur (Arabic script)", "ئابدۇرېھىم"},
        {"Mongolian", "ᠪᠠᠲᠤ"},
        {"Yi", "ꆈꌠꁱꂷ"},
        {"emoji", "王小明😀🎉"},
    };
    // The board's own face, the others the names' font may be set to, and the interface face
    // of the results box and the lists.
    const struct {
        const char* what;
        QString family;
    } faces[] = {
        {"the board's face", board.family()},
        {"黑体", QStringLiteral("黑体")},
        {"幼圆", QStringLiteral("幼圆")},
        {"the interface face", platform::ui_font_family()},
    };
    for (const auto& face : faces) {
        QFont font = board;
        font.setFamily(face.family);
        QStringList own = QFont::substitutes(face.family);
        own.prepend(face.family);
        for (QString& family : own) family = family.toLower();
        for (const auto& n : names) {
            SCOPED_TRACE(std::string(face.what) + ", " + n.script + ": " + n.name);
            const std::vector<DrawnBy> drawn = faces_drawing(QString::fromUtf8(n.name), font);
            ASSERT_FALSE(drawn.empty());
            for (const DrawnBy& d : drawn) {
                EXPECT_EQ(d.missing, 0) << d.family.toStdString() << " draws " << d.missing << " empty boxes";
                EXPECT_TRUE(own.contains(d.family.toLower()))
                    << d.family.toStdString() << " is not one of the faces " << face.family.toStdString()
                    << " stands for: " << own.join(QStringLiteral(", ")).toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace tirabel::testing
