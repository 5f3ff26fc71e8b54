#pragma once
// Every modal dialog of the program goes through this interface, so tests can script answers
// and record what was asked.
#include <QRegion>
#include <QRgb>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace tirabel::platform {

// Caption of a message box when none is named.
inline const QString kDefaultCaption = QStringLiteral("信息：");

struct FontChoice {
    QString face;
    int point_size = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    QRgb colour = 0xff000000;  // QRgb form (alpha in the top byte)
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Modal message with one OK button.
    virtual void message(const QString& text, const QString& caption = kDefaultCaption) = 0;
    // Modal OK/Cancel question; true for OK.
    virtual bool ok_cancel(const QString& text, const QString& caption) = 0;
    // Modal single-line text input with OK/Cancel; the entered text on OK, nullopt on Cancel.
    virtual std::optional<QString> input_text(const QString& prompt, const QString& caption,
                                              const QString& prefill) = 0;
    // Open-file dialog. `filter` is in the design form "描述(*.ext)|*.ext" (pairs separated by
    // '|'); the chosen file's full path, or nullopt when cancelled.
    virtual std::optional<QString> open_file(const QString& filter) = 0;
    // Font dialog with effects and colour, opened on `initial`; the choice, or nullopt.
    virtual std::optional<FontChoice> choose_font(const FontChoice& initial) = 0;

    // What the hall is reading on the screen, in global coordinates (the winners on the board):
    // message and OK/Cancel boxes open where they cover none of it, as far as their screen has
    // room. Asked each time such a box opens; none (an empty function) by default.
    void keep_clear_of(std::function<QRegion()> area) { keep_clear_ = std::move(area); }
    QRegion keep_clear() const { return keep_clear_ ? keep_clear_() : QRegion(); }

private:
    std::function<QRegion()> keep_clear_;
};

// "图形文件(*.jpg)|*.jpg" -> "图形文件(*.jpg)" (Qt's name filter form), pairs joined by ";;".
QString to_qt_filter(const QString& design_filter);

}  // namespace tirabel::platform
