// What the operator changes in the show while the program runs: the titles, the fonts and
// colours, the background picture and the music.
#include <QAction>
#include <QMenu>

#include "platform/fonts.h"
#include "presentation/fonts_colours.h"
#include "support/qt_path.h"
#include "support/test_pictures.h"
#include "widgets/transparent_label.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

using Kind = ScriptedDialogs::Kind;

class PresentationTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        write_gbk("抽奖号码库.txt", "A1\r\nB2\r\nC3\r\n");
        write_gbk("peizhi.a", "[zbt]\r\nzbt=存的主标题\r\n");
        ASSERT_TRUE(start());
        tp.dialogs.clear_calls();
    }
    widgets::TransparentLabel* label(const char* name) const { return c<widgets::TransparentLabel>(name); }
    // Finds the popup-menu action by object name, so the text passed must match that name exactly.
    bool checked(const char* item) const {
        return window->popup_menu()->findChild<QAction*>(QString::fromUtf8(item))->isChecked();
    }
};

// ---------------------------------------------------------------------------------------------
// Titles

TEST_F(PresentationTest, TitleChangesStoreTheTextAndRewriteOnlyAnExistingOverrideFile) {
    // Each row runs on a fresh start. override_file is what cjini.txt holds before the start
    // (nullopt: absent). The rows show that cjini.txt is rewritten with the new main title, even
    // when it is shorter or empty, while a subtitle or a cancel leaves it as it was.
    const struct {
        const char* what;
        app::MenuCommand item;
        std::optional<QString> entered;  // nullopt: cancelled
        std::optional<std::string> override_file;
        const char* label;       // the label expected to show the text
        const char* key;         // its key in section zbt
        std::string file_after;  // cjini.txt afterwards ("<none>": still absent)
    } cases[] = {
        {"main, cancelled", app::MenuCommand::ChangeMainTitle, std::nullopt, "旧", "透明标签_主标题", "zbt",
         "旧"},
        {"main, no override file", app::MenuCommand::ChangeMainTitle, QStringLiteral("新标题"), std::nullopt,
         "透明标签_主标题", "zbt", "<none>"},
        {"main, longer override file", app::MenuCommand::ChangeMainTitle, QStringLiteral("新标题"),
         "一个比新标题长得多的旧标题", "透明标签_主标题", "zbt", "新标题"},
        {"main, empty title", app::MenuCommand::ChangeMainTitle, QString(), "旧", "透明标签_主标题", "zbt",
         ""},
        {"subtitle", app::MenuCommand::ChangeSubtitle, QStringLiteral("新副标题"), "旧", "透明标签_副标题",
         "fbt", "旧"},
        {"subtitle, cancelled", app::MenuCommand::ChangeSubtitle, std::nullopt, std::nullopt,
         "透明标签_副标题", "fbt", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the stored main title, since an earlier row may have overwritten key zbt.
        write_gbk("peizhi.a", "[zbt]\r\nzbt=存的主标题\r\n");
        // Clears cjini.txt so it exists only when this row writes one.
        std::filesystem::remove(dir.file("cjini.txt"));
        if (c.override_file) write_gbk("cjini.txt", *c.override_file);
        // Restarts so the window reads this row's files. The calls are cleared again because start
        // may open dialogs.
        ASSERT_TRUE(start());
        tp.dialogs.clear_calls();
        const std::string shown_before = text(c.label);
        const std::string config_before = dir.read("peizhi.a");

        // The answer is queued before the command, because the command opens the dialog itself.
        tp.dialogs.answer_input(c.entered);
        window->run_menu_command(c.item);

        // Exactly one input dialog per command, whether it is confirmed or cancelled.
        ASSERT_EQ(tp.dialogs.calls().size(), 1u);
        const auto& asked = tp.dialogs.calls()[0];
        const bool main = c.item == app::MenuCommand::ChangeMainTitle;
        EXPECT_EQ(asked.text, main ? QStringLiteral("请输入主标题") : QStringLiteral("请输入副标题"));
        EXPECT_EQ(asked.caption, asked.text);
        // The main title prefill is the value stored in peizhi.a. The config has no subtitle key,
        // so the subtitle prefill is the default text.
        EXPECT_EQ(asked.prefill,
                  main ? QStringLiteral("存的主标题") : QStringLiteral("某某公司现场抽奖仪式"));
        if (c.entered) {
            EXPECT_EQ(QString::fromStdString(text(c.label)), *c.entered);
            // The entered text is stored under section zbt as GBK bytes, with the row's key.
            EXPECT_EQ(window->config().read("zbt", c.key, "<none>"), widgets::to_gbk(*c.entered));
        } else {
            // On cancel, both the label and the config file bytes stay unchanged.
            EXPECT_EQ(text(c.label), shown_before);
            EXPECT_EQ(dir.read("peizhi.a"), config_before);
        }
        if (c.file_after == "<none>") {
            EXPECT_FALSE(dir.exists("cjini.txt"));
        } else {
            EXPECT_EQ(dir.read("cjini.txt"), text::gbk(c.file_after));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Fonts and colours

TEST_F(PresentationTest, ConfirmedFontGoesOnTheLabelIsStoredAndOpensTheNextDialog) {
    // Only these fields are set. Italic stays at its default.
    platform::FontChoice choice;
    choice.face = QStringLiteral("黑体");
    choice.point_size = 12;
    choice.bold = true;
    choice.underline = true;
    choice.colour = qRgb(1, 2, 3);
    tp.dialogs.answer_font(choice);
    window->run_menu_command(app::MenuCommand::FontMainTitle);

    widgets::TransparentLabel* title = label("透明标签_主标题");
    EXPECT_EQ(title->font().family(), QStringLiteral("黑体"));
    EXPECT_EQ(platform::font_points(title->font()), 12);
    EXPECT_TRUE(title->font().bold());
    EXPECT_TRUE(title->font().underline());
    EXPECT_EQ(title->text_colour(), QColor(1, 2, 3));
    EXPECT_EQ(title->height(), 21) << "12 x 1.8 = 21.6, floored";
    EXPECT_EQ(config_value("yanse", "主标题字体"), "黑体");
    EXPECT_EQ(config_value("yanse", "主标题字体大小"), "12");
    // Worked: 1 + 2 × 256 + 3 × 65536 = 197121.
    EXPECT_EQ(config_value("yanse", "主标题字体颜色"), "197121") << "red in the lowest byte";

    // The one dialog of the window opens on the last confirmed choice, for every item.
    tp.dialogs.answer_font(std::nullopt);
    window->run_menu_command(app::MenuCommand::FontCongratulation);
    // The first font dialog was confirmed and the second, for another item, was cancelled.
    ASSERT_EQ(tp.dialogs.count(Kind::Font), 2);
    // Index 1 is the second font dialog, because SetUp cleared the earlier calls.
    const platform::FontChoice& reopened = tp.dialogs.calls()[1].font;
    EXPECT_EQ(reopened.face, choice.face);
    EXPECT_EQ(reopened.point_size, 12);
    EXPECT_EQ(reopened.colour, choice.colour);
}

// A cancelled dialog still writes the three keys from the label's current font and colour, and
// refits the label's height.
TEST_F(PresentationTest, CancelledFontStillStoresTheLabelsFontAndFitsItsHeight) {
    // The winners label's expected height of 72 depends on this batch size of 3.
    window->draw_state().batch_size = 3;
    const struct {
        const char* what;
        app::MenuCommand item;
        const char* label;
        const char* prefix;  // of the three keys
        int points;
        // For the titles the height is points × 1.8: 30 → 54 and 20 → 36.
        int height;  // -1: unchanged
    } cases[] = {
        {"main title", app::MenuCommand::FontMainTitle, "透明标签_主标题", "主标题", 30, 54},
        {"subtitle", app::MenuCommand::FontSubtitle, "透明标签_副标题", "副标题", 20, 36},
        {"winners, batch of 3", app::MenuCommand::FontWinners, "透明标签_中奖人", "中奖人", 12, 72},
        {"congratulation", app::MenuCommand::FontCongratulation, "透明标签_恭喜", "恭喜", 25, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        widgets::TransparentLabel* l = label(c.label);
        // The font and colour are set straight on the label, so the stored keys can come only from
        // the label.
        QFont f = l->font();
        f.setPointSize(c.points);
        l->setFont(f);
        l->set_text_colour(QColor(10, 20, 30));
        const int height_before = l->height();

        tp.dialogs.answer_font(std::nullopt);
        window->run_menu_command(c.item);

        EXPECT_EQ(platform::font_points(l->font()), c.points);
        EXPECT_EQ(l->text_colour(), QColor(10, 20, 30));
        const std::string prefix = c.prefix;
        EXPECT_EQ(config_value("yanse", (prefix + "字体").c_str()), f.family().toStdString());
        EXPECT_EQ(config_value("yanse", (prefix + "字体大小").c_str()), std::to_string(c.points));
        // Worked: 10 + 20 × 256 + 30 × 65536 = 1971210.
        EXPECT_EQ(config_value("yanse", (prefix + "字体颜色").c_str()),
                  std::to_string(10 + 20 * 256 + 30 * 65536));
        // The congratulation label keeps its height.
        EXPECT_EQ(l->height(), c.height < 0 ? height_before : c.height);
    }
    // After the subtitle item the two small labels wear the subtitle's colour.
    EXPECT_EQ(label("透明标签_抽取进度")->text_colour(), QColor(10, 20, 30));
    EXPECT_EQ(label("透明标签_奖项等级")->text_colour(), QColor(10, 20, 30));
}

// A confirmed choice for the winners label survives a restart, as it is read back from the stored
// keys.
TEST_F(PresentationTest, StoredFontsComeBackAtTheNextStart) {
    platform::FontChoice choice;
    choice.face = QStringLiteral("黑体");
    choice.point_size = 40;
    choice.italic = true;
    choice.colour = qRgb(0, 128, 255);
    tp.dialogs.answer_font(choice);
    window->run_menu_command(app::MenuCommand::FontWinners);
    // Restarting rebuilds the window from the peizhi.a just written.
    ASSERT_TRUE(start());
    widgets::TransparentLabel* winners = label("透明标签_中奖人");
    EXPECT_EQ(winners->font().family(), QStringLiteral("黑体"));
    EXPECT_EQ(platform::font_points(winners->font()), 40);
    EXPECT_FALSE(winners->font().italic()) << "only face, size and colour are stored";
    EXPECT_EQ(winners->text_colour(), QColor(0, 128, 255));
}

// ---------------------------------------------------------------------------------------------
// Background picture and music

TEST_F(PresentationTest, MusicSwitchMarksAndKey) {
    // With no 背景音乐 key, disabled is the checked item.
    EXPECT_FALSE(checked("启用背景音乐"));
    EXPECT_TRUE(checked("禁用背景音乐"));
    // Enabling twice in a row shows that a repeat keeps the marks and the key as they were.
    const struct {
        app::MenuCommand item;
        bool on;
        const char* stored;
    } steps[] = {
        {app::MenuCommand::EnableMusic, true, "真"},
        {app::MenuCommand::EnableMusic, true, "真"},
        {app::MenuCommand::DisableMusic, false, "假"},
        {app::MenuCommand::EnableMusic, true, "真"},
    };
    for (const auto& s : steps) {
        window->run_menu_command(s.item);
        EXPECT_EQ(checked("启用背景音乐"), s.on);
        EXPECT_EQ(checked("禁用背景音乐"), !s.on);
        EXPECT_EQ(config_value("zbt", "背景音乐"), s.stored);
    }
    // The last stored 真 brings the enabled mark back after a restart.
    ASSERT_TRUE(start());
    EXPECT_TRUE(checked("启用背景音乐"));
}

// Whatever is picked is copied to wav/bjyy.mp3. The wav folder is created before the dialog's
// answer matters.
TEST_F(PresentationTest, MusicFileIsCopiedInAndTheFolderMadeEvenWhenCancelled) {
    tp.dialogs.answer_open_file(std::nullopt);
    window->run_menu_command(app::MenuCommand::ChangeMusic);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("wav")));
    EXPECT_FALSE(dir.exists("wav/bjyy.mp3"));
    // The dialog gets this filter text, and only one open-file dialog was shown.
    EXPECT_EQ(tp.dialogs.texts(Kind::OpenFile), QStringList{QStringLiteral("音乐文件(*.mp3)|*.mp3")});

    dir.write("song.mp3", "first song");
    tp.dialogs.answer_open_file(testing::qt_path(dir.file("song.mp3")));
    window->run_menu_command(app::MenuCommand::ChangeMusic);
    EXPECT_EQ(dir.read("wav/bjyy.mp3"), "first song");

    // The music file itself chosen again: it stays whole.
    tp.dialogs.answer_open_file(testing::qt_path(dir.file("wav/bjyy.mp3")));
    window->run_menu_command(app::MenuCommand::ChangeMusic);
    EXPECT_EQ(dir.read("wav/bjyy.mp3"), "first song");
}

// The steps run in order on one window, so each step starts from the previous step's picture and
// file.
TEST_F(PresentationTest, BackgroundChangeRemovalAndBadFiles) {
    const std::string photo = jpeg_bytes(QSize(64, 48)).toStdString();
    dir.write("photo.jpg", photo);
    dir.write("fake.jpg", "this is no picture");
    dir.make_folder("folder.jpg");
    const struct {
        const char* what;
        app::MenuCommand item;
        // chosen is relative to the run directory. A folder named folder.jpg and a non-picture are
        // also offered.
        std::optional<std::string> chosen;      // file name in the run directory; nullopt: cancelled
        std::optional<std::string> file_after;  // 底图.jpg afterwards; nullopt: absent
        bool shown;
    } steps[] = {
        {"cancelled with none", app::MenuCommand::ChangeBackground, std::nullopt, std::nullopt, false},
        {"a photo", app::MenuCommand::ChangeBackground, "photo.jpg", photo, true},
        {"cancelled keeps it", app::MenuCommand::ChangeBackground, std::nullopt, photo, true},
        {"the picture itself", app::MenuCommand::ChangeBackground, "底图.jpg", photo, true},
        {"a folder", app::MenuCommand::ChangeBackground, "folder.jpg", photo, true},
        {"not a picture", app::MenuCommand::ChangeBackground, "fake.jpg", "this is no picture", false},
        {"removed", app::MenuCommand::RemoveBackground, std::nullopt, std::nullopt, false},
        {"removed again", app::MenuCommand::RemoveBackground, std::nullopt, std::nullopt, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Clears the calls so texts(OpenFile) sees only this step's dialog.
        tp.dialogs.clear_calls();
        // Only ChangeBackground opens a file dialog, so an answer is queued only for it.
        if (s.item == app::MenuCommand::ChangeBackground)
            tp.dialogs.answer_open_file(
                s.chosen ? std::optional<QString>(testing::qt_path(dir.file(*s.chosen))) : std::nullopt);
        window->run_menu_command(s.item);
        if (s.item == app::MenuCommand::ChangeBackground) {
            EXPECT_EQ(tp.dialogs.texts(Kind::OpenFile), QStringList{QStringLiteral("图形文件(*.jpg)|*.jpg")});
        }
        // A non-picture is still copied to 底图.jpg but not shown. A folder leaves the earlier
        // picture. Removing twice leaves nothing either time.
        EXPECT_EQ(dir.exists("底图.jpg"), s.file_after.has_value());
        if (s.file_after) {
            EXPECT_EQ(dir.read("底图.jpg"), *s.file_after);
        }
        EXPECT_EQ(window->has_background(), s.shown);
    }
}

}  // namespace
}  // namespace tirabel::testing
