// The Qt side of the platform layer, and the test doubles the other widget tests rely on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mixed_audio.h"
#include "platform/qt_platform.h"
#include "platform/sound_engine.h"
#include "support/manual_clock.h"
#include "support/qt_path.h"
#include "support/qt_printers.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace tirabel {
namespace {

using platform::FontChoice;
using testing::ScriptedDialogs;

// --- open-file filter --------------------------------------------------------------------------

TEST(ToQtFilter, ConvertsDesignFiltersToQtNameFilters) {
    struct Case {
        const char* design;
        const char* qt;
    };
    // A design filter is description|pattern pairs; Qt's are joined by ";;", with a pattern list
    // that is ";"-separated becoming space-separated inside parentheses, and a trailing "|" adding
    // no filter.
    const Case cases[] = {
        {"图形文件(*.jpg)|*.jpg", "图形文件(*.jpg)"},
        {"音乐文件(*.mp3)|*.mp3", "音乐文件(*.mp3)"},
        // Qt filters by the parenthesised list at the end of the text: it must be there.
        {"图形文件|*.jpg", "图形文件 (*.jpg)"},
        {"图片|*.jpg;*.jpeg", "图片 (*.jpg *.jpeg)"},
        {"图片(*.jpg *.jpeg)|*.jpg; *.jpeg", "图片(*.jpg *.jpeg)"},
        // A description naming another pattern must not hide the real one.
        {"文本(*.txt)|*.jpg", "文本(*.txt) (*.jpg)"},
        {"图形文件(*.jpg)|*.jpg|音乐文件(*.mp3)|*.mp3", "图形文件(*.jpg);;音乐文件(*.mp3)"},
        {"|*.jpg", "(*.jpg)"},
        {"所有文件", "所有文件 (*)"},
        {"图形文件(*.jpg)|*.jpg|", "图形文件(*.jpg)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::to_qt_filter(QString::fromUtf8(c.design)), QString::fromUtf8(c.qt)) << c.design;
    }
}

// --- real dialogs, answered from a timer while they are up ---------------------------------------

void send_key(QWidget* target, int key) {
    // A press alone, delivered at once; no release follows.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

class ModalDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // Shown so dialogs opened over it have a parent on a screen.
        parent_.resize(640, 480);
        parent_.show();
    }

    // Runs `act` on the modal window once it is up; call it right before opening the dialog.
    // Each call polls with a timer of its own: Qt does not fire a timer again while its handler
    // runs, and `act` may open a further dialog and poll for that one.
    void when_modal(std::function<void(QWidget*)> act) {
        // The fixture owns every timer, so the raw pointer the handler captures stays valid until
        // the test ends.
        auto* timer = pollers_.emplace_back(std::make_unique<QTimer>()).get();
        // Shared so the handler's copy keeps the start time alive as long as the connection.
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        QObject::connect(timer, &QTimer::timeout, [timer, waited, act = std::move(act)] {
            // Null until the dialog's own loop has shown it, so each tick before then only waits.
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                // After five seconds the poll stops and records a failure instead of ticking
                // forever.
                if (waited->elapsed() > 5000) {
                    timer->stop();
                    ADD_FAILURE() << "no modal dialog came up";
                }
                return;
            }
            // Stopped before act runs, so this poller acts once; a dialog act opens needs its own
            // when_modal.
            timer->stop();
            act(modal);
        });
        timer->start(5);
    }

    // Declared before dialogs_ so it is built first and its address is good when dialogs_ takes
    // it.
    QWidget parent_;
    platform::QtDialogs dialogs_{&parent_};

private:
    std::vector<std::unique_ptr<QTimer>> pollers_;
};

TEST_F(ModalDialogs, MessageShowsTextAndCaptionWithOneOkButton) {
    struct Case {
        QString caption;  // empty: the default caption
        QString expected_caption;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("信息：")},
        {QStringLiteral("提示"), QStringLiteral("提示")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected_caption.toStdString());
        QString title, text;
        // -1 so a box that never came up fails the count check.
        qsizetype buttons = -1;
        bool plain = false, owned = false;
        // Runs inside message()'s modal loop; the values are captured by reference and checked
        // after message returns.
        when_modal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A fatal assertion here leaves only the lambda, not the test.
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            buttons = box->buttons().size();
            plain = box->textFormat() == Qt::PlainText;
            owned = box->parentWidget() == &parent_;
            ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
            box->button(QMessageBox::Ok)->click();
        });
        // Markup in a name must show as typed.
        const QString message = QStringLiteral("<b>张三</b> 已中奖");
        // The one-argument call tests the default caption, expected to be "信息：".
        if (c.caption.isEmpty()) {
            dialogs_.message(message);
        } else {
            dialogs_.message(message, c.caption);
        }
        EXPECT_EQ(title, c.expected_caption);
        EXPECT_EQ(text, message);
        EXPECT_EQ(buttons, 1);
        EXPECT_TRUE(plain);
        EXPECT_TRUE(owned);
    }
}

TEST_F(ModalDialogs, OkCancelIsTrueOnlyForOk) {
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> answer;
        bool expected;
    };
    // Return must take OK as the default button; Escape and closing the window count as Cancel.
    const Case cases[] = {
        {"OK button", [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); }, true},
        {"Cancel button", [](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); }, false},
        {"Return takes the default", [](QMessageBox* box) { send_key(box, Qt::Key_Return); }, true},
        {"Escape", [](QMessageBox* box) { send_key(box, Qt::Key_Escape); }, false},
        {"window closed", [](QMessageBox* box) { box->close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        qsizetype buttons = -1;
        when_modal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            buttons = box->buttons().size();
            c.answer(box);
        });
        EXPECT_EQ(dialogs_.ok_cancel(QStringLiteral("确定要退出吗？"), QStringLiteral("退出")), c.expected);
        EXPECT_EQ(title, QStringLiteral("退出"));
        // Exactly OK and Cancel.
        EXPECT_EQ(buttons, 2);
    }
}

// Told what the hall is reading, a message or OK/Cancel box opens on its parent's screen clear
// of it, and in the middle of the screen when there is nothing to keep clear.
TEST_F(ModalDialogs, MessageBoxesOpenClearOfWhatTheHallReads) {
    QScreen* screen = parent_.screen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    // A board over the middle of the screen, from a little below its top to near its bottom.
    const QRegion board(area.adjusted(area.width() / 10, area.height() / 4, -area.width() / 10, -30));
    const struct {
        const char* name;
        std::function<void()> open;
    } boxes[] = {
        {"message", [this] { dialogs_.message(QStringLiteral("参与抽奖名单已经抽取完毕！")); }},
        {"OK/Cancel",
         [this] { dialogs_.ok_cancel(QStringLiteral("确定放弃当前中奖人？"), QStringLiteral("提示")); }},
    };
    for (const auto& b : boxes) {
        for (const bool keep_clear : {true, false}) {
            SCOPED_TRACE(std::string(b.name) +
                         (keep_clear ? ", a board to keep clear of" : ", nothing to keep clear of"));
            // The callback captures the local board by reference, which is why it is cleared after
            // the loop.
            dialogs_.keep_clear_of(keep_clear ? std::function<QRegion()>([&] { return board; }) : nullptr);
            QRect placed;
            when_modal([&](QWidget* modal) {
                // The frame geometry includes the title bar, so that too must stay off the board
                // and on the screen.
                placed = modal->frameGeometry();
                modal->close();
            });
            b.open();
            // Stays empty if no dialog came up.
            ASSERT_FALSE(placed.isEmpty());
            EXPECT_TRUE(area.contains(placed)) << ::testing::PrintToString(placed);
            if (keep_clear) {
                EXPECT_FALSE(board.intersects(placed))
                    << ::testing::PrintToString(placed) << " covers the board";
            } else {
                // One pixel of slack for integer rounding of the centres.
                EXPECT_LE(std::abs(placed.center().x() - area.center().x()), 1)
                    << ::testing::PrintToString(placed);
                EXPECT_LE(std::abs(placed.center().y() - area.center().y()), 1)
                    << ::testing::PrintToString(placed);
            }
        }
    }
    dialogs_.keep_clear_of(nullptr);
}

TEST_F(ModalDialogs, InputTextReturnsTheTypedTextOnOkAndNothingOnCancel) {
    struct Case {
        const char* name;
        QString typed;
        bool accept;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"typed text, blanks kept", QStringLiteral(" 新密码 "), true, QStringLiteral(" 新密码 ")},
        {"empty text is still an answer", QString(), true, QString()},
        {"cancel", QStringLiteral("abc"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString title, prefill;
        bool clear_text = false;
        when_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            auto* edit = dialog->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            prefill = edit->text();
            // The prompt asks for a password, yet the text is shown as typed, not masked.
            clear_text = edit->echoMode() == QLineEdit::Normal;
            edit->setText(c.typed);
            c.accept ? dialog->accept() : dialog->reject();
        });
        const auto answer = dialogs_.input_text(QStringLiteral("请输入密码"), QStringLiteral("请输入密码"),
                                                QStringLiteral("旧"));
        EXPECT_EQ(answer, c.expected);
        if (answer) {
            // A null and an empty QString compare equal, so only isNull tells an empty OK from
            // Cancel.
            EXPECT_FALSE(answer->isNull()) << "OK with an empty field must not look like Cancel";
        }
        EXPECT_EQ(title, QStringLiteral("请输入密码"));
        EXPECT_EQ(prefill, QStringLiteral("旧"));
        EXPECT_TRUE(clear_text);
    }
}

TEST_F(ModalDialogs, OpenFileOffersTheConvertedFilterAndReturnsTheChosenPath) {
    testing::TempDir dir;
    dir.write("奖品.jpg", "jpeg bytes");
    QStringList filters;
    when_modal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        // The directory is set first so the bare file is selected where it lies.
        dialog->setDirectory(testing::qt_path(dir.path()));
        dialog->selectFile(testing::qt_path(dir.file("奖品.jpg")));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides its override
    });
    EXPECT_EQ(dialogs_.open_file(QStringLiteral("图形文件(*.jpg)|*.jpg")),
              testing::qt_path(dir.file("奖品.jpg")));
    // The design filter reaches Qt through to_qt_filter as a single name filter.
    EXPECT_EQ(filters, QStringList{QStringLiteral("图形文件(*.jpg)")});

    // Rejecting the file dialog must give no path.
    when_modal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(dialogs_.open_file(QStringLiteral("音乐文件(*.mp3)|*.mp3")), std::nullopt);
}

class FontDialog : public ModalDialogs {
protected:
    // The modal window wraps a QFontDialog named "font_picker" beside its own colour controls.
    static QFontDialog* picker(QWidget* modal) { return modal->findChild<QFontDialog*>("font_picker"); }

    // The cases name installed families; DejaVu comes with fontconfig on Debian, Noto CJK with
    // our setup script.
    static bool dejavu_installed() {
        return QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans")) &&
               QFontDatabase::hasFamily(QStringLiteral("DejaVu Serif"));
    }

    static FontChoice plain_12pt(const QString& face) {
        FontChoice choice;
        choice.face = face;
        choice.point_size = 12;
        // A colour that is not black, so a choice that drops it shows.
        choice.colour = qRgb(0x12, 0x34, 0x56);
        return choice;
    }
};

bool same_choice(const FontChoice& a, const FontChoice& b) {
    return a.face == b.face && a.point_size == b.point_size && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline && a.strikeout == b.strikeout && a.colour == b.colour;
}

TEST_F(FontDialog, ConfirmingUntouchedGivesBackTheInitialChoice) {
    if (!dejavu_installed()) GTEST_SKIP() << "needs fonts-dejavu-core";
    struct Case {
        const char* name;
        FontChoice initial;
        bool shown_as_given;  // the family has a style of that weight and slant
    };
    // Bold, italic and underline at 28 points, all carried through an untouched dialog.
    FontChoice bold_italic = plain_12pt(QStringLiteral("DejaVu Serif"));
    bold_italic.bold = bold_italic.italic = bold_italic.underline = true;
    bold_italic.point_size = 28;
    // The CJK family has no italic style, so the picker cannot show italic, yet the choice must
    // keep it.
    FontChoice drawn_italic = plain_12pt(QStringLiteral("Noto Sans CJK SC"));
    drawn_italic.italic = drawn_italic.strikeout = true;
    const Case cases[] = {
        // Not installed: the list shows a substitute, whose name must not leak out.
        {"substituted face", plain_12pt(QStringLiteral("宋体")), true},
        // Its style list starts with "Oblique" and has no "Normal".
        {"upright face listed after its oblique", plain_12pt(QStringLiteral("DejaVu Sans")), true},
        {"bold italic underlined", bold_italic, true},
        {"italic of a family without an italic style", drawn_italic, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFont shown;
        when_modal([&](QWidget* modal) {
            ASSERT_NE(picker(modal), nullptr);
            // Read before accepting, so it is what the picker showed for the initial choice.
            shown = picker(modal)->currentFont();
            qobject_cast<QDialog*>(modal)->accept();
        });
        const auto choice = dialogs_.choose_font(c.initial);
        ASSERT_TRUE(choice.has_value());
        EXPECT_TRUE(same_choice(*choice, c.initial))
            << choice->face.toStdString() << " " << choice->point_size << " bold " << choice->bold
            << " italic " << choice->italic << " underline " << choice->underline << " strikeout "
            << choice->strikeout << " colour " << std::hex << choice->colour;
        if (c.shown_as_given) {
            EXPECT_EQ(shown.bold(), c.initial.bold) << shown.styleName().toStdString();
            EXPECT_EQ(shown.italic(), c.initial.italic) << shown.styleName().toStdString();
        }
    }
}

TEST_F(FontDialog, ChineseFamiliesHeadTheListAndTheShownOneStaysSelected) {
    if (!dejavu_installed()) GTEST_SKIP() << "needs fonts-dejavu-core";
    QStringList families;
    QString selected;
    when_modal([&](QWidget* modal) {
        ASSERT_NE(picker(modal), nullptr);
        // The first list view inside the picker is taken as the family list; value(0) gives null
        // when there is none.
        auto* list = picker(modal)->findChildren<QListView*>().value(0);
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < list->model()->rowCount(); ++row)
            families << list->model()->index(row, 0).data().toString();
        selected = list->currentIndex().data().toString();
        qobject_cast<QDialog*>(modal)->reject();
    });
    dialogs_.choose_font(plain_12pt(QStringLiteral("DejaVu Serif")));
    // A family counts as Chinese when it supports simplified Chinese.
    auto chinese = [](const QString& f) {
        return QFontDatabase::writingSystems(f).contains(QFontDatabase::SimplifiedChinese);
    };
    // Finding a non-Chinese family after the first one and none later means the Chinese families
    // form one unbroken head of the list.
    const auto first_other = std::find_if_not(families.begin(), families.end(), chinese);
    ASSERT_NE(first_other, families.begin())
        << "no Chinese family first: " << families.join(", ").toStdString();
    EXPECT_TRUE(std::none_of(first_other, families.end(), chinese)) << families.join(", ").toStdString();
    EXPECT_TRUE(families.contains(QStringLiteral("DejaVu Serif")));
    EXPECT_EQ(selected, QStringLiteral("DejaVu Serif"));
}

TEST_F(FontDialog, ReturnsFaceSizeEffectsAndColourChosen) {
    if (!dejavu_installed()) GTEST_SKIP() << "needs fonts-dejavu-core";
    QString swatch_style;
    when_modal([&](QWidget* modal) {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSize(20);
        font.setBold(true);
        font.setItalic(true);
        font.setUnderline(true);
        font.setStrikeOut(true);
        ASSERT_NE(picker(modal), nullptr);
        picker(modal)->setCurrentFont(font);

        // Registered before the click, since the click opens the colour dialog modally and blocks
        // until it is answered; the outer poller has already stopped.
        when_modal([](QWidget* colours) {
            auto* dialog = qobject_cast<QColorDialog*>(colours);
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentColor(QColor(255, 0, 0));
            dialog->accept();
        });
        auto* colour_button = modal->findChild<QPushButton*>("colour_button");
        ASSERT_NE(colour_button, nullptr);
        EXPECT_EQ(colour_button->text(), QStringLiteral("颜色..."));
        colour_button->click();
        // Read after the colour dialog closed, so the swatch should show the red picked.
        swatch_style = modal->findChild<QLabel*>("colour_swatch")->styleSheet();
        qobject_cast<QDialog*>(modal)->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // Starts from DejaVu Sans at 12 points; every field returned must come from what was set in
    // the dialog.
    const auto choice = dialogs_.choose_font(plain_12pt(QStringLiteral("DejaVu Sans")));
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->face, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(choice->point_size, 20);
    EXPECT_TRUE(choice->bold);
    EXPECT_TRUE(choice->italic);
    EXPECT_TRUE(choice->underline);
    EXPECT_TRUE(choice->strikeout);
    EXPECT_EQ(choice->colour, qRgb(255, 0, 0));
    EXPECT_TRUE(swatch_style.contains(QStringLiteral("#ff0000"))) << swatch_style.toStdString();
}

TEST_F(FontDialog, KeysInsideTheFontPartCloseTheWholeDialog) {
    struct Case {
        const char* name;
        int key;
        bool confirmed;
    };
    const Case cases[] = {{"Escape cancels", Qt::Key_Escape, false},
                          {"Return confirms", Qt::Key_Return, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        when_modal([&](QWidget* modal) {
            ASSERT_NE(picker(modal), nullptr);
            // The first line edit in the picker is taken as its family field.
            auto* family_edit = picker(modal)->findChild<QLineEdit*>();
            ASSERT_NE(family_edit, nullptr);
            // Delivered at once, so by the time it returns the whole dialog should be gone from
            // the modal stack.
            send_key(family_edit, c.key);
            // Had the key only closed the inner part, the dialog would still be up: end it here
            // so the test fails instead of hanging.
            if (QApplication::activeModalWidget() == modal) {
                ADD_FAILURE() << "the dialog stayed open";
                qobject_cast<QDialog*>(modal)->reject();
            }
        });
        EXPECT_EQ(dialogs_.choose_font(plain_12pt(QStringLiteral("DejaVu Sans"))).has_value(), c.confirmed);
    }
}

// --- clock and audio ----------------------------------------------------------------------------

TEST(QtClock, PausesOnlyForPositiveTimesAndRunsPostedEvents) {
    platform::QtClock clock;
    QElapsedTimer watch;
    watch.start();
    clock.pause(-5);  // as an unsigned sleep this would never end
    clock.pause(0);
    // Neither negative nor zero pause may wait noticeably.
    EXPECT_LT(watch.elapsed(), 1000);

    // The 64-bit tick difference after a 20 ms pause must be at least 20.
    const std::uint64_t before = clock.tick_ms();
    clock.pause(20);
    EXPECT_GE(clock.tick_ms() - before, 20u);

    bool delivered = false;
    // A zero-time single shot is only posted; process_events must deliver it.
    QTimer::singleShot(0, [&] { delivered = true; });
    clock.process_events();
    EXPECT_TRUE(delivered);
}

// What the engine asked of an output, and what the output's streams took.
struct OutputUse {
    // Atomic because the sound thread updates these while the test thread reads them.
    std::atomic<int> opens{0};
    std::atomic<long long> bytes_taken{0};
};

// The real output, counted. Shared with the sound thread, which may outlive the audio.
class CountedOutput final : public platform::SoundOutput {
public:
    CountedOutput(std::unique_ptr<platform::SoundOutput> real, std::shared_ptr<OutputUse> use)
        : real_(std::move(real)), use_(std::move(use)) {}
    // Counts every attempt, including those that give no stream because there is no server.
    std::unique_ptr<platform::SoundStream> open(int buffer_ms) override {
        ++use_->opens;
        std::unique_ptr<platform::SoundStream> stream = real_->open(buffer_ms);
        // A failed open stays null, so the engine sees the same failure as from the real output.
        if (!stream) return nullptr;
        return std::make_unique<CountedStream>(std::move(stream), use_);
    }

private:
    class CountedStream final : public platform::SoundStream {
    public:
        CountedStream(std::unique_ptr<platform::SoundStream> real, std::shared_ptr<OutputUse> use)
            : real_(std::move(real)), use_(std::move(use)) {}
        qint64 writable() override { return real_->writable(); }
        void write(const char* data, qint64 bytes) override {
            // Counted before forwarding, so bytes the real stream takes are included.
            use_->bytes_taken += bytes;
            real_->write(data, bytes);
        }

    private:
        std::unique_ptr<platform::SoundStream> real_;
        std::shared_ptr<OutputUse> use_;
    };

    std::unique_ptr<platform::SoundOutput> real_;
    std::shared_ptr<OutputUse> use_;
};

// Points the PulseAudio protocol (the program's and Qt Multimedia's) at a server that is not
// there while the test runs, whatever runs on the machine.
class NoSoundServer {
public:
    explicit NoSoundServer(const std::filesystem::path& folder)
        : had_(qEnvironmentVariableIsSet("PULSE_SERVER")), before_(qgetenv("PULSE_SERVER")) {
        // A socket path in the temporary folder that nothing creates, so every connection attempt
        // fails.
        qputenv("PULSE_SERVER",
                QByteArray("unix:") + QByteArray::fromStdString((folder / "no-server").string()));
    }
    ~NoSoundServer() {
        if (had_)
            qputenv("PULSE_SERVER", before_);
        else
            qunsetenv("PULSE_SERVER");
    }
    // Not copyable, so the environment is restored once.
    NoSoundServer(const NoSoundServer&) = delete;
    NoSoundServer& operator=(const NoSoundServer&) = delete;

private:
    bool had_;
    QByteArray before_;
};

TEST(MixedAudio, WithoutASoundServerOrFileNothingFailsOrHangs) {
    testing::TempDir dir;
    const NoSoundServer no_server(dir.path());
    // A file under the music name whose bytes are no MP3.
    dir.write("wav/bjyy.mp3", "not really an mp3");
    // The window thread never waits for the sound server: every call returns at once. A second
    // is room enough for a loaded machine, and far below what a wait for a server would take.
    constexpr qint64 kPromptMs = 1000;
    qint64 slowest_ms = 0;
    std::string slowest_call;
    // Runs one call, records it as the slowest when it took at least as long as the slowest so
    // far, and fails on any exception.
    auto timed = [&](const char* call, const std::function<void()>& what) {
        QElapsedTimer watch;
        watch.start();
        EXPECT_NO_THROW(what()) << call;
        if (watch.elapsed() >= slowest_ms) {
            slowest_ms = watch.elapsed();
            slowest_call = call;
        }
    };
    // Stopping must work on an engine that never opened an output.
    timed("stop_all before anything was made", [] {
        platform::MixedAudio fresh;
        fresh.stop_all();
    });
    // The output of the program on Linux, and the one through Qt Multimedia it has elsewhere.
    for (bool through_qt : {false, true}) {
        SCOPED_TRACE(through_qt ? "Qt Multimedia" : "PulseAudio protocol");
        // Shared by the test, the counting output and the sound thread.
        auto use = std::make_shared<OutputUse>();
        std::unique_ptr<platform::MixedAudio> audio;
        timed("making it", [&] {
            // Either Qt Multimedia's output or the default one, wrapped so opens and bytes are
            // counted.
            audio = std::make_unique<platform::MixedAudio>(std::make_unique<CountedOutput>(
                through_qt ? platform::qt_sound_output() : platform::default_sound_output(), use));
        });
        timed("prepare", [&] { audio->prepare(); });
        timed("play a tick", [&] { audio->play(platform::Sound::Tick); });
        timed("play a tick again", [&] { audio->play(platform::Sound::Tick); });
        timed("play the result", [&] { audio->play(platform::Sound::Result); });
        timed("loop a missing file",
              [&] { audio->loop_music(testing::qt_path(dir.file("wav/missing.mp3"))); });
        timed("loop a file that is no music",
              [&] { audio->loop_music(testing::qt_path(dir.file("wav/bjyy.mp3"))); });
        timed("loop it again", [&] { audio->loop_music(testing::qt_path(dir.file("wav/bjyy.mp3"))); });
        timed("play a clip", [&] { audio->play_clip(QByteArray(11025, '\x80')); });
        timed("replace the clip playing", [&] { audio->play_clip(QByteArray(100, '\x40')); });
        // An empty clip must be accepted like any other.
        timed("play an empty clip", [&] { audio->play_clip(QByteArray()); });
        // The engine goes on trying the output (twice a second) while there is none.
        QElapsedTimer watch;
        watch.start();
        // Pumps events in 20 ms slices, for at most 20 seconds, until a second open attempt is
        // seen.
        while (use->opens < 2 && watch.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_GE(use->opens, 2) << "the output was not tried again within 20 s";
        timed("play a tick after the tries", [&] { audio->play(platform::Sound::Tick); });
        timed("play a clip after the tries", [&] { audio->play_clip(QByteArray(500, '\x90')); });
        timed("stop the clip", [&] { audio->stop_clip(); });
        timed("stop the clip again", [&] { audio->stop_clip(); });
        timed("stop all", [&] { audio->stop_all(); });
        timed("stop all again", [&] { audio->stop_all(); });
        timed("ending it", [&] { audio.reset(); });
        // Nothing was heard: there was no server to take a sample.
        EXPECT_EQ(use->bytes_taken, 0);
    }
    // One bound covers every call on both outputs.
    EXPECT_LT(slowest_ms, kPromptMs) << "the slowest call: " << slowest_call;
}

// The messages that reach the handler installed before the quiet one, as "type:text".
std::vector<std::string>& passed_messages() {
    // A static, because the message handler is a plain function pointer and its lambda cannot
    // capture.
    static std::vector<std::string> messages;
    return messages;
}

TEST(QuietSoundMessages, OnlyTheNoSoundServerWarningsAreLeftOut) {
    // Cleared since the static list outlives the test.
    passed_messages().clear();
    // Installed first, so it is the handler the quiet one hands messages on to.
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        passed_messages().push_back(std::to_string(static_cast<int>(type)) + ":" + m.toStdString());
    });
    // Installed last, it sees every message first and passes on what it keeps.
    platform::install_quiet_sound_messages();
    // Exactly this warning text is dropped.
    qWarning("No audio device detected");
    qWarning("PulseAudioService: pa_context_connect() failed");
    qWarning("No audio device detected here either");  // not Qt's message: a real one
    qWarning("Cannot open the music file");
    qCritical("No audio device detected");  // worse than a warning: shown
    // Puts back the handler that was there before the test, removing both of this test's.
    qInstallMessageHandler(before);
    const std::string warning = std::to_string(static_cast<int>(QtWarningMsg)) + ":";
    const std::string critical = std::to_string(static_cast<int>(QtCriticalMsg)) + ":";
    // Only exact matches of the two warnings are left out; a longer text, another warning and a
    // critical all pass, in order.
    EXPECT_EQ(passed_messages(), (std::vector<std::string>{warning + "No audio device detected here either",
                                                           warning + "Cannot open the music file",
                                                           critical + "No audio device detected"}));
}

// --- the doubles ----------------------------------------------------------------------------------

TEST(ScriptedDialogs, AnswersInTheOrderAskedAndRecordsEveryCall) {
    ScriptedDialogs dialogs;
    // Queued answers: OK/Cancel gets false, then the true queued below.
    dialogs.answer_ok_cancel(false);
    dialogs.answer_input(QStringLiteral("abc"));
    dialogs.answer_open_file(QStringLiteral("/tmp/a.jpg"));

    // An OK/Cancel asked from inside a message box gets the second answer, not the first.
    bool nested_answer = true;
    // The hook runs on the next message; the message it sends itself does not run the hook again.
    dialogs.set_message_hook([&] {
        nested_answer = dialogs.ok_cancel(QStringLiteral("内层"), QStringLiteral("c2"));
        dialogs.message(QStringLiteral("不再进入钩子"));
    });
    dialogs.answer_ok_cancel(true);
    // The outer question takes the first queued answer, false.
    EXPECT_FALSE(dialogs.ok_cancel(QStringLiteral("外层"), QStringLiteral("c1")));
    // This message runs the hook, whose nested question gets the second answer, true.
    dialogs.message(QStringLiteral("消息"));
    EXPECT_TRUE(nested_answer);

    EXPECT_EQ(dialogs.input_text(QStringLiteral("p"), QStringLiteral("c"), QStringLiteral("pre")),
              QStringLiteral("abc"));
    EXPECT_EQ(dialogs.open_file(QStringLiteral("f")), QStringLiteral("/tmp/a.jpg"));
    // Empty queues: OK, and cancel for everything else.
    EXPECT_TRUE(dialogs.ok_cancel(QStringLiteral("q"), QStringLiteral("c")));
    EXPECT_EQ(dialogs.input_text(QStringLiteral("p"), QStringLiteral("c"), QString()), std::nullopt);
    EXPECT_EQ(dialogs.open_file(QStringLiteral("f")), std::nullopt);
    EXPECT_EQ(dialogs.choose_font(FontChoice{}), std::nullopt);

    // Messages are recorded in call order, the one sent from the hook after the one that ran it.
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("消息"), QStringLiteral("不再进入钩子")}));
    EXPECT_EQ(dialogs.captions(ScriptedDialogs::Kind::Message),
              (QStringList{platform::kDefaultCaption, platform::kDefaultCaption}));
    EXPECT_EQ(dialogs.texts(ScriptedDialogs::Kind::OkCancel),
              (QStringList{QStringLiteral("外层"), QStringLiteral("内层"), QStringLiteral("q")}));
    // Calls are outer OK/Cancel, message, inner OK/Cancel, hook's message, then the first input at
    // index 4.
    EXPECT_EQ(dialogs.calls()[4].prefill, QStringLiteral("pre"));
    // The font call is recorded even though it was answered with nothing.
    EXPECT_EQ(dialogs.count(ScriptedDialogs::Kind::Font), 1);
}

TEST(ManualClock, MovesOnlyOnPausesAndReportsEachFrame) {
    // Starts at 100 ms.
    testing::ManualClock clock(100);
    std::vector<int> seen;
    // The callback gets the zero-based index of each process_events call.
    clock.on_process_events([&](int index) { seen.push_back(index); });
    // Only the positive pause moves time: 100 + 30, plus the advance of 7 below, gives 137.
    clock.pause(30);
    clock.pause(-5);
    clock.pause(0);
    clock.process_events();
    clock.advance(7);
    clock.process_events();
    EXPECT_EQ(clock.tick_ms(), 137u);
    // Every pause is recorded as asked, negative and zero included.
    EXPECT_EQ(clock.pauses(), (std::vector<int>{30, -5, 0}));
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(clock.process_events_calls(), 2);
}

}  // namespace
}  // namespace tirabel
