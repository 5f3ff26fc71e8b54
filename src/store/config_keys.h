#pragma once
// Every key of peizhi.a, once: its section, its name, what a read gives while it is missing, and
// who keeps it. The startup, the settings panel, the titles, the fonts, the layout editing and
// the interface reset name a key only through these, so a key cannot be read under one spelling
// and written under another.
#include <array>
#include <cstddef>
#include <string_view>

namespace tirabel::store {

struct ConfigKey {
    std::string_view section;
    std::string_view name;           // UTF-8 as in the source; the file holds it in GBK
    std::string_view fallback = {};  // UTF-8; what a read gives while the key is missing
    bool panel_writes = false;       // stored by the prize settings panel (Save and its options)
    bool reset_keeps = false;        // carried into the file the interface reset rebuilds
};

inline constexpr std::string_view kPrizeSection = "zbt";
inline constexpr std::string_view kFontSection = "yanse";
inline constexpr std::string_view kPositionSection = "zweizhi";

// The settings of one prize level. The key names use the design's level words, whatever the
// operator renames a level to; the name key is the level word itself.
struct LevelKeys {
    ConfigKey quota;
    ConfigKey name;
    ConfigKey batch;
};

namespace detail {
// Level keys are the panel's, and the reset keeps them all.
constexpr ConfigKey level_key(std::string_view name) {
    return {.section = kPrizeSection, .name = name, .panel_writes = true, .reset_keeps = true};
}
constexpr LevelKeys level(std::string_view quota, std::string_view name, std::string_view batch) {
    return {level_key(quota), level_key(name), level_key(batch)};
}
constexpr ConfigKey designated(std::string_view letter) { return {.section = kPrizeSection, .name = letter}; }
}  // namespace detail

// Levels 1 to 8.
inline constexpr std::array<LevelKeys, 8> kLevelKeys = {
    detail::level("特等奖人数", "特等奖", "特等奖一次抽取人数"),
    detail::level("一等奖人数", "一等奖", "一等奖一次抽取人数"),
    detail::level("二等奖人数", "二等奖", "二等奖一次抽取人数"),
    detail::level("三等奖人数", "三等奖", "三等奖一次抽取人数"),
    detail::level("四等奖人数", "四等奖", "四等奖一次抽取人数"),
    detail::level("五等奖人数", "五等奖", "五等奖一次抽取人数"),
    detail::level("六等奖人数", "六等奖", "六等奖一次抽取人数"),
    detail::level("七等奖人数", "七等奖", "七等奖一次抽取人数"),
};

// The keys of level k, 1 to 8.
constexpr const LevelKeys& level_keys(int k) { return kLevelKeys[k - 1]; }

// The design's word for level k (特等奖 ... 七等奖): its name key, and the name its field shows
// before any start.
constexpr std::string_view level_word(int k) { return level_keys(k).name.name; }

// Both titles read the same design title while their key is missing; a key present but empty
// is an empty title.
inline constexpr std::string_view kDefaultTitle = "某某公司现场抽奖仪式";
inline constexpr ConfigKey kMainTitle{
    .section = kPrizeSection, .name = "zbt", .fallback = kDefaultTitle, .reset_keeps = true};
inline constexpr ConfigKey kSubtitle{
    .section = kPrizeSection, .name = "fbt", .fallback = kDefaultTitle, .reset_keeps = true};

// The options and the password. The panel stores the options the moment they change (Save or
// a click on its check box); the music switch is the menu's, the password the password window's.
inline constexpr ConfigKey kFrameDelay{
    .section = kPrizeSection, .name = "滚动速度", .panel_writes = true, .reset_keeps = true};
inline constexpr ConfigKey kRepeats{
    .section = kPrizeSection, .name = "是否允许重复", .panel_writes = true, .reset_keeps = true};
inline constexpr ConfigKey kPictureWidth{
    .section = kPrizeSection, .name = "奖品图片宽", .panel_writes = true, .reset_keeps = true};
inline constexpr ConfigKey kPictureHeight{
    .section = kPrizeSection, .name = "奖品图片高", .panel_writes = true, .reset_keeps = true};
inline constexpr ConfigKey kHideButtons{
    .section = kPrizeSection, .name = "不显示按钮", .panel_writes = true, .reset_keeps = true};
inline constexpr ConfigKey kEffectsOff{.section = kPrizeSection, .name = "禁用特效", .panel_writes = true};
inline constexpr ConfigKey kMusicOn{.section = kPrizeSection, .name = "背景音乐"};
inline constexpr ConfigKey kPassword{.section = kPrizeSection, .name = "password"};

// Designated winners, prepared outside the program and never written by it: letter number n
// (a = 0 ... x = 23) belongs to level n mod 8 + 1, slot n div 8 + 1.
inline constexpr std::array<ConfigKey, 24> kDesignatedKeys = {
    detail::designated("a"), detail::designated("b"), detail::designated("c"), detail::designated("d"),
    detail::designated("e"), detail::designated("f"), detail::designated("g"), detail::designated("h"),
    detail::designated("i"), detail::designated("j"), detail::designated("k"), detail::designated("l"),
    detail::designated("m"), detail::designated("n"), detail::designated("o"), detail::designated("p"),
    detail::designated("q"), detail::designated("r"), detail::designated("s"), detail::designated("t"),
    detail::designated("u"), detail::designated("v"), detail::designated("w"), detail::designated("x"),
};

// Level 1 to 8, slot 1 to 3.
constexpr const ConfigKey& designated_key(int level, int slot) {
    return kDesignatedKeys[(slot - 1) * 8 + level - 1];
}

// Face, size and colour of one label, written together by the font menu.
struct FontKeys {
    ConfigKey face;
    ConfigKey size;
    ConfigKey colour;
};

namespace detail {
constexpr FontKeys font(std::string_view face, std::string_view size, std::string_view colour) {
    return {{.section = kFontSection, .name = face},
            {.section = kFontSection, .name = size},
            {.section = kFontSection, .name = colour}};
}
}  // namespace detail

inline constexpr FontKeys kMainTitleFont = detail::font("主标题字体", "主标题字体大小", "主标题字体颜色");
inline constexpr FontKeys kSubtitleFont = detail::font("副标题字体", "副标题字体大小", "副标题字体颜色");
inline constexpr FontKeys kWinnersFont = detail::font("中奖人字体", "中奖人字体大小", "中奖人字体颜色");
inline constexpr FontKeys kCongratulationFont = detail::font("恭喜字体", "恭喜字体大小", "恭喜字体颜色");

// Left and top of one movable element, written together by layout editing.
struct PositionKeys {
    ConfigKey left;
    ConfigKey top;
};

namespace detail {
constexpr PositionKeys position(std::string_view left, std::string_view top) {
    return {{.section = kPositionSection, .name = left}, {.section = kPositionSection, .name = top}};
}
}  // namespace detail

inline constexpr PositionKeys kMainTitlePlace = detail::position("标签1左边", "标签1顶边");
inline constexpr PositionKeys kSubtitlePlace = detail::position("标签2左边", "标签2顶边");
inline constexpr PositionKeys kWinnersPlace = detail::position("标签_中奖人左边", "标签_中奖人顶边");
inline constexpr PositionKeys kCongratulationPlace =
    detail::position("透明标签_恭喜左边", "透明标签_恭喜顶边");
inline constexpr PositionKeys kSelectorPlace = detail::position("组合框1左边", "组合框1顶边");
inline constexpr PositionKeys kProgressPlace =
    detail::position("透明标签_抽取进度左边", "透明标签_抽取进度顶边");
inline constexpr PositionKeys kLevelCaptionPlace =
    detail::position("透明标签_奖项等级左边", "透明标签_奖项等级顶边");
inline constexpr PositionKeys kStartPlace = detail::position("超级按钮_开始左边", "超级按钮_开始顶边");
inline constexpr PositionKeys kStopPlace = detail::position("超级按钮_停止左边", "超级按钮_停止顶边");
inline constexpr PositionKeys kButtonHandlePlace =
    detail::position("透明标签_按钮移动左边", "透明标签_按钮移动顶边");
inline constexpr PositionKeys kPrizePicturePlace = detail::position("图片框_奖品左边", "图片框_奖品顶边");

// Every key above once, prize settings first in the order the interface reset writes them.
// What lists or checks keys as a whole (the tests among them) goes through this.
inline constexpr std::size_t kConfigKeyCount = 8 * 3 + 10 + 24 + 4 * 3 + 11 * 2;

constexpr std::array<ConfigKey, kConfigKeyCount> all_config_keys() {
    std::array<ConfigKey, kConfigKeyCount> keys{};
    std::size_t n = 0;
    for (const LevelKeys& level : kLevelKeys) keys[n++] = level.quota;
    for (const LevelKeys& level : kLevelKeys) keys[n++] = level.name;
    for (const LevelKeys& level : kLevelKeys) keys[n++] = level.batch;
    for (const ConfigKey& key : {kMainTitle, kSubtitle, kFrameDelay, kRepeats, kPictureWidth, kPictureHeight,
                                 kHideButtons, kEffectsOff, kMusicOn, kPassword})
        keys[n++] = key;
    for (const ConfigKey& key : kDesignatedKeys) keys[n++] = key;
    for (const FontKeys& font : {kMainTitleFont, kSubtitleFont, kWinnersFont, kCongratulationFont})
        for (const ConfigKey& key : {font.face, font.size, font.colour}) keys[n++] = key;
    for (const PositionKeys& place : {kMainTitlePlace, kSubtitlePlace, kWinnersPlace, kCongratulationPlace,
                                      kSelectorPlace, kProgressPlace, kLevelCaptionPlace, kStartPlace,
                                      kStopPlace, kButtonHandlePlace, kPrizePicturePlace})
        for (const ConfigKey& key : {place.left, place.top}) keys[n++] = key;
    return keys;
}

}  // namespace tirabel::store
