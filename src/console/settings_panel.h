#pragma once
// The prize settings panel: a framed panel on the main window holding the eight prize levels,
// the picture size, the rolling speed and the three options. Hidden until the password
// window opens it.
#include <QObject>
#include <QString>

#include "widgets/controls.h"
#include "widgets/window_parts.h"

class QFrame;
class QGroupBox;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QTimer;

namespace tirabel::console {

class SettingsPanel : public QObject {
    Q_OBJECT
public:
    explicit SettingsPanel(const widgets::WindowParts& window);

    // Shown only through the password window.
    void show_panel();
    void close_panel();
    // Clicked event of 按钮_保存.
    void save_settings();
    // Clicked events of 选择框_不显示按钮 and 选择框_禁用特效.
    void apply_hide_buttons();
    void apply_disable_effects();

    QFrame* frame() const { return controls_.frame; }
    QGroupBox* group() const { return controls_.group; }
    // The panel's controls, as created.
    const widgets::PanelControls& controls() const { return controls_; }
    QTimer* picture_timer() const { return picture_timer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create_controls();
    void connect_controls();

    widgets::WindowParts window_;
    widgets::PanelControls controls_;
    QTimer* picture_timer_ = nullptr;
};

// 图片框_奖品 takes the width and height typed in the panel.
void apply_picture_box_size(const widgets::WindowParts& window);

}  // namespace tirabel::console
