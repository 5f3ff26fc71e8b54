// Modal dialogs of the program on Qt Widgets. Texts are shown as plain text: messages may carry
// names from the pool, which must never be read as markup.
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "platform/qt_platform.h"
#include "platform/screen_placement.h"

namespace tirabel::platform {

namespace {

const QString kOkText = QStringLiteral("确定");
const QString kCancelText = QStringLiteral("取消");

// A font dialog used as a plain child widget of our own dialog, which adds the colour. Its keys
// go up to the outer dialog so Esc and Enter close that one instead of hiding this part alone.
class EmbeddedFontPicker final : public QFontDialog {
public:
    explicit EmbeddedFontPicker(QWidget* parent) : QFontDialog(parent) {
        setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        setWindowFlags(Qt::Widget);
        setSizeGripEnabled(false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
    void done(int) override {}
};

// The show texts are Chinese: the faces that can draw them head the family list, each part in
// the dialog's own order. The list is the dialog's first list view (then styles, then sizes);
// the entry shown stays selected.
void put_chinese_families_first(QFontDialog& picker) {
    for (QListView* view : picker.findChildren<QListView*>()) {
        auto* model = qobject_cast<QStringListModel*>(view->model());
        if (!model) continue;
        QStringList families = model->stringList();
        if (families.isEmpty() || !QFontDatabase::hasFamily(families.front())) continue;
        const QString current = view->currentIndex().data().toString();
        std::stable_partition(families.begin(), families.end(), [](const QString& family) {
            return QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese);
        });
        model->setStringList(families);
        const qsizetype row = families.indexOf(current);
        if (row >= 0) view->setCurrentIndex(model->index(static_cast<int>(row)));
        return;
    }
}

QFont to_qfont(const FontChoice& choice) {
    QFont font(choice.face);
    font.setPointSize(choice.point_size > 0 ? choice.point_size : 12);
    font.setBold(choice.bold);
    font.setItalic(choice.italic);
    font.setUnderline(choice.underline);
    font.setStrikeOut(choice.strikeout);
    return font;
}

// The installed style of `family` nearest to the wanted weight and slant, upright width first.
// The font dialog itself takes the first style in the list when none is called "Normal", which
// for some families is an oblique or condensed one.
QString nearest_style(const QString& family, bool bold, bool italic) {
    const auto has_any = [](const QString& style, std::initializer_list<const char*> words) {
        for (const char* word : words) {
            if (style.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
        }
        return false;
    };
    QString best;
    int best_score = std::numeric_limits<int>::max();
    for (const QString& style : QFontDatabase::styles(family)) {
        const bool slanted = QFontDatabase::italic(family, style) || has_any(style, {"italic", "oblique"});
        int score = std::abs(QFontDatabase::weight(family, style) - (bold ? 700 : 400));
        if (slanted != italic) score += 10000;
        if (has_any(style, {"condensed", "expanded", "narrow", "wide", "compressed", "extended"}))
            score += 1000;
        if (score < best_score) {
            best_score = score;
            best = style;
        }
    }
    return best;
}

void show_swatch(QLabel& swatch, const QColor& colour) {
    swatch.setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(colour.name()));
}

}  // namespace

void QtDialogs::message(const QString& text, const QString& caption) {
    OnParentScreen<QMessageBox> box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(kOkText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.keep_clear_of(keep_clear());
    box.exec();
}

bool QtDialogs::ok_cancel(const QString& text, const QString& caption) {
    OnParentScreen<QMessageBox> box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                    parent_);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(kOkText);
    box.button(QMessageBox::Cancel)->setText(kCancelText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    box.keep_clear_of(keep_clear());
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Ok);
}

std::optional<QString> QtDialogs::input_text(const QString& prompt, const QString& caption,
                                             const QString& prefill) {
    OnParentScreen<QInputDialog> dialog(parent_);
    dialog.setWindowTitle(caption);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setLabelText(prompt);
    dialog.setTextValue(prefill);
    dialog.setOkButtonText(kOkText);
    dialog.setCancelButtonText(kCancelText);
    if (auto* label = dialog.findChild<QLabel*>()) label->setTextFormat(Qt::PlainText);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtDialogs::open_file(const QString& filter) {
    // Caption and start folder are the platform's defaults.
    OnParentScreen<QFileDialog> dialog(parent_, QString(), QString(), to_qt_filter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
}

std::optional<FontChoice> QtDialogs::choose_font(const FontChoice& initial) {
    OnParentScreen<QDialog> dialog(parent_);
    dialog.setWindowTitle(QStringLiteral("字体"));

    auto* picker = new EmbeddedFontPicker(&dialog);
    picker->setObjectName(QStringLiteral("font_picker"));
    QFont initial_font = to_qfont(initial);
    picker->setCurrentFont(initial_font);
    // A face such as "宋体" only exists through a substitute here: the list then shows the
    // substitute. Show the style that matches the initial weight and slant in that family.
    const QString shown_family = picker->currentFont().family();
    const QString style = nearest_style(shown_family, initial.bold, initial.italic);
    if (!style.isEmpty()) {
        initial_font.setFamily(shown_family);
        initial_font.setStyleName(style);
        picker->setCurrentFont(initial_font);
    }
    put_chinese_families_first(*picker);
    // Whatever the operator leaves alone comes back as it went in: the stored face name, and
    // bold and italic even where the family has no such style and they are only drawn so.
    const QString shown_style = picker->currentFont().styleName();

    QColor colour = QColor::fromRgb(initial.colour);
    auto* colour_button = new QPushButton(QStringLiteral("颜色..."), &dialog);
    colour_button->setObjectName(QStringLiteral("colour_button"));
    colour_button->setAutoDefault(false);
    auto* swatch = new QLabel(&dialog);
    swatch->setObjectName(QStringLiteral("colour_swatch"));
    swatch->setFixedSize(48, 20);
    show_swatch(*swatch, colour);
    QObject::connect(colour_button, &QPushButton::clicked, &dialog, [&dialog, &colour, swatch] {
        OnParentScreen<QColorDialog> colour_dialog(colour, &dialog);
        colour_dialog.setWindowTitle(QStringLiteral("颜色"));
        colour_dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (colour_dialog.exec() != QDialog::Accepted) return;
        colour = colour_dialog.selectedColor();
        show_swatch(*swatch, colour);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(kOkText);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(kCancelText);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* colour_row = new QHBoxLayout;
    colour_row->addWidget(colour_button);
    colour_row->addWidget(swatch);
    colour_row->addStretch();
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(picker);
    layout->addLayout(colour_row);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted) return std::nullopt;

    const QFont font = picker->currentFont();
    FontChoice choice;
    const bool same_family = font.family() == shown_family;
    const bool same_style = same_family && font.styleName() == shown_style;
    choice.face = same_family ? initial.face : font.family();
    choice.point_size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    if (choice.point_size <= 0) choice.point_size = initial.point_size;
    choice.bold = same_style ? initial.bold : font.bold();
    choice.italic = same_style ? initial.italic : font.italic();
    choice.underline = font.underline();
    choice.strikeout = font.strikeOut();
    choice.colour = colour.rgb();
    return choice;
}

}  // namespace tirabel::platform
