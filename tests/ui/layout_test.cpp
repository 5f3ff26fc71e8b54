// Dragging the show elements with the mouse: where they land, what is stored, what is raised.
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include "console/level_selection.h"
#include "store/config_file.h"
#include "widgets/image_button.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

// Every test starts with a five-entry list and a config with one level, "一等奖", drawn one at a
// time, and 禁用特效 set to 真. SetUp stops the test if the start fails or the window never becomes
// active.
class LayoutTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        write_gbk("抽奖号码库.txt", "A1\r\nB2\r\nC3\r\nD4\r\nE5\r\n");
        write_gbk("peizhi.a",
                  "[zbt]\r\n一等奖=一等奖\r\n一等奖人数=5\r\n特等奖一次抽取人数=1\r\n一等奖一次抽取人数=1\r\n"
                  "禁用特效=真\r\n");
        ASSERT_TRUE(start());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Presses the left button on `pressed` (with `modifiers`), moves the mouse by `delta` in
    // steps and releases it there: the drag runs inside the press, as on screen.
    void drag(QWidget* pressed, QPoint delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The moves and the release are sent to the window, not to the pressed control, so the
        // press point (5, 5) is turned into window coordinates first.
        const QPoint start = pressed->mapTo(window.get(), QPoint(5, 5));
        // The moves are queued on a zero timer because the drag runs inside mousePress. Events
        // sent after mousePress would arrive only once the drag had already ended; the timer fires
        // from inside the press instead. The half-way move gives the drag an intermediate step
        // before the end point.
        QTimer::singleShot(0, [this, start, delta, modifiers] {
            QTest::mouseMove(window.get(), start + delta / 2);
            QTest::mouseMove(window.get(), start + delta);
            QTest::mouseRelease(window.get(), Qt::LeftButton, modifiers, start + delta);
        });
        QTest::mousePress(pressed, Qt::LeftButton, modifiers, QPoint(5, 5));
    }

    // Reads a stored place from the "zweizhi" section. A missing key becomes -99999, so it fails
    // against any position the controls take here. A stored value that is not a number makes
    // std::stoi throw.
    int stored(const char* key) const {
        const std::string v = window->config().read("zweizhi", key, "<none>");
        return v == "<none>" ? -99999 : std::stoi(v);
    }
    // Whether `upper` is stacked above `lower` among the window's controls.
    bool above(const char* upper, const char* lower) const {
        // Qt keeps a parent's children list in stacking order and raise() moves a widget to its
        // end, so a later index means higher. Both names must be direct children of the window,
        // since a missing one gives index -1.
        const QObjectList& order = window->children();
        return order.indexOf(w(upper)) > order.indexOf(w(lower));
    }
};

// Each row names a show element and its two keys in the "zweizhi" section. The element is moved by
// (37, -21) and must land exactly that far from where it stood, with its new left and top written
// to those keys.
TEST_F(LayoutTest, EachElementFollowsTheMouseAndItsPlaceIsStored) {
    const struct {
        const char* control;
        const char* left_key;
        const char* top_key;
    } rows[] = {
        {"透明标签_主标题", "标签1左边", "标签1顶边"},
        {"透明标签_副标题", "标签2左边", "标签2顶边"},
        {"透明标签_中奖人", "标签_中奖人左边", "标签_中奖人顶边"},
        {"透明标签_恭喜", "透明标签_恭喜左边", "透明标签_恭喜顶边"},
        {"组合框1", "组合框1左边", "组合框1顶边"},
        {"透明标签_奖项等级", "透明标签_奖项等级左边", "透明标签_奖项等级顶边"},
        {"透明标签_抽取进度", "透明标签_抽取进度左边", "透明标签_抽取进度顶边"},
        {"图片框_奖品", "图片框_奖品左边", "图片框_奖品顶边"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control);
        QWidget* c = w(row.control);
        c->show();
        // The press goes in at (5, 5) inside the control, so a control smaller than that would
        // miss the press; 40 by 20 leaves room around the press point.
        c->resize(std::max(c->width(), 40), std::max(c->height(), 20));
        const QPoint before = c->pos();
        drag(c, QPoint(37, -21));
        EXPECT_EQ(c->pos(), before + QPoint(37, -21));
        EXPECT_EQ(stored(row.left_key), c->x());
        EXPECT_EQ(stored(row.top_key), c->y());
    }
    // The prize name stays directly above the picture.
    EXPECT_EQ(w("透明标签_奖品名称")->x(), w("图片框_奖品")->x());
    EXPECT_EQ(w("透明标签_奖品名称")->y(), w("图片框_奖品")->y() - w("透明标签_奖品名称")->height());
}

TEST_F(LayoutTest, PressWithoutMovingStillStoresAndRaises) {
    // These two are raised first, so the order checked below is the one the press itself sets, not
    // one left from building the window.
    w("组合框1")->raise();
    w("超级按钮_开始")->raise();
    drag(w("透明标签_中奖人"), QPoint(0, 0));
    EXPECT_EQ(stored("标签_中奖人左边"), w("透明标签_中奖人")->x());
    EXPECT_EQ(stored("标签_中奖人顶边"), w("透明标签_中奖人")->y());
    // Raised in the order 分组框1 (with its panel), 组合框1, Start, Stop: Stop ends on top.
    EXPECT_TRUE(above("超级按钮_停止", "超级按钮_开始"));
    EXPECT_TRUE(above("超级按钮_开始", "组合框1"));
    EXPECT_TRUE(above("组合框1", "外形框1"));
    EXPECT_TRUE(above("外形框1", "透明标签_中奖人"));
}

// Both ways must move the whole group: Start moves by the drag, the handle sits at Start's right
// edge on its top line, and Stop sits just left of the handle. All six coordinates are then
// stored.
TEST_F(LayoutTest, HandleAndCtrlPressMoveTheButtonGroup) {
    const struct {
        const char* what;
        const char* pressed;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"handle", "透明标签_按钮移动", Qt::NoModifier},
        {"Ctrl on Start", "超级按钮_开始", Qt::ControlModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* start = w("超级按钮_开始");
        QWidget* stop = w("超级按钮_停止");
        QWidget* handle = w("透明标签_按钮移动");
        const QPoint before = start->pos();
        drag(w(c.pressed), QPoint(-50, 30), c.modifiers);
        EXPECT_EQ(start->pos(), before + QPoint(-50, 30));
        EXPECT_EQ(handle->pos(), QPoint(start->x() + start->width(), start->y()));
        EXPECT_EQ(stop->pos(), QPoint(handle->x() - stop->width(), handle->y()));
        const int expected[] = {start->x(), start->y(), stop->x(), stop->y(), handle->x(), handle->y()};
        const char* keys[] = {"超级按钮_开始左边", "超级按钮_开始顶边",     "超级按钮_停止左边",
                              "超级按钮_停止顶边", "透明标签_按钮移动左边", "透明标签_按钮移动顶边"};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(stored(keys[i]), expected[i]) << keys[i];
        // The press only moved the group: no draw is rolling and no message came, though a draw
        // started with no level would show one.
        EXPECT_FALSE(window->draw_state().rolling) << "the press started a draw";
        EXPECT_TRUE(tp.dialogs.calls().empty());
    }
}

// Ctrl has to be the only modifier to move the group. With no modifier, Ctrl+Shift or Ctrl+Alt the
// click reaches the button instead, and no place for Start is written.
TEST_F(LayoutTest, PressOnStartWithoutOnlyCtrlStartsTheDraw) {
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier),
                                            Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier),
                                            Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)}) {
        tp.dialogs.clear_calls();
        QTest::mouseClick(w("超级按钮_开始"), Qt::LeftButton, modifiers);
        // No level chosen: the draw refuses with its message, which shows the click got through.
        EXPECT_EQ(tp.dialogs.calls().size(), 1u) << modifiers;
        EXPECT_EQ(window->config().read("zweizhi", "超级按钮_开始左边", "<none>"), "<none>");
    }
}

TEST_F(LayoutTest, DragDuringARollingDrawPausesItUntilTheRelease) {
    c<QComboBox>("组合框1")->setCurrentIndex(0);
    console::select_level(*window);
    const QPoint before = w("透明标签_主标题")->pos();
    // The number is the count of event-processing calls made by the rolling draw. The drag starts
    // inside call 1 and holds the loop until the release, and Stop is clicked at call 3. With one
    // winner per draw, a next winner number of 2 shows the draw finished after the drag.
    tp.clock.on_process_events([&](int call) {
        if (call == 1) drag(w("透明标签_主标题"), QPoint(10, 10));
        if (call == 3) c<widgets::ImageButton>("超级按钮_停止")->click();
    });
    c<widgets::ImageButton>("超级按钮_开始")->click();
    EXPECT_EQ(w("透明标签_主标题")->pos(), before + QPoint(10, 10));
    EXPECT_EQ(stored("标签1左边"), w("透明标签_主标题")->x());
    EXPECT_EQ(window->draw_state().next_winner_number, 2) << "the draw did not go on after the drag";
}

// The title goes 3000 pixels left and 2000 down, off any screen, and the button group goes down
// onto the winners line. A second start() must read both places back unchanged, not pulled onto
// the screen.
TEST_F(LayoutTest, DraggedPlacesComeBackAtTheNextStartEvenFarOffScreen) {
    drag(w("透明标签_主标题"), QPoint(-3000, 2000));
    drag(w("透明标签_按钮移动"), QPoint(100, 170));
    const QPoint title = w("透明标签_主标题")->pos();
    const QPoint start_button = w("超级按钮_开始")->pos();
    const QPoint handle = w("透明标签_按钮移动")->pos();
    ASSERT_TRUE(start());
    EXPECT_EQ(w("透明标签_主标题")->pos(), title);
    EXPECT_EQ(w("超级按钮_开始")->pos(), start_button);
    EXPECT_EQ(w("透明标签_按钮移动")->pos(), handle);
    // Dropped onto the names line, the buttons still take the clicks there.
    ASSERT_TRUE(w("超级按钮_开始")->geometry().intersects(w("透明标签_中奖人")->geometry()));
    EXPECT_TRUE(above("超级按钮_开始", "透明标签_中奖人"));
    EXPECT_TRUE(above("透明标签_按钮移动", "透明标签_中奖人"));
}

}  // namespace
}  // namespace tirabel::testing
