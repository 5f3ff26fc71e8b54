#pragma once
// The small modal window in front of the settings panel: enter with the password, or change it.
#include <QDialog>
#include <string>

#include "widgets/window_parts.h"

class QLineEdit;

namespace tirabel::console {

class SettingsPanel;

class PasswordWindow : public QDialog {
    Q_OBJECT
public:
    // The right password opens `panel`.
    PasswordWindow(const widgets::WindowParts& window, SettingsPanel& panel);

    // Clicked events of 按钮_登陆 and 按钮_修改密码.
    void enter_settings();
    void change_password();

    QLineEdit* password_field() const { return field_; }

private:
    std::string current_password() const;

    widgets::WindowParts window_;
    SettingsPanel& panel_;
    QLineEdit* field_ = nullptr;
    std::string remembered_;
};

// Menu item 奖项设置: opens the password window modally.
void open_password_window(const widgets::WindowParts& window, SettingsPanel& panel);

}  // namespace tirabel::console
