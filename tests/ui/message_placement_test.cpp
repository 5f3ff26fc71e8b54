// Messages that come during a draw open where they hide no winner: on the window's screen,
// clear of every line the board shows, on the screens halls have.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "console/level_selection.h"
#include "draw/results_log.h"
#include "platform/qt_platform.h"
#include "platform/screen_placement.h"
#include "widgets/image_button.h"
#include "winners_board_fixture.h"

namespace tirabel::testing {
namespace {

using Kind = ScriptedDialogs::Kind;

// The size of the box the program's own dialogs show for `text`, laid out as it opens.
QSize message_box_size(QWidget& parent, const QString& text) {
    QSize size;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        size = box->frameGeometry().size();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(5);
    platform::QtDialogs(&parent).message(text);
    return size;
}

class MessagePlacementTest : public WindowFixture {
protected:
    // A spreadsheet's list of `entries` (number, name, department) and one level of 20 drawn at
    // once, no one twice; the results file can be written, or not (a folder holds its name).
    void start_on(QSize screen, int entries, bool results_writable) {
        std::string list;
        for (int i = 1; i <= entries; ++i) list += entry_of(Entries::three_fields, i) + "\r\n";
        write_gbk("抽奖号码库.txt", list);
        write_gbk(
            "peizhi.a",
            "[zbt]\r\n一等奖=一等奖\r\n一等奖人数=100\r\n特等奖一次抽取人数=1\r\n一等奖一次抽取人数=20\r\n"
            "禁用特效=真\r\n");
        if (!results_writable)
            ASSERT_TRUE(QDir(testing::qt_path(dir.path())).mkdir(QStringLiteral("抽奖结果.txt")));
        ASSERT_TRUE(start(screen));
        c<QComboBox>("组合框1")->setCurrentIndex(0);
        console::select_level(*window);
        tp.dialogs.clear_calls();
    }

    // Draws the batch, stopping at the first frame; `seen` runs when each message comes up.
    void draw(std::function<void(const ScriptedDialogs::Call&)> seen) {
        tp.dialogs.set_modal_hook(std::move(seen));
        tp.clock.on_process_events([this](int) { c<widgets::ImageButton>("超级按钮_停止")->click(); });
        c<widgets::ImageButton>("超级按钮_开始")->click();
    }

    // Where each line the board shows draws (the winners, and a line that counts them where
    // not all have a place), on the screen.
    std::vector<QRect> winners_on_screen() const {
        auto* names = c<widgets::TransparentLabel>("透明标签_中奖人");
        std::vector<QRect> lines;
        for (qint64 i = 0; i < names->shown_lines().size(); ++i) {
            const QRect bounds = names->line_bounds(i);
            if (!bounds.isEmpty()) lines.push_back(bounds.translated(names->mapToGlobal(QPoint(0, 0))));
        }
        return lines;
    }
};

TEST_F(MessagePlacementTest, MessagesOfTheDrawOpenOnTheWindowsScreenClearOfEveryWinner) {
    const QString used_up = QStringLiteral("参与抽奖名单已经抽取完毕！");
    const QString not_written = QString::fromUtf8(draw::kResultsNotWrittenMessage);
    const struct {
        const char* what;
        int entries;
        bool results_writable;
        QStringList messages;
    } draws[] = {
        {"the batch uses the list up", 20, true, {used_up}},
        {"the results file takes no winner", 40, false, {not_written}},
        {"both", 20, false, {used_up, not_written}},
    };
    const QSize screens[] = {{1366, 768}, {1024, 768}, {800, 600}, {1080, 1920}, {1920, 1080}, {1280, 720}};
    for (const QSize screen : screens) {
        for (const auto& d : draws) {
            SCOPED_TRACE(::testing::Message() << screen.width() << "x" << screen.height() << ", " << d.what);
            ASSERT_NO_FATAL_FAILURE(start_on(screen, d.entries, d.results_writable));
            const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
            int checked = 0;
            draw([&](const ScriptedDialogs::Call& call) {
                if (call.kind != Kind::Message) return;
                ++checked;
                const std::vector<QRect> winners = winners_on_screen();
                // All of them, or on a small screen as many as it takes and the line counting them.
                ASSERT_FALSE(winners.empty()) << "no winner on the board as the message comes";
                for (const QRect& line : winners)
                    EXPECT_TRUE((QRegion(line) - call.keep_clear).isEmpty())
                        << "the box is not told to keep clear of the winner at "
                        << ::testing::PrintToString(line);
                const QSize size = message_box_size(*window, call.text);
                ASSERT_FALSE(size.isEmpty());
                const QRect box(platform::clear_corner(area, size, call.keep_clear), size);
                EXPECT_TRUE(area.contains(box))
                    << ::testing::PrintToString(box) << " is not all on the screen "
                    << ::testing::PrintToString(area);
                for (const QRect& line : winners)
                    EXPECT_FALSE(box.intersects(line))
                        << "the box " << ::testing::PrintToString(box) << " covers the winner at "
                        << ::testing::PrintToString(line);
            });
            EXPECT_EQ(tp.dialogs.messages(), d.messages);
            EXPECT_EQ(checked, d.messages.size());
            window.reset();
            pool.clear();
            if (!d.results_writable) QDir(testing::qt_path(dir.path())).rmdir(QStringLiteral("抽奖结果.txt"));
            QFile::remove(testing::qt_path(dir.file("抽奖结果.txt")));
        }
    }
}

TEST_F(MessagePlacementTest, WithoutWinnersOnTheBoardAMessageOpensInTheMiddle) {
    ASSERT_NO_FATAL_FAILURE(start_on(QSize(1366, 768), 20, true));
    tp.dialogs.message(QStringLiteral("测试"));
    ASSERT_EQ(tp.dialogs.calls().size(), 1u);
    EXPECT_TRUE(tp.dialogs.calls().front().keep_clear.isEmpty());
    const QRect area(0, 0, 1366, 768);
    EXPECT_EQ(platform::clear_corner(area, QSize(300, 120), QRegion()), QPoint(533, 324));
}

// The place itself, for what the board may leave free: the box in the middle when the middle is
// free, else in the middle of the largest room nearest the screen's middle, else where it covers
// the least, always on the screen.
TEST(ClearCorner, TakesTheMiddleOfTheFreeRoomNearestTheScreensMiddle) {
    const QSize box(300, 120);
    // A portrait board whose short lines leave room beside them.
    QRegion short_lines = QRegion(100, 300, 800, 50) + QRegion(100, 1300, 800, 50);
    for (int y = 400; y < 1300; y += 100) short_lines += QRect(100, y, 300, 50);
    const struct {
        const char* what;
        QRect screen;
        QRegion keep_clear;
        QPoint corner;
    } cases[] = {
        {"nothing to keep clear", {0, 0, 1366, 768}, {}, {533, 324}},
        {"the middle is free", {0, 0, 1366, 768}, QRegion(0, 0, 1366, 100), {533, 324}},
        {"a board in the middle and low: the room above",
         {0, 0, 1366, 768},
         QRegion(100, 300, 1166, 400),
         {533, 90}},
        {"a board high up: the room below", {0, 0, 1366, 768}, QRegion(100, 100, 1166, 400), {533, 574}},
        {"a board down the left: the room to its right",
         {0, 0, 1366, 768},
         QRegion(0, 0, 700, 768),
         {883, 324}},
        {"on a second screen to the right",
         {1366, 0, 1024, 768},
         QRegion(1466, 300, 824, 400),
         {1366 + 362, 90}},
        {"a portrait screen", {0, 0, 1080, 1920}, QRegion(0, 300, 1080, 1000), {390, 1550}},
        // Two columns of lines under a full-width band, a gap a little wider than the box between them.
        {"a gap in the board",
         {0, 0, 1366, 768},
         QRegion(0, 0, 1366, 250) + QRegion(0, 250, 600, 518) + QRegion(950, 250, 416, 518),
         {600, 324}},
        // A box beside the short lines would stand in the board, as if it hid a line: the room
        // below is free.
        {"out of the board rather than among its lines", {0, 0, 1080, 1920}, short_lines, {390, 1575}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint corner = platform::clear_corner(c.screen, box, c.keep_clear);
        EXPECT_EQ(corner, c.corner);
        EXPECT_TRUE(c.screen.contains(QRect(corner, box)));
        EXPECT_FALSE(c.keep_clear.intersects(QRect(corner, box)));
    }
}

TEST(ClearCorner, WithNoRoomFreeItCoversTheLeastAndStaysOnTheScreen) {
    const QRect screen(0, 0, 800, 600);
    const auto covered = [](const QRegion& r, const QRect& box) {
        qint64 area = 0;
        for (const QRect& part : r& box) area += qint64{part.width()} * part.height();
        return area;
    };
    // Lines all over the screen, a wider gap between the two lowest.
    QRegion lines;
    for (int y = 0; y < 600; y += 50) lines += QRect(0, y, 800, y == 500 ? 10 : 40);
    const QSize box(300, 120);
    const QPoint corner = platform::clear_corner(screen, box, lines);
    EXPECT_TRUE(screen.contains(QRect(corner, box)));
    const qint64 least = covered(lines, QRect(corner, box));
    for (int y = 0; y + 120 <= 600; ++y) EXPECT_LE(least, covered(lines, QRect(QPoint(250, y), box))) << y;
    // A box larger than the screen keeps its corner on it.
    EXPECT_EQ(platform::clear_corner(screen, QSize(900, 700), lines), QPoint(0, 0));
}

}  // namespace
}  // namespace tirabel::testing
