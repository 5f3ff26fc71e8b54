#include "console/level_selection.h"

#include <QComboBox>

#include "app/main_window.h"
#include "app/text_access.h"
#include "app/widgets.h"
#include "console/prize_pictures.h"
#include "draw/draw_cycle.h"
#include "text/number.h"

namespace tirabel::console {

void fill_level_selector(app::MainWindow& window) {
    auto* selector = window.control<QComboBox>(QStringLiteral("组合框1"));
    selector->clear();
    for (int k = 1; k <= draw::kLevelCount; ++k) {
        const std::string name = window.level_name(k);
        if (!name.empty())
            selector->addItem(app::to_qstring(name), QByteArray(name.data(), qsizetype(name.size())));
    }
    selector->setCurrentIndex(-1);
}

void select_level(app::MainWindow& window) {
    draw::PrizeTable& table = window.prize_table();
    draw::DrawState& state = window.draw_state();
    const std::string s = window.selector_text();

    // 1. A closed level is refused and nothing else changes.
    if (!table.is_available(s)) {
        window.platform().dialogs.message(QString::fromUtf8(draw::kLevelUnavailableMessage));
        return;
    }
    // 2, 3.
    window.control(QStringLiteral("超级按钮_开始"))->setFocus();
    state.next_winner_number = 1;

    // 4. Resume where the level stopped in this run.
    const auto k = table.find_level(s);
    if (k && table.drawn_count(*k) > 0) {
        state.next_winner_number = table.drawn_count(*k) + 1;
        app::set_text_bytes(window.control(QStringLiteral("透明标签_抽取进度")),
                            draw::DrawCycle::progress_text(s, table.drawn_count(*k)));
    }

    // 5. The level's name above its picture.
    app::set_text_bytes(window.control(QStringLiteral("透明标签_奖品名称")), s);

    // 6. Its picture and end number.
    if (!s.empty() && k) {
        load_prize_picture(window, *k);
        state.end_number = text::truncate_to_int(table.quota(*k) + 1);
    }

    // 7. Picture and name show only with a picture that can be shown.
    const bool shown = window.control<app::PictureBox>(QStringLiteral("图片框_奖品"))->has_picture();
    window.control(QStringLiteral("图片框_奖品"))->setVisible(shown);
    window.control(QStringLiteral("透明标签_奖品名称"))->setVisible(shown);
}

}  // namespace tirabel::console
