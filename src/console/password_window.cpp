/*
 * A modal password dialog that guards the settings panel and changes the stored password. The
 * stored value is unscrambled and compared byte for byte with the typed text. The typed text is
 * converted with text_bytes, and a new password is converted to GBK before being scrambled and
 * written. open_password_window builds the dialog on the stack and runs exec, so each opening
 * rereads the stored password.
 */
#include "console/password_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <filesystem>
#include <system_error>

#include "console/prize_pictures.h"
#include "console/settings_panel.h"
#include "platform/screen_placement.h"
#include "store/config_keys.h"
#include "store/text_scrambler.h"
#include "text/utf8_path.h"
#include "widgets/text_access.h"
#include "widgets/window_parts.h"

namespace tirabel::console {
namespace {

// The password field shows every typed character as "*", not as the style's own dot.
class MaskWithStars : public QProxyStyle {
public:
    // Parented to the field, so the style is deleted along with it.
    explicit MaskWithStars(QObject* owner) { setParent(owner); }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

PasswordWindow::PasswordWindow(const widgets::WindowParts& window, SettingsPanel& panel)
    : QDialog(&window.widget, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                  Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      window_(window),
      panel_(panel) {
    setObjectName(QStringLiteral("PasswordWindow"));
    setWindowTitle(QStringLiteral("密码设置！"));
    setModal(true);
    setFixedSize(380, 180);
    // When no screen is found for the main window, the dialog is placed wherever Qt puts it.
    if (QScreen* screen = platform::screen_of(&window.widget)) platform::centre_on(*this, *screen);

    auto* prompt = new QLabel(QStringLiteral("输入密码(初始密码为空)："), this);
    prompt->setObjectName(QStringLiteral("标签1"));
    prompt->setGeometry(8, 24, 144, 32);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("编辑框1"));
    field_->setGeometry(160, 24, 192, 32);
    field_->setEchoMode(QLineEdit::Password);
    field_->setStyle(new MaskWithStars(field_));
    auto* enter = new QPushButton(QStringLiteral("进入设置"), this);
    enter->setObjectName(QStringLiteral("按钮_登陆"));
    enter->setGeometry(85, 80, 80, 32);
    // Return in the field presses "进入设置". The second button is kept from becoming the default when
    // it has focus.
    enter->setDefault(true);
    auto* change = new QPushButton(QStringLiteral("修改密码"), this);
    change->setObjectName(QStringLiteral("按钮_修改密码"));
    change->setGeometry(209, 80, 80, 32);
    change->setAutoDefault(false);
    connect(enter, &QPushButton::clicked, this, &PasswordWindow::enter_settings);
    connect(change, &QPushButton::clicked, this, &PasswordWindow::change_password);
    field_->setFocus();

    // Refreshed again in change_password before the comparison, so a password written since
    // construction is the one checked.
    remembered_ = current_password();
}

std::string PasswordWindow::current_password() const {
    return store::TextScrambler::unscramble(window_.config.read(store::kPassword));
}

void PasswordWindow::enter_settings() {
    // A mismatch shows a message and leaves the dialog open for another try.
    if (widgets::text_bytes(field_) != current_password()) {
        window_.platform.dialogs.message(QStringLiteral("密码不正确！请重新输入。"));
        return;
    }
    panel_.show_panel();
    std::error_code ec;
    // A failure to create the folder is caught in ec and not reported, so entering still succeeds.
    std::filesystem::create_directories(window_.run_directory / text::utf8_path(kPictureFolder), ec);
    accept();
}

void PasswordWindow::change_password() {
    // The old password must be typed into the field before a new one can be set.
    remembered_ = current_password();
    platform::Dialogs& dialogs = window_.platform.dialogs;
    if (remembered_ != widgets::text_bytes(field_)) {
        dialogs.message(QStringLiteral("请在密码框输入原始密码后再修改！"));
        return;
    }
    // If the input box is cancelled, remembered_ keeps the old password, and that is what is
    // scrambled and written back.
    if (auto entered =
            dialogs.input_text(QStringLiteral("请输入密码"), QStringLiteral("请输入密码"), QString()))
        remembered_ = widgets::to_gbk(*entered);
    draw::RandomSource& random = window_.platform.random;
    draw::Clock& clock = window_.platform.clock;
    // The callback reseeds the source from the clock's milliseconds and returns random.uniform(0,
    // 5) each time scramble calls it.
    const std::string stored = store::TextScrambler::scramble(remembered_, [&] {
        random.reseed(clock.tick_ms());
        return static_cast<int>(random.uniform(0, 5));
    });
    window_.config.write(store::kPassword, stored);
    // The dialog closes only when something was stored. An empty result shows a message and the
    // dialog stays open.
    if (!stored.empty()) {
        dialogs.message(QStringLiteral("设置成功！请牢记您的密码！"));
        accept();
    } else {
        dialogs.message(QStringLiteral("您没有设置任何密码！"));
    }
}

void open_password_window(const widgets::WindowParts& window, SettingsPanel& panel) {
    PasswordWindow dialog(window, panel);
    dialog.exec();
}

}  // namespace tirabel::console
