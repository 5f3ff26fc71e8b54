#pragma once
// The level selector 组合框1: filled with the named levels, and choosing an item positions the
// draw on that level.
namespace tirabel::widgets {
struct WindowParts;
}

namespace tirabel::console {

// Empties the selector and adds every non-empty level name, levels 1 to 8; nothing selected.
void fill_level_selector(const widgets::WindowParts& window);

// Item-chosen event of 组合框1 (also when the same item is chosen again).
void select_level(const widgets::WindowParts& window);

// Makes Return and Enter in the selector's open list choose the highlighted level and do
// nothing else. Called once, when the window is built.
void keep_list_keys_in_the_list(const widgets::WindowParts& window);

}  // namespace tirabel::console
