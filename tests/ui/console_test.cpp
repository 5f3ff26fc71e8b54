// The settings panel, the password window, prize pictures and level selection.
#include <QAbstractItemView>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "console/level_selection.h"
#include "console/password_window.h"
#include "console/prize_pictures.h"
#include "console/settings_panel.h"
#include "store/config_keys.h"
#include "store/text_scrambler.h"
#include "support/qt_path.h"
#include "support/test_pictures.h"
#include "widgets/picture_box.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

class ConsoleTest : public WindowFixture {
protected:
    // The config sets an empty quota for the third level, a key "a" that the panel does not own,
    // and an empty password. The dialog calls made during start() are cleared so each test sees
    // only its own.
    void SetUp() override {
        WindowFixture::SetUp();
        write_gbk("抽奖号码库.txt", "A1\r\nB2\r\nC3\r\n");
        write_gbk("peizhi.a",
                  "[zbt]\r\n特等奖=特等奖\r\n特等奖人数=1\r\n一等奖=一等奖\r\n一等奖人数=3\r\n"
                  "二等奖=二等奖\r\n二等奖人数=\r\na=xyz\r\npassword=\r\n");
        ASSERT_TRUE(start());
        tp.dialogs.clear_calls();
    }
    void choose(const char* level_utf8) {
        auto* s = c<QComboBox>("组合框1");
        // findText returns -1 for text the selector does not hold. That clears the selection, and
        // selection then runs on no item.
        s->setCurrentIndex(s->findText(QString::fromUtf8(level_utf8)));
        console::select_level(*window);
    }
    console::SettingsPanel& panel() { return window->settings_panel(); }
};

TEST_F(ConsoleTest, TheOpenLevelListTakesTheSelectorsColours) {
    auto* selector = c<QComboBox>("组合框1");
    ASSERT_GE(selector->count(), 2);
    window->show();
    selector->showPopup();
    QAbstractItemView* list = selector->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QImage shot = list->grab().toImage();
    selector->hidePopup();
    // The row that is not highlighted: light magenta with navy text.
    const QRect row = list->visualRect(list->model()->index(selector->currentIndex() == 0 ? 1 : 0, 0));
    int magenta = 0, navy = 0, other = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The background must match exactly. Text counts as navy when blue clearly exceeds red
            // and green and red stays low, which also admits anti-aliased edges.
            if (c == QColor(255, 168, 255))
                ++magenta;
            else if (c.blue() > 2 * c.red() + 20 && c.blue() > 2 * c.green() + 20 && c.red() < 120)
                ++navy;
            else
                ++other;
        }
    EXPECT_GT(magenta, row.width() * row.height() / 2) << "background of the list is not light magenta";
    EXPECT_GT(navy, 10) << "no navy text";
}

TEST_F(ConsoleTest, SavingWritesExactlyThePanelKeysAndRefillsTheSelector) {
    const std::string before = dir.read("peizhi.a");
    // The spaces are kept in the file.
    set_text("编辑框_奖项人数4", " 7 ");
    set_text("编辑框_奖项4", "三等奖");
    set_text("编辑框_奖项2", "");
    c<QCheckBox>("选择框_是否允许重复抽奖")->setChecked(true);
    // A level is chosen before saving to show that saving clears the choice.
    choose("特等奖");
    panel().show_panel();
    panel().save_settings();

    EXPECT_EQ(config_value("zbt", "三等奖人数"), "7");  // stored as typed, read back trimmed
    EXPECT_NE(dir.read("peizhi.a").find(text::gbk("三等奖人数= 7 ")), std::string::npos);
    EXPECT_EQ(config_value("zbt", "一等奖"), "");
    EXPECT_EQ(config_value("zbt", "是否允许重复"), "真");
    EXPECT_EQ(config_value("zbt", "滚动速度"), "30");
    EXPECT_EQ(config_value("zbt", "奖品图片宽"), "270");
    EXPECT_EQ(config_value("zbt", "七等奖一次抽取人数"), "1");
    // Never the designated winners, the password or the options that store themselves.
    EXPECT_EQ(config_value("zbt", "a"), "xyz");
    EXPECT_EQ(dir.read("peizhi.a").find(text::gbk("禁用特效")), std::string::npos);
    EXPECT_EQ(dir.read("peizhi.a").find(text::gbk("不显示按钮")), std::string::npos);
    EXPECT_NE(dir.read("peizhi.a").find("password=\r\n"), std::string::npos);

    auto* s = c<QComboBox>("组合框1");
    // Level 2's name was emptied, so the selector holds only levels 1, 3 and 4. Index 1 is level
    // 3.
    ASSERT_EQ(s->count(), 3);
    EXPECT_EQ(s->itemText(1), QStringLiteral("二等奖"));
    // After saving, no level is chosen, the prize picture is taken off and the panel frame is
    // hidden.
    EXPECT_EQ(s->currentIndex(), -1);
    EXPECT_FALSE(c<widgets::PictureBox>("图片框_奖品")->has_picture());
    EXPECT_FALSE(w("外形框1")->isVisible());
    EXPECT_EQ(tp.dialogs.messages(), QStringList{"设置完毕！抽奖过程中，请不要再修改奖项设置！"});
}

TEST_F(ConsoleTest, SavingWritesKeysInTheirOrderIntoAnEmptyFile) {
    std::filesystem::remove(dir.file("peizhi.a"));
    panel().save_settings();
    const std::string file = text::to_utf8(dir.read("peizhi.a"));
    const char* order[] = {"特等奖人数=",          "七等奖人数=",     "滚动速度=30",
                           "特等奖=特等奖",        "七等奖=",         "特等奖一次抽取人数=1",
                           "七等奖一次抽取人数=1", "是否允许重复=假", "奖品图片宽=270",
                           "奖品图片高=220"};
    // Each key is searched for from the previous match. The check therefore fixes the order of the
    // keys, not that they are adjacent.
    std::size_t at = 0;
    for (const char* key : order) {
        SCOPED_TRACE(key);
        const std::size_t found = file.find(key, at);
        ASSERT_NE(found, std::string::npos);
        at = found;
    }
    // The file must begin with the section header.
    EXPECT_EQ(file.rfind("[zbt]\r\n", 0), 0u);
}

// The whole file after a start and a save, byte for byte: a file the panel wrote comes back
// unchanged, and keys the panel does not own keep their lines and their line ends.
TEST_F(ConsoleTest, SavingGivesTheseBytesExactly) {
    const std::string panel_keys =
        "特等奖人数=1\r\n一等奖人数=3\r\n二等奖人数=\r\n三等奖人数=\r\n四等奖人数=\r\n五等奖人数=\r\n"
        "六等奖人数=\r\n七等奖人数=\r\n滚动速度=30\r\n特等奖=特等奖\r\n一等奖=一等奖\r\n二等奖=二等奖\r\n"
        "三等奖=\r\n四等奖=\r\n五等奖=\r\n六等奖=\r\n七等奖=\r\n特等奖一次抽取人数=1\r\n一等奖一次抽取人数="
        "1\r\n"
        "二等奖一次抽取人数=1\r\n三等奖一次抽取人数=1\r\n四等奖一次抽取人数=1\r\n五等奖一次抽取人数=1\r\n"
        "六等奖一次抽取人数=1\r\n七等奖一次抽取人数=1\r\n是否允许重复=假\r\n奖品图片宽=270\r\n奖品图片高="
        "220\r\n";
    const std::string others =
        "password=\r\na=xyz\r\n禁用特效=假\r\n不显示按钮=假\r\n背景音乐=假\r\n"
        "[yanse]\r\n主标题字体=黑体\r\n主标题字体大小=30\r\n主标题字体颜色=255\r\n"
        "[zweizhi]\r\n标签1左边=10\r\n标签1顶边=20\r\n";
    // This file lacks four panel keys and its last line has no line end. The save first ends that
    // line with CRLF, then appends the four keys.
    const std::string reset_file =
        "[zbt]\r\n特等奖人数=1\r\n一等奖人数=3\r\n二等奖人数=\r\n三等奖人数=\r\n四等奖人数=\r\n五等奖人数="
        "\r\n"
        "六等奖人数=\r\n七等奖人数=\r\n特等奖=特等奖\r\n一等奖=一等奖\r\n二等奖=二等奖\r\n三等奖=\r\n四等奖="
        "\r\n"
        "五等奖=\r\n六等奖=\r\n七等奖=\r\n特等奖一次抽取人数=1\r\n一等奖一次抽取人数=1\r\n二等奖一次抽取人数="
        "1\r\n"
        "三等奖一次抽取人数=1\r\n四等奖一次抽取人数=1\r\n五等奖一次抽取人数=1\r\n六等奖一次抽取人数=1\r\n"
        "七等奖一次抽取人数=1\r\nzbt=标题\r\nfbt=副标题";
    const struct {
        const char* what;
        std::string before;  // the file at start, UTF-8
        bool clear_first;    // the file removed after the start, before the save
        std::function<void()> edit;
        std::string after;  // UTF-8
    } cases[] = {
        {"into no file", "[zbt]\r\n" + panel_keys, true, nullptr, "[zbt]\r\n" + panel_keys},
        {"a file the program wrote, nothing edited", "[zbt]\r\n" + panel_keys + others, false,
         [this] {
             // Both options store themselves. In a file that already holds them, storing them must
             // not change a byte.
             panel().apply_hide_buttons();
             panel().apply_disable_effects();
         },
         "[zbt]\r\n" + panel_keys + others},
        {"the file an interface reset left", reset_file, false, nullptr,
         reset_file + "\r\n滚动速度=30\r\n是否允许重复=假\r\n奖品图片宽=270\r\n奖品图片高=220\r\n"},
        {"edited fields, LF line ends and capitals kept",
         "[ZBT]\n特等奖人数 = 1\n一等奖人数=3\n一等奖=一等奖\n特等奖=特等奖\n二等奖=二等奖\n[yanse]\n", false,
         [this] {
             set_text("编辑框_奖项人数4", " 7 ");
             set_text("编辑框_滚动速度", "45");
             c<QCheckBox>("选择框_是否允许重复抽奖")->setChecked(true);
         },
         "[ZBT]\n特等奖人数=1\n一等奖人数=3\n一等奖=一等奖\n特等奖=特等奖\n二等奖=二等奖\n二等奖人数=\r\n"
         "三等奖人数= 7 \r\n四等奖人数=\r\n五等奖人数=\r\n六等奖人数=\r\n七等奖人数=\r\n滚动速度=45\r\n"
         "三等奖=\r\n四等奖=\r\n五等奖=\r\n六等奖=\r\n七等奖=\r\n特等奖一次抽取人数=1\r\n一等奖一次抽取人数="
         "1\r\n"
         "二等奖一次抽取人数=1\r\n三等奖一次抽取人数=1\r\n四等奖一次抽取人数=1\r\n五等奖一次抽取人数=1\r\n"
         "六等奖一次抽取人数=1\r\n七等奖一次抽取人数=1\r\n是否允许重复=真\r\n奖品图片宽=270\r\n奖品图片高="
         "220\r\n"
         "[yanse]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is destroyed so that start() reads each case's file anew.
        window.reset();
        write_gbk("peizhi.a", c.before);
        ASSERT_TRUE(start());
        // Removing the file after start makes the save write loaded values into no file.
        if (c.clear_first) std::filesystem::remove(dir.file("peizhi.a"));
        if (c.edit) c.edit();
        panel().save_settings();
        EXPECT_EQ(text::to_utf8(dir.read("peizhi.a")), c.after);
    }
}

// The keys the table marks as the panel's are the ones Save and the panel's two options write.
TEST_F(ConsoleTest, ThePanelWritesExactlyTheKeysMarkedAsItsOwn) {
    std::filesystem::remove(dir.file("peizhi.a"));
    panel().save_settings();
    panel().apply_hide_buttons();
    panel().apply_disable_effects();
    for (const store::ConfigKey& key : store::all_config_keys())
        EXPECT_EQ(window->config().read(key.section, key.name, "<none>") != "<none>", key.panel_writes)
            << key.section << " " << key.name;
}

TEST_F(ConsoleTest, SavingAppliesThePictureBoxSize) {
    // A width that is not a number becomes 0 and the height is applied as typed.
    set_text("编辑框_奖品图片宽", "abc");
    set_text("编辑框_奖品图片高", "150");
    panel().save_settings();
    EXPECT_EQ(w("图片框_奖品")->size(), QSize(0, 150));
}

// The levels may change under the picture on show: saving takes it off until one is chosen.
TEST_F(ConsoleTest, SavingTakesThePictureOffUntilALevelIsChosen) {
    dir.write("奖品图片/2.jpg", jpeg_bytes().toStdString());
    choose("一等奖");
    auto* picture = c<widgets::PictureBox>("图片框_奖品");
    ASSERT_TRUE(picture->has_picture());
    panel().save_settings();
    EXPECT_FALSE(picture->has_picture());
    // The stored bytes go as well, not just the shown picture.
    EXPECT_TRUE(picture->picture_bytes().isEmpty());
}

TEST_F(ConsoleTest, OptionsStoreThemselvesWhenClicked) {
    panel().show_panel();
    window->show();
    auto* hide = c<QCheckBox>("选择框_不显示按钮");
    // Each click toggles the option, hides or restores both buttons at once, and stores the option
    // straight away.
    hide->click();
    EXPECT_EQ(w("超级按钮_开始")->height(), 0);
    EXPECT_EQ(w("超级按钮_停止")->height(), 0);
    EXPECT_EQ(config_value("zbt", "不显示按钮"), "真");
    hide->click();
    EXPECT_EQ(w("超级按钮_开始")->height(), 70);
    EXPECT_EQ(config_value("zbt", "不显示按钮"), "假");

    // Disabling the effects while an overlay is open also closes it.
    window->open_celebration();
    c<QCheckBox>("选择框_禁用特效")->click();
    EXPECT_EQ(config_value("zbt", "禁用特效"), "真");
    EXPECT_FALSE(window->celebration_open());
}

TEST_F(ConsoleTest, CloseMarkHidesThePanelAndKeepsTheTypedFields) {
    panel().show_panel();
    set_text("编辑框_奖项人数2", "9");
    // A press on this label closes the panel. The typed quota stays in the field but is not
    // written to the config.
    QTest::mousePress(w("标签8"), Qt::LeftButton);
    EXPECT_FALSE(w("外形框1")->isVisible());
    EXPECT_EQ(window->level_quota(2), "9");
    EXPECT_EQ(config_value("zbt", "一等奖人数"), "3");
}

TEST_F(ConsoleTest, PictureMarksFollowTheFiles) {
    console::refresh_picture_marks(*window);
    // There is no picture folder yet, so every browse button from 1 to 8 shows the empty mark.
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(window->findChild<QPushButton*>(widgets::names::browse_picture(k))->text(),
                  QStringLiteral("《无"));
    dir.make_folder("奖品图片");
    dir.write("source.jpg", jpeg_bytes().toStdString());
    tp.dialogs.answer_open_file(testing::qt_path(dir.file("source.jpg")));
    console::choose_prize_picture(*window, 3);
    // The last dialog call carries the open-file filter text.
    EXPECT_EQ(tp.dialogs.calls().back().text, QStringLiteral("图形文件(*.jpg)|*.jpg"));
    dir.make_folder("奖品图片/5.jpg");  // a folder named like a picture counts for the mark
    console::refresh_picture_marks(*window);
    EXPECT_EQ(c<QPushButton>("按钮_奖项3浏览")->text(), QStringLiteral("《有"));
    EXPECT_EQ(c<QPushButton>("按钮_奖项5浏览")->text(), QStringLiteral("《有"));
    // The chosen file is copied under the level's number as 3.jpg.
    EXPECT_EQ(dir.read("奖品图片/3.jpg"), jpeg_bytes().toStdString());
    console::clear_prize_picture(*window, 3);
    console::refresh_picture_marks(*window);
    EXPECT_EQ(c<QPushButton>("按钮_奖项3浏览")->text(), QStringLiteral("《无"));
}

TEST_F(ConsoleTest, ChoosingAPictureWithoutTheFolderOrCancellingDoesNothing) {
    dir.write("source.jpg", "x");
    tp.dialogs.answer_open_file(testing::qt_path(dir.file("source.jpg")));
    console::choose_prize_picture(*window, 1);  // no picture folder yet
    tp.dialogs.answer_open_file(std::nullopt);
    console::choose_prize_picture(*window, 2);
    // Neither call may create a picture file.
    EXPECT_FALSE(dir.exists("奖品图片/1.jpg"));
    EXPECT_FALSE(dir.exists("奖品图片/2.jpg"));
}

TEST_F(ConsoleTest, PasswordFlows) {
    // The four password windows run in order against one config. Each step depends on the password
    // the one before it stored.
    console::PasswordWindow first(*window, window->settings_panel());
    EXPECT_EQ(first.windowTitle(), QStringLiteral("密码设置！"));
    EXPECT_EQ(first.size(), QSize(380, 180));
    EXPECT_EQ(first.password_field()->echoMode(), QLineEdit::Password);
    first.password_field()->setText(QStringLiteral("ab1"));
    EXPECT_EQ(first.password_field()->displayText(), QStringLiteral("***"));
    first.password_field()->clear();

    // No password yet: an empty entry opens the settings and creates the picture folder.
    first.enter_settings();
    EXPECT_EQ(first.result(), QDialog::Accepted);
    EXPECT_TRUE(w("外形框1")->isVisibleTo(window.get()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("奖品图片")));
    panel().close_panel();

    // Set a password with a trailing blank.
    console::PasswordWindow second(*window, window->settings_panel());
    tp.dialogs.answer_input(QStringLiteral("secret "));
    second.change_password();
    EXPECT_EQ(tp.dialogs.messages().back(), QStringLiteral("设置成功！请牢记您的密码！"));
    EXPECT_EQ(second.result(), QDialog::Accepted);
    const std::string stored = window->config().read("zbt", "password");
    // Unscrambling returns the password with its trailing blank.
    EXPECT_EQ(store::TextScrambler::unscramble(stored), "secret ");

    console::PasswordWindow third(*window, window->settings_panel());
    third.password_field()->setText(QStringLiteral("secret"));
    // "secret" without the blank is refused, so the comparison keeps the blank.
    third.enter_settings();
    EXPECT_EQ(tp.dialogs.messages().back(), QStringLiteral("密码不正确！请重新输入。"));
    EXPECT_NE(third.result(), QDialog::Accepted);
    EXPECT_EQ(third.password_field()->text(), QStringLiteral("secret"));
    // Changing the password needs the original in the field first; after a failed entry the field
    // does not count.
    third.change_password();
    EXPECT_EQ(tp.dialogs.messages().back(), QStringLiteral("请在密码框输入原始密码后再修改！"));

    // Cancel keeps the password but stores it in a new scrambled form.
    third.password_field()->setText(QStringLiteral("secret "));
    tp.dialogs.answer_input(std::nullopt);
    third.change_password();
    EXPECT_EQ(tp.dialogs.messages().back(), QStringLiteral("设置成功！请牢记您的密码！"));
    EXPECT_EQ(store::TextScrambler::unscramble(window->config().read("zbt", "password")), "secret ");

    // Back to no password: the window stays open.
    console::PasswordWindow fourth(*window, window->settings_panel());
    fourth.password_field()->setText(QStringLiteral("secret "));
    // An empty answer differs from cancel: it removes the password, and the window does not
    // accept.
    tp.dialogs.answer_input(QString());
    fourth.change_password();
    EXPECT_EQ(tp.dialogs.messages().back(), QStringLiteral("您没有设置任何密码！"));
    EXPECT_NE(fourth.result(), QDialog::Accepted);
    EXPECT_EQ(window->config().read("zbt", "password"), "");
    // Every message dialog shown during these steps must carry the same caption.
    for (const QString& caption : tp.dialogs.captions(ScriptedDialogs::Kind::Message))
        EXPECT_EQ(caption, QStringLiteral("信息："));
}

TEST_F(ConsoleTest, SelectingALevel) {
    dir.make_folder("奖品图片");
    dir.write("奖品图片/2.jpg", jpeg_bytes().toStdString());
    auto& table = window->prize_table();
    auto& state = window->draw_state();

    // The window has the keyboard, and the selector holds the focus as after a mouse choice.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    w("组合框1")->setFocus();
    ASSERT_TRUE(w("组合框1")->hasFocus());

    // First choice: winner 1, progress untouched, picture and name shown, Start has the focus.
    set_text("透明标签_抽取进度", "旧进度");
    choose("一等奖");
    // The end number is the next winner number plus the quota: level 2's quota of 3 gives 1 + 3 =
    // 4, and level 1's quota of 1 gives 2.
    EXPECT_EQ(state.next_winner_number, 1);
    EXPECT_EQ(state.end_number, 4);
    EXPECT_EQ(text("透明标签_抽取进度"), "旧进度");
    EXPECT_EQ(text("透明标签_奖品名称"), "一等奖");
    EXPECT_TRUE(w("图片框_奖品")->isVisible());
    EXPECT_TRUE(w("透明标签_奖品名称")->isVisible());
    EXPECT_TRUE(w("超级按钮_开始")->hasFocus());

    // Resume after three winners.
    table.set_drawn_count(2, 3);
    choose("一等奖");
    EXPECT_EQ(state.next_winner_number, 4);
    EXPECT_EQ(text("透明标签_抽取进度"), "一等奖 已抽取3名");

    // A level without a picture hides picture and name.
    choose("特等奖");
    EXPECT_FALSE(w("图片框_奖品")->isVisible());
    EXPECT_EQ(state.end_number, 2);

    // A closed level and a level with an empty quota are refused, nothing else changes.
    table.set_closed_at(1, 1);
    state.next_winner_number = 7;
    choose("特等奖");
    choose("二等奖");
    EXPECT_EQ(tp.dialogs.messages(),
              QStringList({"没有本奖项或本奖项已经抽取完毕！", "没有本奖项或本奖项已经抽取完毕！"}));
    EXPECT_EQ(state.next_winner_number, 7);

    // Renamed but not saved: the old item names no level.
    set_text("编辑框_奖项2", "新名字");
    // The next number is reset to 1, but the end number keeps the value set here and the name
    // label shows the old item text.
    state.end_number = 99;
    choose("一等奖");
    EXPECT_EQ(state.next_winner_number, 1);
    EXPECT_EQ(state.end_number, 99);
    EXPECT_EQ(text("透明标签_奖品名称"), "一等奖");
}

TEST_F(ConsoleTest, SameNameTwiceUsesTheLowerLevelAndEitherClosedBlocksIt) {
    // Level 3 gets level 2's name with a quota of 8. find_level returns the lower level, 2, so the
    // end number comes from its quota of 3.
    set_text("编辑框_奖项3", "一等奖");
    set_text("编辑框_奖项人数3", "8");
    EXPECT_EQ(window->prize_table().find_level(text::gbk("一等奖")), 2);
    choose("一等奖");
    EXPECT_EQ(window->draw_state().end_number, 4);
    // Closing level 3 also refuses the name, even though level 2 is still open.
    window->prize_table().set_closed_at(3, 8);
    choose("一等奖");
    EXPECT_EQ(tp.dialogs.messages(), QStringList{"没有本奖项或本奖项已经抽取完毕！"});
}

TEST_F(ConsoleTest, ChoosingTheSameItemAgainRunsSelectionAgain) {
    auto* s = c<QComboBox>("组合框1");
    window->prize_table().set_closed_at(1, 1);
    // Index 0 belongs to the closed level 1. Each activated signal runs selection again even
    // though the index does not change, giving two refusals.
    s->setCurrentIndex(0);
    emit s->activated(0);
    emit s->activated(0);
    EXPECT_EQ(tp.dialogs.messages().size(), 2);
}

}  // namespace
}  // namespace tirabel::testing
