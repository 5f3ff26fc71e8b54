// Minimising, the exit question, and the interface reset with its restart.
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include "app/exit.h"
#include "app/interface_reset.h"
#include "console/level_selection.h"
#include "draw/results_log.h"
#include "store/config_file.h"
#include "widgets/image_button.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

using Kind = ScriptedDialogs::Kind;

// Compared word for word with the first question of each way to exit, so any change to the
// program's wording fails here.
const QString kExitQuestion = QStringLiteral(
    "程序退出后再运行，将是完全重新抽奖！再次抽奖时，上次抽奖结果将被覆盖，请注意另存！确定退出程序吗？");
const QString kExitCaption = QStringLiteral("确定退出吗？");

// Five entries, a 一等奖 quota of 5 drawn two at a time, and the keys password, a, 禁用特效 and a [yanse]
// colour that the reset test later expects to be gone from the rebuilt file.
class ExitResetTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        write_gbk("抽奖号码库.txt", "A1\r\nB2\r\nC3\r\nD4\r\nE5\r\n");
        write_gbk("peizhi.a",
                  "[zbt]\r\n一等奖=一等奖\r\n一等奖人数=5\r\n特等奖一次抽取人数=1\r\n一等奖一次抽取人数=2\r\n"
                  "禁用特效=真\r\npassword=AB\r\na=CD\r\n[yanse]\r\n主标题字体颜色=255\r\n");
        // The dialogs are cleared after start-up so each test counts only the questions its own
        // steps raise.
        ASSERT_TRUE(start());
        tp.dialogs.clear_calls();
    }
    // With batches of 2, one Start followed by Stop fixes winners 1 and 2, which is why several
    // tests expect next_winner_number 3.
    void choose_first_level() {
        c<QComboBox>("组合框1")->setCurrentIndex(0);
        console::select_level(*window);
    }
};

TEST_F(ExitResetTest, ExitAsksAndOnlyOkEndsTheProgram) {
    // Both entries are captureless lambdas, so they convert to the plain function pointer held in
    // ask.
    const struct {
        const char* what;
        void (*ask)(app::MainWindow& window);
    } ways[] = {
        {"menu item", [](app::MainWindow& w) { w.run_menu_command(app::MenuCommand::Exit); }},
        {"close request", [](app::MainWindow& w) { w.close(); }},
    };
    // Each way gets a fresh start(), so the window from the previous round is replaced before it
    // is asked again.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(start());
        tp.dialogs.clear_calls();
        // This is a baseline rather than zero because the shell's counter may still hold the end
        // from the previous round.
        const int ended_before = tp.shell.end_program_calls();

        // Cancel first: the window must stay visible and not be quitting, and the program must not
        // end.
        tp.dialogs.answer_ok_cancel(false);
        way.ask(*window);
        ASSERT_EQ(tp.dialogs.calls().size(), 1u);
        EXPECT_EQ(tp.dialogs.calls()[0].kind, Kind::OkCancel);
        EXPECT_EQ(tp.dialogs.calls()[0].text, kExitQuestion);
        EXPECT_EQ(tp.dialogs.calls()[0].caption, kExitCaption);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->quitting());
        EXPECT_EQ(tp.shell.end_program_calls(), ended_before);

        // Then OK: this is the second OkCancel in this round, and it ends the program exactly
        // once.
        tp.dialogs.answer_ok_cancel(true);
        way.ask(*window);
        EXPECT_EQ(tp.dialogs.count(Kind::OkCancel), 2);
        EXPECT_TRUE(window->quitting());
        EXPECT_EQ(tp.shell.end_program_calls(), ended_before + 1);

        // Once the program is ending, nothing asks again.
        window->close();
        EXPECT_EQ(tp.dialogs.count(Kind::OkCancel), 2);
    }
}

// The modal hook runs while the exit question is open; the nested close must neither stack a
// second question nor end the program once Cancel is given.
TEST_F(ExitResetTest, CloseRequestWhileTheQuestionIsUpIsIgnored) {
    // 退出 chosen, and the close keys pressed while its question is up.
    tp.dialogs.set_modal_hook([this](const ScriptedDialogs::Call&) { window->close(); });
    tp.dialogs.answer_ok_cancel(false);
    window->run_menu_command(app::MenuCommand::Exit);
    EXPECT_EQ(tp.dialogs.count(Kind::OkCancel), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(tp.shell.end_program_calls(), 0);
}

// The exit comes at frame 3, so only calls 0 to 3 happen; a fifth call would mean the rolling
// continued.
TEST_F(ExitResetTest, ExitFromInsideARollingDrawFixesNoWinners) {
    choose_first_level();
    tp.clock.on_process_events([this](int call) {
        if (call == 3) window->run_menu_command(app::MenuCommand::Exit);  // answered OK
    });
    c<widgets::ImageButton>("超级按钮_开始")->click();
    EXPECT_EQ(tp.shell.end_program_calls(), 1);
    EXPECT_EQ(tp.clock.process_events_calls(), 4) << "the rolling went on after the exit";
    // Winner number 1 and no results file show that quitting mid-roll fixed no batch at all.
    EXPECT_EQ(window->draw_state().next_winner_number, 1);
    EXPECT_TRUE(window->results_log().text().empty());
    EXPECT_FALSE(dir.exists("抽奖结果.txt"));
    EXPECT_EQ(tp.dialogs.count(Kind::OkCancel), 1);
}

// The close at frame 1 is cancelled, and Stop at frame 3 then fixes the batch of 2 as usual,
// giving next number 3.
TEST_F(ExitResetTest, CancelledExitLetsTheDrawGoOn) {
    choose_first_level();
    tp.dialogs.answer_ok_cancel(false);
    tp.clock.on_process_events([this](int call) {
        if (call == 1) window->close();
        if (call == 3) c<widgets::ImageButton>("超级按钮_停止")->click();
    });
    c<widgets::ImageButton>("超级按钮_开始")->click();
    EXPECT_EQ(tp.shell.end_program_calls(), 0);
    EXPECT_EQ(window->draw_state().next_winner_number, 3);
}

// Winners the results file has not taken when the program is to end: the operator is told and
// may try again, stay, or end without them; the program never ends with them unmentioned.
TEST_F(ExitResetTest, WinnersNotInTheFileAreSettledWithTheOperatorBeforeTheEnd) {
    // This is the second question, asked only after the first one is cancelled.
    const QString unwritten_end = QStringLiteral(
        "不写入就退出，没有写入文件的中奖名单将会丢失！请确认已经记下屏幕上的中奖名单。\n确定不写入就退出吗"
        "？");
    enum class Way { exit, restart };
    // Example: end_without_them answers Cancel to "try again" and then OK to this warning, so the
    // program ends with the file still incomplete.
    const struct Case {
        const char* what;
        Way way;
        std::vector<bool> answers;  // to the questions in turn
        QStringList captions;       // of the questions asked
        bool ends;
        bool written;  // the file holds every winner at the end
    } cases[] = {
        {"try_again_then_exit", Way::exit, {true, true}, {app::kUnwrittenCaption, kExitCaption}, true, true},
        {"end_without_them",
         Way::exit,
         {false, true},
         {app::kUnwrittenCaption, app::kUnwrittenCaption},
         true,
         false},
        {"stay", Way::exit, {false, false}, {app::kUnwrittenCaption, app::kUnwrittenCaption}, false, false},
        {"restart_stays",
         Way::restart,
         {false, false},
         {app::kUnwrittenCaption, app::kUnwrittenCaption},
         false,
         false},
        {"restart_after_try_again", Way::restart, {true}, {app::kUnwrittenCaption}, true, true},
    };
    // The loop resets the same folder, window and dialog script each time, so the cases must not
    // depend on one another.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // remove_all is used because the previous case may have left a folder, not a file, at this
        // path.
        std::filesystem::remove_all(dir.file("抽奖结果.txt"));
        ASSERT_TRUE(start());
        choose_first_level();
        // A folder where the results file should be: nothing can be written there.
        std::filesystem::create_directory(dir.file("抽奖结果.txt"));
        const int before = tp.clock.process_events_calls();
        // Stop comes at the second frame counted from now, because the counter keeps running
        // across the cases.
        tp.clock.on_process_events([this, before](int call) {
            if (call == before + 2) c<widgets::ImageButton>("超级按钮_停止")->click();
        });
        c<widgets::ImageButton>("超级按钮_开始")->click();
        // The hook is dropped so that frames processed during the exit do not click Stop again.
        tp.clock.on_process_events({});
        ASSERT_EQ(window->draw_state().next_winner_number, 3);
        ASSERT_FALSE(window->results_log().file_complete());
        tp.dialogs.clear_calls();

        // The answers are queued in the order the questions will come.
        for (bool answer : k.answers) tp.dialogs.answer_ok_cancel(answer);
        // The obstacle goes while the first question is up: OK tries again, Cancel does not.
        tp.dialogs.set_modal_hook([this](const ScriptedDialogs::Call& call) {
            if (call.caption == app::kUnwrittenCaption) std::filesystem::remove(dir.file("抽奖结果.txt"));
        });
        const int started = tp.shell.start_self_calls();
        if (k.way == Way::exit)
            window->run_menu_command(app::MenuCommand::Exit);
        else
            app::restart_program(*window);
        tp.dialogs.set_modal_hook({});

        EXPECT_EQ(tp.dialogs.captions(Kind::OkCancel), k.captions);
        const QStringList questions = tp.dialogs.texts(Kind::OkCancel);
        ASSERT_FALSE(questions.isEmpty());
        // The first question opens with the log's not-written message and gives the count, here 2
        // lines.
        EXPECT_TRUE(questions[0].startsWith(QString::fromUtf8(draw::kResultsNotWrittenMessage)))
            << questions[0].toStdString();
        EXPECT_TRUE(questions[0].contains(QStringLiteral("还有 2 行中奖记录没有写入抽奖结果文件")))
            << questions[0].toStdString();
        if (!k.answers.front()) {
            EXPECT_EQ(questions[1], unwritten_end);
        }
        EXPECT_EQ(window->quitting(), k.ends);
        // The program restarts itself only when it ends through the restart path; an exit never
        // starts itself again.
        EXPECT_EQ(tp.shell.start_self_calls() - started, k.ends && k.way == Way::restart ? 1 : 0);
        EXPECT_EQ(window->results_log().file_complete(), k.written);
        // After a successful retry the file on disk must match the log's text exactly.
        if (k.written) {
            EXPECT_EQ(dir.read("抽奖结果.txt"), window->results_log().text());
        }
        std::filesystem::remove_all(dir.file("抽奖结果.txt"));
    }
}

// The results file taken again by the window's timer, with no draw in between: a hall may
// have drawn its last prize while the office held the file.
TEST_F(ExitResetTest, WinnersTheFileCouldNotTakeAreWrittenOnceItIsFreeWithoutANewDraw) {
    // There is no exit and no further draw here; only the window's own retry can write the pending
    // lines.
    choose_first_level();
    std::filesystem::create_directory(dir.file("抽奖结果.txt"));
    tp.clock.on_process_events([this](int call) {
        if (call == 2) c<widgets::ImageButton>("超级按钮_停止")->click();
    });
    c<widgets::ImageButton>("超级按钮_开始")->click();
    tp.clock.on_process_events({});
    ASSERT_TRUE(window->results_log().behind());
    // Waiting 1.5 s with the folder still in place must leave the log behind, because retries
    // cannot succeed yet.
    QTest::qWait(1500);
    EXPECT_TRUE(window->results_log().behind()) << "still in the way";

    std::filesystem::remove(dir.file("抽奖结果.txt"));
    // Once the obstacle is gone, the log must catch up within 3 s without any action from the
    // operator.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->results_log().behind(); }, 3000));
    EXPECT_EQ(dir.read("抽奖结果.txt"), window->results_log().text());
}

TEST_F(ExitResetTest, MinimiseLeavesADrawRunningAndStopWorksAfterwards) {
    // The window is shown because minimising only has an effect on a visible window.
    window->show();
    choose_first_level();
    tp.clock.on_process_events([this](int call) {
        // The window is minimised at frame 1 and restored at frame 4, where Stop is clicked.
        if (call == 1) {
            window->run_menu_command(app::MenuCommand::Minimise);
            EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
        }
        if (call == 4) {
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            c<widgets::ImageButton>("超级按钮_停止")->click();
        }
    });
    c<widgets::ImageButton>("超级按钮_开始")->click();
    // Four frames before Stop, each with its tick, minimised or not.
    EXPECT_EQ(tp.audio.count("tick"), 4) << "the draw stopped rolling when minimised";
    EXPECT_EQ(window->draw_state().next_winner_number, 3);
    EXPECT_TRUE(tp.dialogs.calls().empty());
}

// A cancelled reset must leave the configuration, the background image and its backup untouched,
// and must not restart.
TEST_F(ExitResetTest, CancelledResetTouchesNothing) {
    dir.write("底图.jpg", "picture");
    dir.write("底图_bak.jpg", "old");
    const std::string config = dir.read("peizhi.a");
    tp.dialogs.answer_ok_cancel(false);
    window->run_menu_command(app::MenuCommand::ResetInterface);
    ASSERT_EQ(tp.dialogs.calls().size(), 1u);
    EXPECT_EQ(tp.dialogs.calls()[0].text, QStringLiteral("初始化以后界面布局及背景图将需要重新设置！"));
    EXPECT_EQ(tp.dialogs.calls()[0].caption, QStringLiteral("确定初始化？"));
    EXPECT_EQ(dir.read("peizhi.a"), config);
    EXPECT_EQ(dir.read("底图.jpg"), "picture");
    EXPECT_EQ(dir.read("底图_bak.jpg"), "old");
    EXPECT_EQ(tp.shell.start_self_calls(), 0);
    EXPECT_EQ(tp.shell.end_program_calls(), 0);
}

// The prize fields are edited but never saved, so finding them in peizhi.a proves the reset
// rebuilds from the screen.
TEST_F(ExitResetTest, ResetRebuildsFromTheScreenTellsAndRestarts) {
    // A title from cjini.txt, and prize fields edited but never saved.
    write_gbk("cjini.txt", "覆盖的标题");
    ASSERT_TRUE(start());
    tp.dialogs.clear_calls();
    set_text("编辑框_奖项3", "二等奖");
    set_text("编辑框_奖项人数3", "8");
    set_text("编辑框_滚动速度", "45");
    c<QCheckBox>("选择框_不显示按钮")->setChecked(true);
    dir.write("底图.jpg", "picture");

    int messages_at_restart = -1;
    // This records how many messages had been shown when the restart began, to check that the
    // message came first.
    tp.shell.on_start_self([&] { messages_at_restart = tp.dialogs.count(Kind::Message); });
    window->run_menu_command(app::MenuCommand::ResetInterface);

    const store::ConfigFile config(dir.file("peizhi.a"));
    EXPECT_EQ(config_value("zbt", "zbt"), "覆盖的标题");
    EXPECT_EQ(config_value("zbt", "fbt"), "某某公司现场抽奖仪式");
    EXPECT_EQ(config_value("zbt", "一等奖"), "一等奖");
    EXPECT_EQ(config_value("zbt", "一等奖一次抽取人数"), "2");
    EXPECT_EQ(config_value("zbt", "二等奖"), "二等奖");
    EXPECT_EQ(config_value("zbt", "二等奖人数"), "8");
    EXPECT_EQ(config_value("zbt", "滚动速度"), "45");
    EXPECT_TRUE(config.read_flag("zbt", "不显示按钮"));
    EXPECT_EQ(config.read("zbt", "password", "<none>"), "<none>");
    EXPECT_EQ(config.read("zbt", "a", "<none>"), "<none>");
    EXPECT_EQ(config.read("zbt", "禁用特效", "<none>"), "<none>");
    EXPECT_EQ(config.read("yanse", "主标题字体颜色", "<none>"), "<none>");
    // The background is moved aside, replacing the older 底图_bak.jpg content with the current
    // picture.
    EXPECT_FALSE(dir.exists("底图.jpg"));
    EXPECT_EQ(dir.read("底图_bak.jpg"), "picture");

    EXPECT_EQ(tp.dialogs.messages(), QStringList{QStringLiteral("初始化完毕，抽奖系统将重新启动！")});
    EXPECT_EQ(tp.dialogs.captions(Kind::Message), QStringList{QStringLiteral("信息：")});
    EXPECT_EQ(messages_at_restart, 1) << "the restart came before the message";
    EXPECT_EQ(tp.shell.start_self_calls(), 1);
    EXPECT_EQ(tp.shell.end_program_calls(), 1);
    // The only OkCancel is the reset's own confirmation; the restart itself does not add the exit
    // question.
    EXPECT_EQ(tp.dialogs.count(Kind::OkCancel), 1) << "the restart asked the exit question";
    EXPECT_TRUE(window->quitting());
}

// A configuration that cannot be rebuilt (here: made read-only) means no reset at all: the
// operator is told, nothing on disk changes, and the program goes on without a restart.
TEST_F(ExitResetTest, ResetThatCannotWriteTheConfigurationChangesNothingAndSaysSo) {
    dir.write("底图.jpg", "picture");
    dir.write("底图_bak.jpg", "old");
    const std::string config = dir.read("peizhi.a");
    // Read-only permission makes the rebuild fail; permissions are restored before the checks so a
    // failed expectation cannot leave the file locked.
    std::filesystem::permissions(dir.file("peizhi.a"), std::filesystem::perms::owner_read);
    window->run_menu_command(app::MenuCommand::ResetInterface);
    std::filesystem::permissions(dir.file("peizhi.a"), std::filesystem::perms::owner_all);

    EXPECT_EQ(tp.dialogs.messages(), QStringList{app::kResetFailed});
    EXPECT_EQ(tp.dialogs.captions(Kind::Message), QStringList{QStringLiteral("信息：")});
    EXPECT_EQ(dir.read("peizhi.a"), config);
    EXPECT_EQ(dir.read("底图.jpg"), "picture");
    EXPECT_EQ(dir.read("底图_bak.jpg"), "old");
    EXPECT_EQ(tp.shell.start_self_calls(), 0);
    EXPECT_EQ(tp.shell.end_program_calls(), 0);
    EXPECT_FALSE(window->quitting());
}

// A reset killed half way leaves its temporary file; the next start clears such leftovers.
TEST_F(ExitResetTest, NextStartRemovesWhatAKilledWriteLeftBehind) {
    // The forked child exits at once and is reaped, so its pid belongs to a process that has
    // already ended.
    const pid_t gone = [] {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }();
    const std::string leftover = ".peizhi.a.tmp-" + std::to_string(gone) + "-4711-0";
    // The same leftover name is placed in the root, wav/ and 奖品图片/, and start() must remove all
    // three.
    for (const char* folder : {"", "wav/", "奖品图片/"})
        dir.write(std::string(folder) + leftover, "[zbt]\r\n");
    ASSERT_TRUE(start());
    for (const char* folder : {"", "wav/", "奖品图片/"})
        EXPECT_FALSE(dir.exists(std::string(folder) + leftover)) << folder;
}

}  // namespace
}  // namespace tirabel::testing
