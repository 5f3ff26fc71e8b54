// Startup from the participant list and the configuration file.
#include <QCheckBox>
#include <QComboBox>

#include "platform/fonts.h"
#include "presentation/fonts_colours.h"
#include "store/text_scrambler.h"
#include "support/qt_printers.h"
#include "widgets/transparent_label.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

// Every test starts from a list of three participants written in GBK. A test may rewrite or remove
// it before calling start().
class StartupTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        write_gbk("抽奖号码库.txt", "A1\r\nB2\r\nC3\r\n");
    }
    // Returns the level selector's item texts in order, or an empty list when it holds no items.
    // The restore test compares this with the level names it configures.
    QStringList selector_items() {
        QStringList items;
        auto* s = c<QComboBox>("组合框1");
        for (int i = 0; i < s->count(); ++i) items << s->itemText(i);
        return items;
    }
};

// Each case leaves something at the list's path that cannot be read as a file. Startup must then
// fail after exactly one dialog and load no one into the pool.
TEST_F(StartupTest, MissingParticipantListEndsTheProgramAfterItsMessage) {
    const std::filesystem::path list = dir.file("抽奖号码库.txt");
    const struct {
        const char* what;
        void (*make)(const std::filesystem::path& list);
    } cases[] = {
        {"no file", [](const std::filesystem::path&) {}},
        {"a link to nothing",
         [](const std::filesystem::path& l) { std::filesystem::create_symlink("gone.txt", l); }},
        // Asking whether it exists is an error (too many levels of links), not an answer.
        {"a link to itself",
         [](const std::filesystem::path& l) { std::filesystem::create_symlink(l.filename(), l); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty configuration is written every round, so only the state of the list differs
        // between cases.
        dir.write("peizhi.a", "");
        // std::filesystem::remove deletes a link itself, not its target, so each case starts with
        // nothing at the list's path.
        std::filesystem::remove(list);
        c.make(list);
        // Cleared so that the count of one covers only this round's dialog.
        tp.dialogs.clear_calls();
        // Dropping the window lets start() build a fresh one for this case.
        window.reset();
        EXPECT_FALSE(start());
        ASSERT_EQ(tp.dialogs.calls().size(), 1u);
        EXPECT_EQ(tp.dialogs.calls()[0].text, QStringLiteral("抽奖号码库文件不存在！"));
        EXPECT_EQ(tp.dialogs.calls()[0].caption, QStringLiteral("抽奖号码库文件不存在"));
        EXPECT_TRUE(pool.empty());
    }
}

// With no configuration file, every level gets a batch of "1" and an empty name and quota. The
// frame delay is 30 ms and winner numbering begins at 1.
TEST_F(StartupTest, WithoutConfigurationEveryFallbackApplies) {
    ASSERT_TRUE(start());
    EXPECT_EQ(window->draw_state().frame_delay_ms, 30);
    EXPECT_EQ(window->draw_state().next_winner_number, 1);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(window->level_batch(k), "1");
        EXPECT_EQ(window->level_name(k), "");
        EXPECT_EQ(window->level_quota(k), "");
    }
    // No level has a name, so the selector has nothing to offer.
    EXPECT_TRUE(selector_items().isEmpty());
    EXPECT_EQ(text("透明标签_主标题"), "某某公司现场抽奖仪式");
    EXPECT_EQ(text("透明标签_副标题"), "某某公司现场抽奖仪式");
    EXPECT_EQ(text("编辑框_滚动速度"), "30");
    EXPECT_FALSE(c<QCheckBox>("选择框_禁用特效")->isChecked());
    EXPECT_EQ(pool.size(), 3u);
    EXPECT_TRUE(tp.dialogs.calls().empty());
    // The window covers the screen and the controls are placed for it.
    EXPECT_EQ(window->geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(w("超级按钮_开始")->x(), 412);
    // The selector stands 70 px above the bottom edge, 768 - 70 = 698. A stored top that runs off
    // screen is pulled back to the same place in the restore test.
    EXPECT_EQ(w("组合框1")->y(), 768 - 30 - 40);
    EXPECT_EQ(w("透明标签_中奖人")->geometry().left(), 0);
    EXPECT_EQ(w("透明标签_中奖人")->width(), 1024);
    // The moving-button label sits 199 px to the right of the Start button.
    EXPECT_EQ(w("透明标签_按钮移动")->x(), 412 + 199);
    // fit_title_heights: floor(points x 1.8)
    EXPECT_EQ(w("透明标签_主标题")->height(),
              static_cast<int>(platform::font_points(w("透明标签_主标题")->font()) * 1.8));
    // The prize picture stays hidden until a prize is shown.
    EXPECT_FALSE(w("图片框_奖品")->isVisible());
}

TEST_F(StartupTest, RestoresFieldsOptionsSelectorFontsPositionsAndTitles) {
    write_gbk(
        "peizhi.a",
        "[zbt]\r\n特等奖人数=1\r\n一等奖人数= 3 "
        "\r\n特等奖=大奖\r\n一等奖=\"一等奖\"\r\n二等奖=\r\n三等奖=三等\r\n"
        "特等奖一次抽取人数=1\r\n一等奖一次抽取人数=3\r\n二等奖一次抽取人数=\r\n滚动速度=50\r\n是否允许重复="
        "真\r\n"
        "禁用特效=真\r\n不显示按钮=真\r\n奖品图片宽=300\r\n奖品图片高=200\r\n背景音乐=真\r\nzbt="
        "主标题文字\r\n"
        "fbt=副标题文字\r\n"
        "[yanse]\r\n主标题字体=黑体\r\n主标题字体大小=30\r\n主标题字体颜色=65280\r\n"
        "副标题字体=宋体\r\n副标题字体大小=20\r\n副标题字体颜色=255\r\n中奖人字体大小=44\r\n"
        "[zweizhi]\r\n标签1左边=5\r\n标签1顶边=6\r\n标签2顶边=300\r\n组合框1左边=10\r\n组合框1顶边=900\r\n"
        "超级按钮_开始左边=100\r\n超级按钮_开始顶边=110\r\n超级按钮_停止左边=120\r\n超级按钮_停止顶边=130\r\n"
        "透明标签_按钮移动左边=140\r\n透明标签_按钮移动顶边=150\r\n图片框_奖品左边=600\r\n图片框_奖品顶边="
        "400\r\n");
    ASSERT_TRUE(start());
    // Levels with an empty name are left out, and the quotes around "一等奖" are stripped.
    EXPECT_EQ(selector_items(), QStringList({"大奖", "一等奖", "三等"}));
    // Startup preselects no level.
    EXPECT_EQ(c<QComboBox>("组合框1")->currentIndex(), -1);
    // The value " 3 " is read with its spaces trimmed.
    EXPECT_EQ(window->level_quota(2), "3");
    EXPECT_EQ(window->level_batch(2), "3");
    // An empty batch key stays empty rather than taking the fallback "1".
    EXPECT_EQ(window->level_batch(3), "");
    EXPECT_EQ(window->draw_state().frame_delay_ms, 50);
    EXPECT_TRUE(c<QCheckBox>("选择框_是否允许重复抽奖")->isChecked());
    EXPECT_TRUE(c<QCheckBox>("选择框_禁用特效")->isChecked());
    EXPECT_TRUE(c<QCheckBox>("选择框_不显示按钮")->isChecked());
    // With 不显示按钮 set, the buttons stay in the layout but are zero pixels tall.
    EXPECT_EQ(w("超级按钮_开始")->height(), 0);
    EXPECT_EQ(w("超级按钮_停止")->height(), 0);
    EXPECT_EQ(w("图片框_奖品")->size(), QSize(300, 200));
    EXPECT_TRUE(window->popup_menu()->findChild<QAction*>(QStringLiteral("启用背景音乐"))->isChecked());
    EXPECT_FALSE(window->popup_menu()->findChild<QAction*>(QStringLiteral("禁用背景音乐"))->isChecked());
    EXPECT_EQ(text("透明标签_主标题"), "主标题文字");
    EXPECT_EQ(text("透明标签_副标题"), "副标题文字");
    // Fonts: face, size and colour; the progress line and caption follow the subtitle colour.
    auto* title = c<widgets::TransparentLabel>("透明标签_主标题");
    EXPECT_EQ(title->font().pointSize(), 30);
    // The colour integer is read with red in its low byte: 65280 is 0x00FF00, giving green, and
    // 255 gives red.
    EXPECT_EQ(title->text_colour(), QColor(0, 255, 0));
    // floor(30 × 1.8) = 54, the same rule as the fallback title height.
    EXPECT_EQ(title->height(), 54);
    EXPECT_EQ(c<widgets::TransparentLabel>("透明标签_抽取进度")->text_colour(), QColor(255, 0, 0));
    EXPECT_EQ(c<widgets::TransparentLabel>("透明标签_奖项等级")->text_colour(), QColor(255, 0, 0));
    // The results font has no colour key: it stays as designed.
    EXPECT_EQ(c<widgets::TransparentLabel>("透明标签_中奖人")->text_colour(), QColor(255, 255, 0));
    // Positions: the main title needs its left key, the selector is pulled back on screen.
    EXPECT_EQ(w("透明标签_主标题")->pos(), QPoint(5, 6));
    // The subtitle has only a top key, so its left edge is 0.
    EXPECT_EQ(w("透明标签_副标题")->pos(), QPoint(0, 300));
    EXPECT_EQ(w("组合框1")->pos(), QPoint(10, 768 - 70));
    EXPECT_EQ(w("超级按钮_开始")->pos(), QPoint(100, 110));
    EXPECT_EQ(w("超级按钮_停止")->pos(), QPoint(120, 130));
    EXPECT_EQ(w("透明标签_按钮移动")->pos(), QPoint(140, 150));
    EXPECT_EQ(w("图片框_奖品")->pos(), QPoint(600, 400));
    // The prize name label follows the stored picture position exactly.
    EXPECT_EQ(w("透明标签_奖品名称")->pos(), QPoint(600, 400));
}

// The shown field keeps the raw text while the delay takes whatever number is parsed: "abc" gives
// 0 and "-5" is kept as -5. Sizes too large for a widget are capped at QWIDGETSIZE_MAX. Keys
// placed before any section header are ignored, so every fallback applies.
TEST_F(StartupTest, FallbacksForOddValues) {
    const struct {
        const char* config;
        const char* field;
        const char* shown;
        int delay;
        QSize picture;
    } cases[] = {
        {"[zbt]\r\n滚动速度=abc\r\n", "编辑框_滚动速度", "abc", 0, {270, 220}},
        {"[zbt]\r\n滚动速度=-5\r\n", "编辑框_滚动速度", "-5", -5, {270, 220}},
        {"[zbt]\r\n奖品图片宽=300\r\n", "编辑框_奖品图片高", "", 30, {300, 0}},
        {"[zbt]\r\n奖品图片宽=99999999\r\n奖品图片高=1e30\r\n",
         "编辑框_奖品图片宽",
         "99999999",
         30,
         {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}},
        {"[zbt]\r\n一等奖一次抽取人数=5\r\n", "编辑框_一次抽2", "1", 30, {270, 220}},
        {"no section at all\r\n滚动速度=70\r\n", "编辑框_滚动速度", "30", 30, {270, 220}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.config);
        write_gbk("peizhi.a", t.config);
        ASSERT_TRUE(start());
        EXPECT_EQ(text(t.field), t.shown);
        EXPECT_EQ(window->draw_state().frame_delay_ms, t.delay);
        EXPECT_EQ(w("图片框_奖品")->size(), t.picture);
        // The window and pool are both cleared so that the next start() reloads everything.
        window.reset();
        pool.clear();
    }
}

// On a wide screen the names are centred far to the right of the design's middle: the prize
// picture keeps its place relative to the screen so that it stays to the right of them.
TEST_F(StartupTest, PrizePictureKeepsItsPlaceRelativeToTheScreenUnlessOneIsStored) {
    // Expected places are the design places, (728,440) for the picture and (728,400) for the name,
    // scaled from a 1024×768 screen and rounded down. For 1080p, 440 × 1080 / 768 = 618.75 gives
    // 618; for 800×600, 400 × 600 / 768 = 312.5 gives 312. Empty keys count as absent.
    const struct {
        const char* what;
        QSize screen;
        const char* positions;
        QPoint picture;
        QPoint name;
    } cases[] = {
        {"design screen", {1024, 768}, "", {728, 440}, {728, 400}},
        {"1080p projector", {1920, 1080}, "", {1365, 618}, {1365, 562}},
        {"empty keys", {1920, 1080}, "图片框_奖品左边=\r\n图片框_奖品顶边=\r\n", {1365, 618}, {1365, 562}},
        {"small screen", {800, 600}, "", {568, 343}, {568, 312}},
        {"stored place", {1920, 1080}, "图片框_奖品左边=700\r\n图片框_奖品顶边=300\r\n", {700, 300}, {700, 300}},
        // Without its top key a stored left is not a stored place.
        {"left key alone", {1920, 1080}, "图片框_奖品左边=700\r\n", {1365, 618}, {1365, 562}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // Each case's keys go under the [zweizhi] section, which holds the stored positions.
        write_gbk("peizhi.a", std::string("[zweizhi]\r\n") + t.positions);
        ASSERT_TRUE(start(t.screen));
        EXPECT_EQ(w("图片框_奖品")->pos(), t.picture);
        EXPECT_EQ(w("透明标签_奖品名称")->pos(), t.name);
        window.reset();
        pool.clear();
    }
}

TEST_F(StartupTest, DesignatedWinnersAreUnscrambledAndKeptOutOfThePool) {
    // The scrambler's random source is fixed at 3, so the stored text is the same on every run.
    auto scrambled = [](const char* utf8) {
        return store::TextScrambler::scramble(text::gbk(utf8), [] { return 3; });
    };
    write_gbk("抽奖号码库.txt", "张三\r\n李四\r\n王五\r\n李四 \r\n");
    dir.write("peizhi.a", "[zbt]\r\na=" + scrambled("张三") + "\r\nj=" + scrambled("李四") + "\r\n");
    ASSERT_TRUE(start());
    // Key a fills level 1, slot 1, and key j fills level 2, slot 2. Other slots read as empty.
    EXPECT_EQ(text::to_utf8(window->designated(1, 1)), "张三");
    EXPECT_EQ(text::to_utf8(window->designated(2, 2)), "李四");
    EXPECT_EQ(window->designated(3, 3), "");
    // Designated names are removed from the pool only on an exact match: "李四 " with its trailing
    // space stays in. Here pool.at counts from 1.
    ASSERT_EQ(pool.size(), 2u);
    EXPECT_EQ(text::to_utf8(pool.at(1)), "王五");
    EXPECT_EQ(text::to_utf8(pool.at(2)), "李四 ");
}

// The main title comes from cjini.txt when that file exists and has text. An empty file puts a
// placeholder in the title and asks, in one message, for the company name. Without the file, the
// stored title is used.
TEST_F(StartupTest, TitleOverrideFile) {
    const struct {
        bool present;
        const char* content;
        const char* title;
        bool message;
    } cases[] = {
        {false, "", "存储标题", false},
        {true, "文件标题", "文件标题", false},
        {true, "", "请在这里写入公司名称", true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.content);
        write_gbk("peizhi.a", "[zbt]\r\nzbt=存储标题\r\n");
        // Removed every round so that each case decides for itself whether the file exists.
        std::filesystem::remove(dir.file("cjini.txt"));
        if (t.present) write_gbk("cjini.txt", t.content);
        tp.dialogs.clear_calls();
        ASSERT_TRUE(start());
        EXPECT_EQ(text("透明标签_主标题"), t.title);
        EXPECT_EQ(tp.dialogs.messages(), t.message ? QStringList{"请写入公司名称"} : QStringList{});
        if (t.message) {
            // The placeholder message is the first and only dialog, because the calls are cleared
            // before start().
            EXPECT_EQ(tp.dialogs.calls()[0].caption, QStringLiteral("信息："));
        }
        window.reset();
        pool.clear();
    }
}

}  // namespace
}  // namespace tirabel::testing
