#pragma once
// The small modal window in front of the settings panel: enter with the password, or change it.
#include <QDialog>
#include <string>

class QLineEdit;

namespace tirabel::app {
class MainWindow;
}

namespace tirabel::console {

class PasswordWindow : public QDialog {
    Q_OBJECT
public:
    explicit PasswordWindow(app::MainWindow& window);

    // Clicked events of 按钮_登陆 and 按钮_修改密码.
    void enter_settings();
    void change_password();

    QLineEdit* password_field() const { return field_; }

private:
    std::string current_password() const;

    app::MainWindow& window_;
    QLineEdit* field_ = nullptr;
    std::string remembered_;
};

// Menu item 奖项设置: opens the password window modally.
void open_password_window(app::MainWindow& window);

}  // namespace tirabel::console
