/*
 * Pairs each widget of Controls with its object name, building the per-level names from the level
 * number. named() gives a fixed list of 32 window and panel widgets, then adds eight rows of five
 * fields and buttons and three designated-winner slots each, 96 entries in all. The two QAction
 * music switches are not widgets and stay out of the list.
 */
#include "widgets/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "widgets/image_button.h"
#include "widgets/picture_box.h"
#include "widgets/transparent_label.h"

namespace tirabel::widgets {

namespace names {

// The level number is appended to a fixed stem, e.g. level 4 gives 编辑框_奖项4.
QString level_name(int k) { return QStringLiteral("编辑框_奖项%1").arg(k); }
QString level_quota(int k) { return QStringLiteral("编辑框_奖项人数%1").arg(k); }
QString level_batch(int k) { return QStringLiteral("编辑框_一次抽%1").arg(k); }
QString browse_picture(int k) { return QStringLiteral("按钮_奖项%1浏览").arg(k); }
QString clear_picture(int k) { return QStringLiteral("按钮_奖项%1浏览1").arg(k); }
// The slot is told by repeating the level digit, not by a second number: k = 3, slot = 2 gives
// 编辑框_中奖人33.
QString designated(int k, int slot) {
    return QStringLiteral("编辑框_中奖人") + QString::number(k).repeated(slot);
}

}  // namespace names

std::vector<NamedControl> Controls::named() const {
    std::vector<NamedControl> all = {
        {names::main_title, main_title},
        {names::subtitle, subtitle},
        {names::start, start},
        {names::stop, stop},
        {names::button_handle, button_handle},
        {names::congratulation, congratulation},
        {names::winners, winners},
        {names::prize_name, prize_name},
        {names::prize_picture, prize_picture},
        {names::level_caption, level_caption},
        {names::selector, selector},
        {names::progress, progress},
        {names::results, results},
        {names::staging, staging},
        {names::title_holder, title_holder},
        {names::panel_frame, panel.frame},
        {names::panel_group, panel.group},
        {names::panel_icon, panel.icon},
        {names::panel_title, panel.title},
        {names::panel_close, panel.close},
        {names::panel_headings, panel.headings},
        {names::picture_size_caption, panel.picture_size_caption},
        {names::picture_width, panel.picture_width},
        {names::picture_size_times, panel.picture_size_times},
        {names::picture_height, panel.picture_height},
        {names::frame_delay_caption, panel.frame_delay_caption},
        {names::frame_delay, panel.frame_delay},
        {names::effects_off, panel.effects_off},
        {names::repeats, panel.repeats},
        {names::hide_buttons, panel.hide_buttons},
        {names::save, panel.save},
        {names::designated_caption, panel.designated_caption},
    };
    // k counts from 1 because level(k) reads levels.at(k - 1), so k = 0 would throw.
    for (int k = 1; k <= static_cast<int>(panel.levels.size()); ++k) {
        const LevelRow& row = panel.level(k);
        all.push_back({names::level_name(k), row.name});
        all.push_back({names::level_quota(k), row.quota});
        all.push_back({names::level_batch(k), row.batch});
        all.push_back({names::browse_picture(k), row.browse_picture});
        all.push_back({names::clear_picture(k), row.clear_picture});
        // Slot numbers are 1 to 3 in the name but index the array from 0.
        for (int slot = 1; slot <= 3; ++slot)
            all.push_back({names::designated(k, slot), row.designated[static_cast<std::size_t>(slot - 1)]});
    }
    return all;
}

}  // namespace tirabel::widgets
