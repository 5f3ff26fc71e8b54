#pragma once
// A real draw on a screen of a given size, and what the hall then sees of the winners: every
// one of them on the screen, whole or cut after the fields that say who won, in letters no
// smaller than the board's floor, their fields in aligned columns a full-width character
// apart, above the level selector's row and clear of the prize picture.
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <array>
#include <map>
#include <string>

#include "console/level_selection.h"
#include "support/qt_path.h"
#include "support/test_pictures.h"
#include "widgets/image_button.h"
#include "widgets/transparent_label.h"
#include "window_fixture.h"

namespace tirabel::testing {

// The kinds of list a company brings, one entry a line. The outliers are the three-field list
// with one more line, gone wrong: a note pasted into its name, or a department spelt out in full.
// tab_rows: three fields, with the rows of tabs that a sheet saved as text keeps for its empty
// rows, one after every second entry.
enum class Entries { one_field, three_fields, eight_fields, long_name, outlier_name, outlier_department, tab_rows };

inline constexpr int kListLength = 60;

inline std::string entry_of(Entries kind, int i) {
    static const char* const surnames[] = {"赵", "钱", "孙", "李", "周", "吴", "郑", "王", "冯", "陈"};
    static const char* const given[] = {"静明", "伟", "芳华", "娜", "秀英", "敏", "强", "磊军", "洋", "艳"};
    static const char* const departments[] = {"市场部", "销售部", "研发部", "人力资源部", "客服中心"};
    const std::string name = std::string(surnames[i % 10]) + given[(i / 10) % 10];
    const std::string number = "A" + std::to_string(10000 + i);
    switch (kind) {
        case Entries::one_field:
            return name + std::to_string(i);
        case Entries::three_fields:
        case Entries::tab_rows:
            return number + "\t" + name + "\t" + departments[i % 5];
        case Entries::eight_fields:
            return number + "\t" + name + "\t" + departments[i % 5] + "\t高级客户经理\t138" +
                   std::to_string(10000000 + i) + "\t" + std::to_string(2010 + i % 15) +
                   "\t上海市浦东新区世纪大道100号\tuser" + std::to_string(i) + "@example.com";
        case Entries::long_name:
            return "欧阳" + std::string("诸葛司马上官皇甫尉迟公孙慕容长孙") + std::to_string(1000 + i);
        case Entries::outlier_name:
        case Entries::outlier_department: {
            if (i <= kListLength) return entry_of(Entries::three_fields, i);
            std::string note;
            while (note.size() < 200 * 3) note += "此人已调往外地分公司请核实后再发奖品";  // 200 characters
            std::string department;
            while (department.size() < 60 * 3) department += "华东区域营销中心渠道拓展与客户关系管理科";
            if (kind == Entries::outlier_name)
                return number + "\t" + note.substr(0, 200 * 3) + "\t" + departments[1];
            return number + "\t" + name + "\t" + department.substr(0, 60 * 3);
        }
    }
    return {};
}

class WinnersBoardFixture : public WindowFixture {
protected:
    // The names in a colour nothing else on the screen has.
    static constexpr QRgb kInk = qRgb(255, 0, 255);
    // Four levels, batches of 1, 5, 20 and 50 unless a test asks for others, repeats allowed so
    // every batch is full.
    std::array<int, 4> batches_ = {1, 5, 20, 50};
    // The prize pictures' one colour unless a test asks for another.
    QColor picture_colour_ = QColor(0, 0, 255);

    // Starts on a screen of `screen` points with a list of `kind` and the names' font stored at
    // `points` (0: the design's size).
    void start_with(QSize screen, Entries kind, int points, bool picture) {
        std::string list;
        const bool outlier = kind == Entries::outlier_name || kind == Entries::outlier_department;
        const int entries = kind == Entries::tab_rows ? 200 : kListLength + (outlier ? 1 : 0);
        for (int i = 1; i <= entries; ++i) {
            list += entry_of(kind, i) + "\r\n";
            if (kind == Entries::tab_rows && i % 2 == 0) list += "\t\t\r\n";
        }
        write_gbk("抽奖号码库.txt", list);
        // The run folder stays from one start to the next: a board without a picture must not
        // find the last one's.
        QDir(qt_path(dir.file("奖品图片"))).removeRecursively();
        if (picture)
            for (int k = 1; k <= 4; ++k)
                dir.write("奖品图片/" + std::to_string(k) + ".jpg",
                          jpeg_bytes(QSize(270, 220), picture_colour_).toStdString());
        std::string config = "[zbt]\r\n是否允许重复=真\r\n禁用特效=真\r\n";
        const char* levels[] = {"特等奖", "一等奖", "二等奖", "三等奖"};
        for (int k = 0; k < 4; ++k)
            config += std::string(levels[k]) + "=" + levels[k] + "\r\n" + levels[k] + "人数=100000\r\n" +
                      levels[k] + "一次抽取人数=" + std::to_string(batches_[k]) + "\r\n";
        config += "[yanse]\r\n中奖人字体=宋体\r\n中奖人字体大小=" + std::to_string(points ? points : 40) +
                  "\r\n中奖人字体颜色=" + std::to_string(0xff00ff) + "\r\n";
        write_gbk("peizhi.a", config);
        ASSERT_TRUE(start(screen));
    }

    // Draws level `level` (0 to 3), stopping at the first frame.
    void draw(int level) {
        c<QComboBox>("组合框1")->setCurrentIndex(level);
        console::select_level(*window);
        tp.clock.on_process_events([this](int) { c<widgets::ImageButton>("超级按钮_停止")->click(); });
        c<widgets::ImageButton>("超级按钮_开始")->click();
        QCoreApplication::processEvents();  // a long batch reaches the label when the screen is next looked
                                            // at
    }

    widgets::TransparentLabel* names() const { return c<widgets::TransparentLabel>("透明标签_中奖人"); }

    // Where the names may go on the window: its whole width, from the label's top to the
    // level selector's row.
    QRect room() const {
        const int row =
            std::min({w("组合框1")->y(), w("透明标签_奖项等级")->y(), w("透明标签_抽取进度")->y()});
        return QRect(QPoint(0, names()->y()), QPoint(window->width() - 1, row - 1));
    }

    // A draw of every batch on the screen, each checked as below.
    void expect_every_batch_in_sight(QSize screen, Entries list, int points, bool picture) {
        SCOPED_TRACE(::testing::Message() << "list " << static_cast<int>(list) << ", " << points << " pt, "
                                          << (picture ? "picture" : "no picture"));
        start_with(screen, list, points, picture);
        for (int level = 0; level < 4; ++level) {
            SCOPED_TRACE(::testing::Message() << "batch " << batches_[level]);
            draw(level);
            expect_every_winner_in_sight(batches_[level], picture);
            // No winner without a visible character, and the count says how many won.
            int seen = 0;
            for (const QString& winner :
                 QString::fromStdString(text("透明标签_中奖人")).split("\r\n", Qt::SkipEmptyParts))
                seen += !winner.trimmed().isEmpty();
            EXPECT_EQ(seen, batches_[level]) << "blank winners";
            EXPECT_EQ(QString::fromStdString(text("透明标签_抽取进度")),
                      QStringLiteral("%1 已抽取%2名").arg(c<QComboBox>("组合框1")->currentText()).arg(seen));
        }
        window.reset();
        pool.clear();
    }

    // Everything the hall should see of a batch of `batch` winners.
    void expect_every_winner_in_sight(int batch, bool picture) {
        const QStringList winners =
            QString::fromStdString(text("透明标签_中奖人")).split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(winners.size(), batch);
        const QStringList shown = names()->shown_lines();
        const QFont font = names()->shown_font();
        const int size = QFontInfo(font).pixelSize();
        EXPECT_GE(size, names()->smallest_size()) << "letters below the floor";
        EXPECT_LE(size, QFontInfo(names()->font()).pixelSize());
        ASSERT_FALSE(shown.isEmpty());
        const bool count_line = shown.back().startsWith(QStringLiteral("……等共"));
        if (count_line) {
            EXPECT_EQ(shown.back(), QStringLiteral("……等共%1名").arg(batch));
            EXPECT_EQ(size, names()->smallest_size()) << "winners left out above the floor";
        } else {
            ASSERT_EQ(shown.size(), batch);
        }
        // Each line shown is the winner's entry, whole or cut after some of its fields; never
        // fewer than the first two (or the first one cut where the room ends). A field longer
        // than nearly every other of its column is cut on its own, with "…".
        const qsizetype whole = count_line ? shown.size() - 1 : shown.size();
        for (qsizetype i = 0; i < whole; ++i) {
            const QStringList fields = winners[i].split('\t'), seen = shown[i].split('\t');
            if (seen == fields) continue;
            if (seen.size() < fields.size())
                EXPECT_TRUE(seen.back().endsWith(QStringLiteral("…"))) << shown[i].toStdString();
            EXPECT_GE(seen.size(), std::min<qsizetype>(2, fields.size())) << shown[i].toStdString();
            for (qsizetype j = 0; j < seen.size() && j < fields.size(); ++j) {
                if (seen[j] == fields[j]) continue;
                ASSERT_TRUE(seen[j].endsWith(QStringLiteral("…")))
                    << shown[i].toStdString() << ", field " << j;
                EXPECT_TRUE(fields[j].startsWith(seen[j].chopped(1)))
                    << shown[i].toStdString() << ", field " << j;
            }
        }

        // Every line shown is whole on the label: a line the label cannot paint is a winner the
        // hall does not see, with nothing saying so.
        const int pad = QFontMetrics(font).height() / 16 + 2;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const QRect bounds = names()->line_bounds(i);
            if (bounds.isEmpty()) continue;
            EXPECT_TRUE(names()->rect().contains(bounds.adjusted(pad, pad, -pad, -pad)))
                << "line " << i << " of " << shown.size()
                << " cut by the label's edge: " << shown[i].toStdString() << " at y " << bounds.y() << ".."
                << bounds.bottom() << ", label height " << names()->height();
        }

        // The fields of each column of a table start at one x, a full-width character apart.
        const QRect label = names()->geometry();
        const qreal gap = QFontMetricsF(font).horizontalAdvance(QStringLiteral("中"));
        std::map<int, std::vector<qreal>> columns;  // by where a line starts: where its fields start
        for (qsizetype i = 0; i < whole; ++i) {
            const auto spans = names()->field_spans(i);
            if (spans.size() < 2) continue;
            std::vector<qreal>& starts = columns[qRound(spans[0].first)];
            for (std::size_t j = 1; j < spans.size(); ++j) {
                EXPECT_GE(spans[j].first - spans[j - 1].second, gap - 0.5) << shown[i].toStdString();
                if (starts.size() < j) starts.push_back(spans[j].first);
                EXPECT_NEAR(spans[j].first, starts[j - 1], 0.5) << shown[i].toStdString() << ", field " << j;
            }
        }

        // The names' ink: within the room, clear of the prize picture.
        const QRect room = this->room();
        const QRect keep_clear = picture ? w("图片框_奖品")->geometry() : QRect();
        const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = shot.devicePixelRatio();
        int outside = 0, on_picture = 0, ink = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = reinterpret_cast<const QRgb*>(shot.constScanLine(y))[x];
                if (!(qRed(p) > 160 && qBlue(p) > 160 && qGreen(p) < 100)) continue;
                const QPoint at(static_cast<int>(x / ratio), static_cast<int>(y / ratio));
                ++ink;
                outside += !room.contains(at);
                on_picture += keep_clear.contains(at);
            }
        EXPECT_GT(ink, 0) << "no names on the screen";
        EXPECT_EQ(outside, 0) << "names' pixels outside the room " << room.x() << "," << room.y() << " "
                              << room.width() << "x" << room.height() << " (label " << label.y() << ")";
        // The picture gives way to winners only where they would not all have a place otherwise.
        if (names()->covers_keep_clear())
            EXPECT_EQ(size, names()->smallest_size()) << "the picture covered by names above the floor";
        else
            EXPECT_EQ(on_picture, 0) << "names' pixels on the prize picture";
    }

    // What a board shows of a batch: the size of its letters, how many winners have a place of
    // their own, whether the last place counts them all, and the most fields a line keeps.
    struct Shape {
        int size = 0;
        qsizetype winners = 0;
        bool count_line = false;
        qsizetype fields = 0;
        bool operator==(const Shape&) const = default;
        friend void PrintTo(const Shape& s, std::ostream* os) {
            *os << s.winners << " winners" << (s.count_line ? " and a count line" : "") << " at " << s.size
                << " px, up to " << s.fields << " fields";
        }
    };
    Shape shape() const {
        const QStringList shown = names()->shown_lines();
        Shape s;
        s.size = QFontInfo(names()->shown_font()).pixelSize();
        s.count_line = !shown.isEmpty() && shown.back().startsWith(QStringLiteral("……等共"));
        s.winners = shown.size() - (s.count_line ? 1 : 0);
        for (qsizetype i = 0; i < s.winners; ++i) s.fields = std::max(s.fields, shown[i].count('\t') + 1);
        return s;
    }

    // Every batch drawn as expect_every_batch_in_sight does, and the shape of each board.
    std::vector<Shape> shapes_of_every_batch(QSize screen, Entries list, int points, bool picture) {
        SCOPED_TRACE(::testing::Message() << "list " << static_cast<int>(list) << ", " << points << " pt, "
                                          << (picture ? "picture" : "no picture"));
        std::vector<Shape> shapes;
        start_with(screen, list, points, picture);
        for (int level = 0; level < 4; ++level) {
            SCOPED_TRACE(::testing::Message() << "batch " << batches_[level]);
            draw(level);
            expect_every_winner_in_sight(batches_[level], picture);
            shapes.push_back(shape());
        }
        window.reset();
        pool.clear();
        return shapes;
    }
};

}  // namespace tirabel::testing
