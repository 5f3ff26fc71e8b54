// A whole draw through the main window: buttons, labels, results file and forfeit.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include "console/level_selection.h"
#include "console/settings_panel.h"
#include "platform/fonts.h"
#include "presentation/effects_window.h"
#include "widgets/image_button.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

class DrawWindowTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        std::string pool_file;
        for (int i = 1; i <= 40; ++i) {
            pool_file += 'P';
            pool_file += std::to_string(100 + i);
            pool_file += "\r\n";
        }
        dir.write("抽奖号码库.txt", pool_file);
        write_gbk("peizhi.a",
                  "[zbt]\r\n一等奖=一等奖\r\n一等奖人数=7\r\n特等奖一次抽取人数=1\r\n一等奖一次抽取人数=5\r\n"
                  "禁用特效=真\r\n");
        ASSERT_TRUE(start());
        auto* s = c<QComboBox>("组合框1");
        s->setCurrentIndex(0);
        console::select_level(*window);
        tp.dialogs.clear_calls();
    }
    // Presses Stop from inside the rolling loop at the given frame.
    void stop_at_frame(int frame) {
        const int base = tp.clock.process_events_calls();
        tp.clock.on_process_events([this, frame, base](int call) {
            if (call - base + 1 == frame) c<widgets::ImageButton>("超级按钮_停止")->click();
        });
    }
    QStringList winner_lines() {
        return QString::fromStdString(text("透明标签_中奖人")).split("\r\n", Qt::SkipEmptyParts);
    }
};

TEST_F(DrawWindowTest, StartRollsAndStopFixesTheBatch) {
    bool checked_rolling = false;
    tp.clock.on_process_events([this, &checked_rolling](int call) {
        if (call == 0) {
            // While rolling: Stop instead of Start, five entries on five lines, no congratulation.
            EXPECT_TRUE(w("超级按钮_开始")->isHidden());
            EXPECT_FALSE(w("超级按钮_停止")->isHidden());
            EXPECT_EQ(winner_lines().size(), 5);
            EXPECT_EQ(text("透明标签_恭喜"), "");
            EXPECT_EQ(w("透明标签_中奖人")->height(),
                      static_cast<int>(platform::font_points(w("透明标签_中奖人")->font()) * 1.8) * 5);
            checked_rolling = true;
        }
        if (call == 2) c<widgets::ImageButton>("超级按钮_停止")->click();
    });
    c<widgets::ImageButton>("超级按钮_开始")->click();
    EXPECT_TRUE(checked_rolling);

    EXPECT_FALSE(w("超级按钮_开始")->isHidden());
    EXPECT_TRUE(w("超级按钮_停止")->isHidden());
    const QStringList winners = winner_lines();
    ASSERT_EQ(winners.size(), 5);
    EXPECT_EQ(QSet<QString>(winners.begin(), winners.end()).size(), 5);
    EXPECT_EQ(text("透明标签_恭喜"), "恭喜：一等奖");
    EXPECT_TRUE(w("透明标签_恭喜")->isVisible());
    EXPECT_EQ(text("透明标签_抽取进度"), "一等奖 已抽取5名");
    EXPECT_EQ(w("透明标签_抽取进度")->width(), 11 * static_cast<int>(text::gbk("一等奖 已抽取5名").size()));
    EXPECT_EQ(pool.size(), 35u);
    std::string expected;
    for (const QString& name : winners)
        expected += name.toStdString() + "  ------  " + text::gbk("一等奖") + "\r\n";
    EXPECT_EQ(dir.read("抽奖结果.txt"), expected);
    EXPECT_EQ(window->results_log().text(), expected);
    // A tick for each frame before Stop; the frame in which Stop came has none.
    EXPECT_EQ(tp.audio.count("tick"), 2);
    EXPECT_EQ(tp.audio.events().back(), "result");
    EXPECT_EQ(tp.dialogs.calls().size(), 0u);
}

// A list saved from a spreadsheet as "Unicode text": UTF-16 with a byte-order mark, the columns
// separated by tabs. Each row is one entry, its columns kept with their tabs, on the screen and
// in the results file.
TEST_F(DrawWindowTest, SpreadsheetSavedAsUnicodeTextIsOneEntryARow) {
    const QStringList rows = {QStringLiteral("A001\t张三\t销售部"), QStringLiteral("A002\t李四\t市场部"),
                              QStringLiteral("A003\t王五\t研发部"), QStringLiteral("A004\t赵六\t财务部"),
                              QStringLiteral("A005\t钱七\t行政部")};
    const QString text = QChar(0xFEFF) + rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray utf16;
    for (const QChar ch : text) {
        utf16.append(static_cast<char>(ch.unicode() & 0xFF));
        utf16.append(static_cast<char>(ch.unicode() >> 8));
    }
    dir.write("抽奖号码库.txt", std::string_view(utf16.constData(), static_cast<std::size_t>(utf16.size())));
    window.reset();
    pool = draw::ParticipantPool();
    ASSERT_TRUE(start());
    std::vector<std::string> entries;
    for (const QString& row : rows) entries.push_back(text::gbk(row.toStdString()));
    ASSERT_EQ(pool.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(pool.at(i + 1), entries[i]);

    c<QComboBox>("组合框1")->setCurrentIndex(0);
    console::select_level(*window);
    stop_at_frame(2);
    c<widgets::ImageButton>("超级按钮_开始")->click();

    const QStringList winners = winner_lines();
    ASSERT_EQ(winners.size(), 5);
    std::string expected;
    for (const QString& name : winners) {
        EXPECT_TRUE(rows.contains(name)) << name.toStdString();
        expected += text::gbk(name.toStdString()) + "  ------  " + text::gbk("一等奖") + "\r\n";
    }
    EXPECT_EQ(dir.read("抽奖结果.txt"), expected);
}

TEST_F(DrawWindowTest, QuotaEndsTheSecondBatchAndThenTheLevelCloses) {
    stop_at_frame(1);
    c<widgets::ImageButton>("超级按钮_开始")->click();
    stop_at_frame(1);
    c<widgets::ImageButton>("超级按钮_开始")->click();
    EXPECT_EQ(winner_lines().size(), 2);  // 5 + 2 = quota 7
    EXPECT_EQ(text("透明标签_抽取进度"), "一等奖 已抽取7名");
    c<widgets::ImageButton>("超级按钮_开始")->click();
    EXPECT_EQ(tp.dialogs.messages(), QStringList{"本奖项抽取完毕"});
    EXPECT_EQ(tp.dialogs.captions(ScriptedDialogs::Kind::Message), QStringList{"信息提示"});
    console::select_level(*window);
    EXPECT_EQ(tp.dialogs.messages().back(), QStringLiteral("没有本奖项或本奖项已经抽取完毕！"));
}

TEST_F(DrawWindowTest, ForfeitThroughTheMenuAddsTheNoteAndFreesAPlace) {
    stop_at_frame(1);
    c<widgets::ImageButton>("超级按钮_开始")->click();
    const QStringList batch = winner_lines();
    ASSERT_EQ(batch.size(), 5);
    tp.dialogs.answer_ok_cancel(true);
    window->run_menu_command(app::MenuCommand::Forfeit);
    ASSERT_EQ(tp.dialogs.calls().size(), 1u);
    EXPECT_EQ(tp.dialogs.calls()[0].caption, QStringLiteral("确定放弃当前中奖人？"));
    const std::string file = dir.read("抽奖结果.txt");
    const std::string note = std::string(24, ' ') + text::gbk("(上一个中奖人放弃)") + "\r\n";
    ASSERT_GE(file.size(), note.size());
    EXPECT_EQ(file.substr(file.size() - note.size()), note);
    // The forfeited winner's line goes; the other four of the batch stay, congratulated.
    EXPECT_EQ(winner_lines(), batch.mid(0, 4));
    EXPECT_EQ(text("透明标签_恭喜"), "恭喜：一等奖");
    EXPECT_EQ(text("透明标签_抽取进度"), "一等奖 已抽取4名");
    EXPECT_EQ(window->draw_state().next_winner_number, 5);
}

TEST_F(DrawWindowTest, ASecondForfeitIsNotedAfterItsOwnWinnerInTheFileAndInTheHiddenBox) {
    stop_at_frame(1);
    c<widgets::ImageButton>("超级按钮_开始")->click();
    const QStringList batch = winner_lines();
    ASSERT_EQ(batch.size(), 5);
    for (int i = 0; i < 2; ++i) {
        tp.dialogs.answer_ok_cancel(true);
        window->run_menu_command(app::MenuCommand::Forfeit);
        QCoreApplication::processEvents();
    }
    // The fourth winner's note stands after the fourth winner, before the fifth.
    QStringList expected;
    for (const QString& winner : batch) expected << winner + QStringLiteral("  ------  一等奖");
    const QString note = QString(24, ' ') + QStringLiteral("(上一个中奖人放弃)");
    expected.insert(4, note);
    expected.append(note);
    EXPECT_EQ(QString::fromStdString(text::to_utf8(dir.read("抽奖结果.txt"))),
              expected.join("\r\n") + "\r\n");
    QStringList mirrored = c<QPlainTextEdit>("结果")->toPlainText().split('\n', Qt::SkipEmptyParts);
    for (QString& line : mirrored)
        if (line.endsWith('\r')) line.chop(1);
    EXPECT_EQ(mirrored, expected);
}

TEST_F(DrawWindowTest, CelebrationOpensOverTheWindowAndClosesAfterItsWait) {
    c<QCheckBox>("选择框_禁用特效")->setChecked(false);
    bool seen = false;
    tp.clock.on_process_events([this, &seen](int call) {
        if (call == 0) c<widgets::ImageButton>("超级按钮_停止")->click();
        if (call == 1) {
            seen = window->celebration_open();
            // The overlay lets the mouse through to Start.
            EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("EffectsWindow"))
                            ->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
    });
    c<widgets::ImageButton>("超级按钮_开始")->click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(window->celebration_open());
    EXPECT_GE(tp.clock.tick_ms(), 4000u);
}

TEST_F(DrawWindowTest, StartDuringTheCelebrationEndsItsMovieAndSoundAtOnce) {
    c<QCheckBox>("选择框_禁用特效")->setChecked(false);
    set_text("编辑框_一次抽2", "1");
    set_text("编辑框_奖项人数2", "30");
    console::select_level(*window);
    // The last of the movie's own sound calls ("clip:N" or "stop clip") so far.
    auto last_clip_call = [this] {
        const auto& events = tp.audio.events();
        for (auto e = events.rbegin(); e != events.rend(); ++e)
            if (e->rfind("clip:", 0) == 0 || *e == "stop clip") return *e;
        return std::string();
    };
    // A chain of draws, each started while the one before celebrates: Stop at the draw's first
    // frame, Start again at the first wait of its celebration.
    constexpr int kDraws = 4;
    int starts = 1, celebrations = 0, sound_movies = 0;
    bool rolling = true;
    tp.clock.on_process_events([&](int) {
        if (rolling) {
            if (starts > 1) {
                // Inside the new draw, nested in the wait of the celebration it ended.
                EXPECT_TRUE(window->findChildren<presentation::EffectsWindow*>().isEmpty())
                    << "a celebration outlives the start of draw " << starts;
                EXPECT_NE(last_clip_call().rfind("clip:", 0), 0u) << "its sound plays on";
            }
            rolling = false;
            c<widgets::ImageButton>("超级按钮_停止")->click();
            return;
        }
        auto* effects = window->findChild<presentation::EffectsWindow*>();
        if (!effects || starts == celebrations) return;  // the waits of the draws the chain left
        celebrations = starts;
        if (effects->movie_number() >= 4 && effects->movie_number() <= 6) {
            ++sound_movies;
            EXPECT_EQ(last_clip_call().rfind("clip:", 0), 0u);
        }
        if (starts == kDraws) return;
        ++starts;
        rolling = true;
        c<widgets::ImageButton>("超级按钮_开始")->click();
    });
    c<widgets::ImageButton>("超级按钮_开始")->click();
    EXPECT_EQ(celebrations, kDraws);
    EXPECT_GE(sound_movies, 1) << "no movie with sound among the draws: choose another seed";
    EXPECT_TRUE(window->findChildren<presentation::EffectsWindow*>().isEmpty());
    EXPECT_EQ(last_clip_call(), "stop clip");
}

TEST_F(DrawWindowTest, CommandsUsedWhileRollingActOnTheRunningDraw) {
    // First batch: winners 1 to 5 of 一等奖.
    stop_at_frame(1);
    c<widgets::ImageButton>("超级按钮_开始")->click();
    // Second draw: while it rolls, the operator forfeits the last winner and reopens the
    // settings panel; the batch fixed after Stop continues from the lowered winner number.
    tp.dialogs.answer_ok_cancel(true);
    const int base = tp.clock.process_events_calls();
    tp.clock.on_process_events([this, base](int call) {
        if (call == base) {
            window->run_menu_command(app::MenuCommand::Forfeit);
            window->settings_panel().show_panel();
        }
        if (call == base + 1) c<widgets::ImageButton>("超级按钮_停止")->click();
    });
    c<widgets::ImageButton>("超级按钮_开始")->click();
    EXPECT_EQ(winner_lines().size(), 3);  // places 5, 6 and 7 of a quota of 7
    EXPECT_EQ(text("透明标签_抽取进度"), "一等奖 已抽取7名");
    EXPECT_TRUE(w("外形框1")->isVisible());
    const std::string file = dir.read("抽奖结果.txt");
    const std::string note = std::string(24, ' ') + text::gbk("(上一个中奖人放弃)") + "\r\n";
    EXPECT_NE(file.find(note), std::string::npos);
    EXPECT_EQ(window->results_log().text(), file);
}

TEST_F(DrawWindowTest, HugeBatchWithRepeatsOnATinyPoolEnds) {
    set_text("编辑框_一次抽2", "1000000");
    constexpr int quota = 20000;
    set_text("编辑框_奖项人数2", std::to_string(quota));
    c<QCheckBox>("选择框_是否允许重复抽奖")->setChecked(true);
    console::select_level(*window);
    stop_at_frame(1);
    c<widgets::ImageButton>("超级按钮_开始")->click();
    EXPECT_EQ(window->draw_state().next_winner_number, quota + 1);
    EXPECT_EQ(pool.size(), 40u);
    QApplication::processEvents();
    EXPECT_EQ(winner_lines().size(), quota);
    EXPECT_EQ(c<QPlainTextEdit>("结果")->toPlainText().count('\n'), quota);
}

// Past a few kilobytes the winners' lines are held back while a batch is fixed, and the results
// reach the hidden box later. A box the draw opens halfway (here: the list ran out) is read over
// the screen: by then the screen shows every winner so far, and the box 结果 holds them all.
TEST_F(DrawWindowTest, ABoxOpenedWhileFixingFindsEveryWinnerSoFarOnTheScreen) {
    constexpr int entries = 40;
    std::string pool_file;
    for (int i = 1; i <= entries; ++i)
        pool_file += 'P' + std::to_string(100 + i) + std::string(200, 'x') + "\r\n";
    dir.write("抽奖号码库.txt", pool_file);
    window.reset();
    pool = draw::ParticipantPool();
    ASSERT_TRUE(start());
    c<QComboBox>("组合框1")->setCurrentIndex(0);
    set_text("编辑框_一次抽2", "1000");
    set_text("编辑框_奖项人数2", "1000");
    console::select_level(*window);
    tp.dialogs.clear_calls();

    int shown_lines = -1;
    int mirrored_lines = -1;
    tp.dialogs.set_message_hook([&] {
        shown_lines = static_cast<int>(winner_lines().size());
        mirrored_lines = static_cast<int>(c<QPlainTextEdit>("结果")->toPlainText().count('\n'));
    });
    stop_at_frame(1);
    c<widgets::ImageButton>("超级按钮_开始")->click();
    ASSERT_EQ(tp.dialogs.messages(), QStringList{QStringLiteral("参与抽奖名单已经抽取完毕！")});
    EXPECT_EQ(shown_lines, entries);
    EXPECT_EQ(mirrored_lines, entries);
}

}  // namespace
}  // namespace tirabel::testing

namespace tirabel::testing {
namespace {

// A presenter's remote held down: each repeat comes as a release and a press at one moment, the
// press flagged as a repeat when Qt saw it coming, unflagged when the program was too busy to.
TEST(ImageButtonKeys, ARemotesButtonPressesOnceForEachPressHoweverLongItIsHeld) {
    widgets::ImageButton button;
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    auto send = [&](QEvent::Type type, int key, quint64 at, bool repeat = false) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), repeat);
        event.setTimestamp(at);
        QCoreApplication::sendEvent(&button, &event);
    };
    for (const int key : {Qt::Key_PageDown, Qt::Key_PageUp}) {
        SCOPED_TRACE(key);
        clicks = 0;
        send(QEvent::KeyPress, key, 1000);
        EXPECT_EQ(clicks, 1) << "the press did not act";
        send(QEvent::KeyRelease, key, 1660, true);
        send(QEvent::KeyPress, key, 1660, true);  // a repeat Qt recognised
        send(QEvent::KeyRelease, key, 1700);
        send(QEvent::KeyPress, key, 1700);  // one it did not
        send(QEvent::KeyRelease, key, 1900);
        EXPECT_EQ(clicks, 1) << "the held key pressed again";
        send(QEvent::KeyPress, key, 2500);  // pressed anew
        send(QEvent::KeyRelease, key, 2600);
        EXPECT_EQ(clicks, 2);
    }
}

}  // namespace
}  // namespace tirabel::testing
