// The results page and the export of the results file.
#include "console/results_window.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include "console/level_selection.h"
#include "widgets/image_button.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

// The page is given this screen rectangle at the desktop's origin, and the expected geometries
// below derive from it.
constexpr QSize kScreen(1024, 768);

// Writes no results file, so each test writes, or leaves out, its own 抽奖结果.txt.
class ResultsWindowTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        write_gbk("抽奖号码库.txt", "A1\r\nB2\r\nC3\r\n");
        write_gbk("peizhi.a", "[zbt]\r\nzbt=某某公司年会\r\n");
        ASSERT_TRUE(start());
    }

    // The caller owns the page. It is shown so visibility, focus and scroll bars are real.
    std::unique_ptr<console::ResultsWindow> open_page() {
        auto page = std::make_unique<console::ResultsWindow>(*window, kScreen);
        page->show();
        return page;
    }
    // Looks a child up by object name. The result is null if there is none.
    static QWidget* part(console::ResultsWindow& page, const char* name) {
        return page.findChild<QWidget*>(QString::fromUtf8(name));
    }
    static QPlainTextEdit* text_box(console::ResultsWindow& page) {
        return page.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
    }
    // Winner lines of the results file, as the draw writes them.
    std::string winner_lines(int n) {
        // For example, n = 2 gives "A1  ------  一等奖\r\nA2  ------  一等奖\r\n", with the prize in
        // GBK.
        std::string lines;
        for (int i = 1; i <= n; ++i)
            lines += "A" + std::to_string(i) + "  ------  " + text::gbk("一等奖") + "\r\n";
        return lines;
    }
};

TEST_F(ResultsWindowTest, PageCoversTheScreenWithTitleAndTextOutsideItsBorders) {
    dir.write("抽奖结果.txt", winner_lines(3));
    auto page = open_page();
    EXPECT_EQ(page->geometry(), QRect(QPoint(0, 0), kScreen));
    EXPECT_TRUE(page->isModal());
    EXPECT_TRUE(page->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(page->palette().color(QPalette::Window), QColor(255, 0, 0));

    QWidget* title = part(*page, "透明标签_中奖结果");
    ASSERT_NE(title, nullptr);
    // The title spans the full width, 5 pixels from the top and 128 high.
    EXPECT_EQ(title->geometry(), QRect(0, 5, 1024, 128));
    EXPECT_EQ(widgets::widget_text(title), QStringLiteral("某某公司年会抽奖结果"));

    QPlainTextEdit* box = text_box(*page);
    ASSERT_NE(box, nullptr);
    // x = -25 and width + 50 put 25 pixels beyond each side. y = 5 + 128 + 5 = 138, and the height
    // is 768 - 140 = 628.
    EXPECT_EQ(box->geometry(), QRect(-25, 138, 1024 + 50, 768 - 128 - 12));
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->toPlainText(),
              QString::fromStdString(text::to_utf8(winner_lines(3))).replace("\r\n", "\n"));
    // The vertical scroll bar lies in the 25 pixels beyond the right edge of the screen.
    EXPECT_LE(box->verticalScrollBar()->width(), 25);
    EXPECT_TRUE(box->verticalScrollBar()->isVisible());

    auto* timer = page->findChild<QTimer*>(QStringLiteral("时钟1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // This timer drives scroll_results every 500 ms.
    EXPECT_EQ(timer->interval(), 500);
}

// A projector to the right of the laptop: the page covers the projector, and its parts sit on
// it as they sit on a screen of that size at the desktop's origin.
TEST_F(ResultsWindowTest, PageOnAScreenBesideTheFirstCoversThatScreen) {
    const QRect projector(1280, 0, 800, 600);
    console::ResultsWindow page(*window, projector);
    page.show();
    EXPECT_EQ(page.geometry(), projector);
    // Child geometry is relative to the page, so only the sizes follow the projector: 600 - 140 =
    // 460.
    EXPECT_EQ(part(page, "透明标签_中奖结果")->geometry(), QRect(0, 5, 800, 128));
    EXPECT_EQ(text_box(page)->geometry(), QRect(-25, 138, 800 + 50, 600 - 128 - 12));
}

TEST_F(ResultsWindowTest, TextIsTheFileUpToAZeroByteShownWhateverItHolds) {
    using namespace std::string_literals;
    // An absent file and an empty file both show nothing. Each invalid byte becomes U+FFFD.
    const struct {
        const char* what;
        std::optional<std::string> file;  // nullopt: no results file
        QString shown;
    } cases[] = {
        {"no file", std::nullopt, QString()},
        {"empty file", "", QString()},
        {"zero byte in the middle", text::gbk("张三  ------  一等奖\r\n") + "\0"s + "hidden",
         QStringLiteral("张三  ------  一等奖\n")},
        {"invalid GBK",
         "A\xFF\x80"
         "B",
         QStringLiteral("A\uFFFD\uFFFDB")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed first so the "no file" case really has none.
        std::filesystem::remove(dir.file("抽奖结果.txt"));
        if (c.file) dir.write("抽奖结果.txt", *c.file);
        auto page = open_page();
        EXPECT_EQ(text_box(*page)->toPlainText(), c.shown);
    }
}

TEST_F(ResultsWindowTest, FieldsOfTheWinnersStandInAlignedColumnsInTheMiddle) {
    // Entries of a spreadsheet's three columns, of different widths, and a forfeit's note.
    const std::string lines[] = {"A0179\t赵静明\t市场部", "B2\t钱伟\t人力资源部", "C000003\t欧阳明月\t客服中心"};
    std::string file;
    for (const std::string& line : lines) file += text::gbk(line) + "  ------  " + text::gbk("一等奖") + "\r\n";
    // The forfeit note has no tab, so the span loop below skips it.
    file += std::string(24, ' ') + text::gbk("(上一个中奖人放弃)") + "\r\n";
    dir.write("抽奖结果.txt", file);
    auto page = open_page();
    QPlainTextEdit* box = text_box(*page);
    EXPECT_EQ(box->toPlainText(), QString::fromStdString(text::to_utf8(file)).replace("\r\n", "\n"));

    // Where each field of each winner's line starts and ends, across the page.
    const qreal gap = QFontMetricsF(box->font()).horizontalAdvance(QStringLiteral("中"));
    std::vector<std::vector<std::pair<qreal, qreal>>> spans;
    // Sentinels that the first measured line replaces.
    qreal left = 1e9, right = -1e9;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (!text.contains('\t')) continue;
        const QTextLine line = block.layout()->lineAt(0);
        // The viewport origin in page coordinates plus the block's offset, so the spans are
        // measured across the page.
        const qreal x0 = box->viewport()->mapTo(page.get(), QPoint(0, 0)).x() +
                         box->document()->documentLayout()->blockBoundingRect(block).x();
        spans.emplace_back();
        // Splits at tabs. start <= size keeps the last field, which runs to the end of the line
        // with the prize text. For example, "B2\t钱伟\t人力资源部…" gives three spans.
        for (qsizetype start = 0; start <= text.size();) {
            qsizetype end = text.indexOf('\t', start);
            if (end < 0) end = text.size();
            spans.back().emplace_back(x0 + line.cursorToX(int(start)), x0 + line.cursorToX(int(end)));
            start = end + 1;
        }
        left = std::min(left, spans.back().front().first);
        right = std::max(right, spans.back().back().second);
    }
    ASSERT_EQ(spans.size(), 3u);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        ASSERT_EQ(spans[i].size(), 3u);
        // Each field starts within half a pixel of the same field in the first line.
        for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(spans[i][j].first, spans[0][j].first, 0.5) << i << "," << j;
        // Consecutive fields are at least one character apart.
        for (std::size_t j = 1; j < 3; ++j) EXPECT_GE(spans[i][j].first - spans[i][j - 1].second, gap - 0.5) << i;
    }
    // The table in the middle of the page, give or take the scroll bar beyond its edge.
    EXPECT_NEAR((left + right) / 2, kScreen.width() / 2, 20) << left << ".." << right;
}

// The title takes the main title label's current text, not the stored key.
TEST_F(ResultsWindowTest, TitleFollowsTheMainTitleAsShown) {
    widgets::set_widget_text(w("透明标签_主标题"), QStringLiteral("今天的标题"));
    auto page = open_page();
    EXPECT_EQ(widgets::widget_text(part(*page, "透明标签_中奖结果")), QStringLiteral("今天的标题抽奖结果"));
}

TEST_F(ResultsWindowTest, ScrollsOneLinePerTickAndStaysAtTheEnd) {
    dir.write("抽奖结果.txt", winner_lines(100));
    auto page = open_page();
    QScrollBar* bar = text_box(*page)->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    ASSERT_GT(bar->maximum(), 10);
    // The first block visible at the top of the viewport.
    const int first_top = text_box(*page)->cursorForPosition(QPoint(0, 0)).blockNumber();
    // One tick moves the scroll bar by one step, which is one line.
    page->scroll_results();
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(text_box(*page)->cursorForPosition(QPoint(0, 0)).blockNumber(), first_top + 1);
    while (bar->value() < bar->maximum()) page->scroll_results();
    const int end = bar->value();
    page->scroll_results();
    page->scroll_results();
    // Further ticks at the maximum leave the value where it is.
    EXPECT_EQ(bar->value(), end) << "no return to the top";

    // A short text does not move at all.
    dir.write("抽奖结果.txt", winner_lines(3));
    auto short_page = open_page();
    short_page->scroll_results();
    // Three lines fit the box, so a tick has nothing to scroll.
    EXPECT_EQ(text_box(*short_page)->verticalScrollBar()->value(), 0);
}

TEST_F(ResultsWindowTest, DoubleClickAnywhereOrEscClosesASingleClickDoesNot) {
    dir.write("抽奖结果.txt", winner_lines(3));
    using Where = QWidget* (*)(console::ResultsWindow&);
    const struct {
        const char* what;
        Where where;
    } places[] = {
        {"background", [](console::ResultsWindow& p) -> QWidget* { return &p; }},
        {"title", [](console::ResultsWindow& p) { return part(p, "透明标签_中奖结果"); }},
        {"text", [](console::ResultsWindow& p) { return text_box(p)->viewport(); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        auto page = open_page();
        QWidget* target = place.where(*page);
        // Points are in the target's own coordinates.
        const QPoint point = place.where == places[0].where ? QPoint(500, 700) : QPoint(20, 20);
        QTest::mouseClick(target, Qt::LeftButton, {}, point);
        EXPECT_TRUE(page->isVisible()) << "a single click closed the page";
        // The same double click closes the page from every place.
        QTest::mouseDClick(target, Qt::LeftButton, {}, point);
        EXPECT_FALSE(page->isVisible());
    }
    auto page = open_page();
    QTest::keyClick(page.get(), Qt::Key_Escape);
    EXPECT_FALSE(page->isVisible());
}

TEST_F(ResultsWindowTest, MouseOverTheTitleGivesTheCloseHint) {
    auto page = open_page();
    QWidget* title = part(*page, "透明标签_中奖结果");
    // Mouse tracking lets a move with no button pressed reach the title.
    EXPECT_TRUE(title->hasMouseTracking());
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), title->mapToGlobal(QPointF(30, 30)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the tooltip is set when it returns.
    QCoreApplication::sendEvent(title, &move);
    EXPECT_EQ(title->toolTip(), QStringLiteral("双击本窗口任意位置关闭本页面！"));
}

TEST_F(ResultsWindowTest, PageOpenedDuringADrawHoldsTheRollingUntilItCloses) {
    // One level of five winners, with effects disabled.
    write_gbk("peizhi.a", "[zbt]\r\n一等奖=一等奖\r\n一等奖人数=5\r\n禁用特效=真\r\n");
    ASSERT_TRUE(start());
    auto* selector = c<QComboBox>("组合框1");
    selector->setCurrentIndex(0);
    console::select_level(*window);

    int ticks_at_open = -1, ticks_at_close = -1;
    bool page_was_open = false;
    // The draw pumps events through the clock. On call 2, the page is opened by a modal command.
    // The queued single-shot runs inside that modal loop, checks that the page is the active modal
    // widget, counts the ticks and closes it. Call 5 stops the draw.
    tp.clock.on_process_events([&](int call) {
        if (call == 2) {
            ticks_at_open = tp.audio.count("tick");
            QTimer::singleShot(0, [&] {
                ticks_at_close = tp.audio.count("tick");
                QWidget* page = QApplication::activeModalWidget();
                page_was_open = qobject_cast<console::ResultsWindow*>(page) != nullptr;
                if (page) page->close();
            });
            window->run_menu_command(app::MenuCommand::ViewResults);
        }
        if (call == 5) c<widgets::ImageButton>("超级按钮_停止")->click();
    });
    // Starting the draw drives the callback above.
    c<widgets::ImageButton>("超级按钮_开始")->click();

    EXPECT_TRUE(page_was_open);
    // Equal counts mean no rolling happened while the page was open.
    EXPECT_EQ(ticks_at_close, ticks_at_open) << "the names rolled on behind the page";
    EXPECT_GT(tp.audio.count("tick"), ticks_at_open) << "the draw did not go on after the page";
    // One stop gives one winner, so the next number is 2.
    EXPECT_EQ(window->draw_state().next_winner_number, 2);
}

// Export opens the file with the desktop shell only when it exists, and shows no dialog either
// way.
TEST_F(ResultsWindowTest, ExportHandsTheFileToTheDesktopAndNothingElse) {
    window->run_menu_command(app::MenuCommand::ExportResults);
    EXPECT_TRUE(tp.shell.opened_documents().isEmpty()) << "no results file yet";

    dir.write("抽奖结果.txt", winner_lines(1));
    window->run_menu_command(app::MenuCommand::ExportResults);
    EXPECT_EQ(tp.shell.opened_documents(), QStringList{testing::qt_path(dir.file("抽奖结果.txt"))});
    EXPECT_TRUE(tp.dialogs.calls().empty());
}

}  // namespace
}  // namespace tirabel::testing
