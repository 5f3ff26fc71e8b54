#include "presentation/layout.h"

#include <QWidget>

#include "app/main_window.h"
#include "presentation/titles.h"
#include "text/number.h"

namespace tirabel::presentation {
namespace {

QWidget* w(app::MainWindow& window, const char* name) { return window.control(QString::fromUtf8(name)); }

void set_left(QWidget* c, int left) { c->move(left, c->y()); }
void set_top(QWidget* c, int top) { c->move(c->x(), top); }
void set_width(QWidget* c, int width) { c->resize(width, c->height()); }

// Halves are exact and the sum truncated toward zero.
int centred_left(int screen_width, int width) {
    return text::truncate_to_int(screen_width / 2.0 - width / 2.0);
}

}  // namespace

void align_button_group(app::MainWindow& window) {
    QWidget* start = w(window, "超级按钮_开始");
    QWidget* stop = w(window, "超级按钮_停止");
    QWidget* handle = w(window, "透明标签_按钮移动");
    set_top(handle, start->y());
    set_left(handle, start->x() + start->width());
    set_top(stop, handle->y());
    set_left(stop, handle->x() - stop->width());
}

void place_presentation_controls(app::MainWindow& window, QSize screen) {
    const int W = screen.width();
    const int H = screen.height();
    QWidget* start = w(window, "超级按钮_开始");
    QWidget* stop = w(window, "超级按钮_停止");
    set_left(start, centred_left(W, start->width()));
    set_left(stop, centred_left(W, stop->width()));
    QWidget* winners = w(window, "透明标签_中奖人");
    set_left(winners, 0);
    set_width(winners, W);
    set_left(w(window, "透明标签_恭喜"), 0);
    for (const char* name : {"组合框1"}) set_top(w(window, name), H - w(window, name)->height() - 40);
    for (const char* name : {"透明标签_奖项等级", "透明标签_抽取进度"})
        set_top(w(window, name), H - w(window, name)->height() - 35);
    window.setGeometry(0, 0, W, H);
    for (const char* name : {"透明标签_主标题", "透明标签_恭喜", "透明标签_副标题"})
        set_width(w(window, name), W);
    restore_titles(window);
    QWidget* handle = w(window, "透明标签_按钮移动");
    set_top(handle, start->y());
    set_left(handle, start->x() + start->width());
}

void restore_positions(app::MainWindow& window, QSize screen) {
    const int H = screen.height();
    store::ConfigFile& config = window.config();
    auto value = [&](const char* key) { return text::text_to_int(config.read("zweizhi", key)); };
    auto present = [&](const char* key) { return !config.read("zweizhi", key).empty(); };
    auto restore = [&](const char* name, const char* left_key, const char* top_key) {
        QWidget* c = w(window, name);
        set_left(c, value(left_key));
        set_top(c, value(top_key));
    };
    auto keep_on_screen = [&](const char* name) {
        QWidget* c = w(window, name);
        if (c->y() >= H) set_top(c, H - 70);
    };

    if (present("标签1左边")) restore("透明标签_主标题", "标签1左边", "标签1顶边");
    if (present("标签2顶边")) restore("透明标签_副标题", "标签2左边", "标签2顶边");
    if (present("标签_中奖人顶边")) restore("透明标签_中奖人", "标签_中奖人左边", "标签_中奖人顶边");
    if (present("透明标签_恭喜顶边")) restore("透明标签_恭喜", "透明标签_恭喜左边", "透明标签_恭喜顶边");
    if (present("组合框1顶边")) {
        restore("组合框1", "组合框1左边", "组合框1顶边");
        keep_on_screen("组合框1");
    }
    if (present("透明标签_抽取进度顶边")) {
        restore("透明标签_抽取进度", "透明标签_抽取进度左边", "透明标签_抽取进度顶边");
        keep_on_screen("透明标签_抽取进度");
    }
    if (present("透明标签_奖项等级顶边")) {
        restore("透明标签_奖项等级", "透明标签_奖项等级左边", "透明标签_奖项等级顶边");
        keep_on_screen("透明标签_奖项等级");
    }
    if (present("超级按钮_开始顶边")) {
        restore("超级按钮_开始", "超级按钮_开始左边", "超级按钮_开始顶边");
        restore("超级按钮_停止", "超级按钮_停止左边", "超级按钮_停止顶边");
        restore("透明标签_按钮移动", "透明标签_按钮移动左边", "透明标签_按钮移动顶边");
    }
    if (present("图片框_奖品顶边")) {
        restore("图片框_奖品", "图片框_奖品左边", "图片框_奖品顶边");
        QWidget* picture = w(window, "图片框_奖品");
        QWidget* name = w(window, "透明标签_奖品名称");
        set_top(name, picture->y() - name->height());
        set_left(name, picture->x());
    }
    QWidget* selector = w(window, "组合框1");
    if (selector->y() > H - 5) set_top(selector, w(window, "透明标签_奖项等级")->y());
}

}  // namespace tirabel::presentation
