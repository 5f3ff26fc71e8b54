// Files in the run folder, or chosen by the operator, that are not what their names promise: a
// FIFO, a link to an endless device, a file far bigger than any real picture or list. The
// program must neither wait on them nor read them into memory, and must go on as it does for a
// file it cannot read.
#include "unit/hostile_files.h"

#include <QPlainTextEdit>
#include <functional>

#include "app/popup_menu.h"
#include "console/prize_pictures.h"
#include "console/results_window.h"
#include "store/file_io.h"
#include "support/qt_path.h"
#include "support/test_pictures.h"
#include "widgets/picture_box.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

class HostileFilesTest : public WindowFixture {
protected:
    std::string photo_ = jpeg_bytes(QSize(64, 48)).toStdString();
    // A real picture made bigger than any picture may be: it would decode, if it were read.
    void make_oversized_photo(std::string_view name) {
        make_sparse_file(dir.file(name), store::kPictureLimit + 1, photo_);
    }
    void choose_background(std::string_view name) {
        tp.dialogs.answer_open_file(testing::qt_path(dir.file(name)));
        window->run_menu_command(app::MenuCommand::ChangeBackground);
    }
    // The photo chosen before is still the background, in the folder and on the screen.
    void expect_earlier_background() {
        EXPECT_EQ(dir.read("底图.jpg"), photo_);
        EXPECT_TRUE(window->has_background());
    }
};

TEST_F(HostileFilesTest, NeitherWaitedOnNorReadIntoMemory) {
    const struct {
        const char* what;
        const char* file;  // the hostile file, in the run folder
        std::function<void()> prepare;
        std::function<void()> act;    // after the start
        std::function<void()> check;  // what the operator sees afterwards
    } cases[] = {
        {"a FIFO as the participant list", "抽奖号码库.txt",
         [this] { make_fifo(dir.file("抽奖号码库.txt")); }, [] {}, [this] { EXPECT_TRUE(pool.empty()); }},
        {"a list bigger than any list", "抽奖号码库.txt",
         [this] { make_sparse_file(dir.file("抽奖号码库.txt"), store::kListLimit + 1, "A0001\r\n"); }, [] {},
         [this] { EXPECT_TRUE(pool.empty()); }},
        {"the configuration linked to /dev/zero", "peizhi.a",
         [this] {
             dir.write("抽奖号码库.txt", "A0001\r\n");
             make_device_link(dir.file("peizhi.a"));
         },
         [] {}, [this] { EXPECT_EQ(text("透明标签_主标题"), "某某公司现场抽奖仪式"); }},
        {"a FIFO as the title file", "cjini.txt", [this] { make_fifo(dir.file("cjini.txt")); }, [] {},
         [this] {
             EXPECT_EQ(text("透明标签_主标题"), "年会");
             EXPECT_TRUE(tp.dialogs.calls().empty());
         }},
        {"a FIFO as the background", "底图.jpg", [this] { make_fifo(dir.file("底图.jpg")); }, [] {},
         [this] { EXPECT_FALSE(window->has_background()); }},
        {"a background bigger than any picture", "底图.jpg", [this] { make_oversized_photo("底图.jpg"); },
         [] {}, [this] { EXPECT_FALSE(window->has_background()); }},
        {"a FIFO chosen as the background", "x.jpg",
         [this] {
             dir.write("底图.jpg", photo_);
             make_fifo(dir.file("x.jpg"));
         },
         [this] { choose_background("x.jpg"); }, [this] { expect_earlier_background(); }},
        {"a picture too big chosen as the background: nothing copied", "big.jpg",
         [this] {
             dir.write("底图.jpg", photo_);
             make_oversized_photo("big.jpg");
         },
         [this] { choose_background("big.jpg"); }, [this] { expect_earlier_background(); }},
        {"a picture too big chosen for a prize: nothing copied", "big.jpg",
         [this] { make_oversized_photo("big.jpg"); },
         [this] {
             tp.dialogs.answer_open_file(testing::qt_path(dir.file("big.jpg")));
             console::choose_prize_picture(*window, 1);
         },
         [this] { EXPECT_FALSE(dir.exists("奖品图片/1.jpg")); }},
        {"a prize picture linked to /dev/zero", "奖品图片/1.jpg",
         [this] {
             dir.make_folder("奖品图片");
             make_device_link(dir.file("奖品图片/1.jpg"));
         },
         [this] { console::load_prize_picture(*window, 1); },
         [this] { EXPECT_TRUE(c<widgets::PictureBox>("图片框_奖品")->picture_bytes().isEmpty()); }},
        {"a FIFO as the results file", "抽奖结果.txt", [this] { make_fifo(dir.file("抽奖结果.txt")); }, [] {},
         [this] {
             console::ResultsWindow page(*window, QRect(0, 0, 1024, 768));
             EXPECT_TRUE(page.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"))->toPlainText().isEmpty());
         }},
        {"the results file linked to /dev/zero", "抽奖结果.txt",
         [this] { make_device_link(dir.file("抽奖结果.txt")); }, [] {},
         [this] {
             console::ResultsWindow page(*window, QRect(0, 0, 1024, 768));
             EXPECT_TRUE(page.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"))->toPlainText().isEmpty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        tp.dialogs.clear_calls();
        pool = draw::ParticipantPool();
        dir.write("抽奖号码库.txt", "A0001\r\nA0002\r\n");
        write_gbk("peizhi.a", "[zbt]\r\nzbt=年会\r\n");
        c.prepare();
        FifoRelease guard({dir.file(c.file)});
        ASSERT_TRUE(start());
        c.act();
        c.check();
        EXPECT_FALSE(guard.blocked()) << "the program waited in the open of a FIFO";
    }
}

}  // namespace
}  // namespace tirabel::testing
