#include "console/results_window.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextOption>
#include <QTimer>

#include "board/widest_fields.h"
#include "draw/results_log.h"
#include "platform/fonts.h"
#include "platform/screen_cover.h"
#include "platform/screen_placement.h"
#include "store/file_io.h"
#include "text/long_path.h"
#include "text/utf8_path.h"
#include "widgets/text_access.h"
#include "widgets/transparent_label.h"
#include "widgets/window_parts.h"

namespace tirabel::console {

namespace {

const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
constexpr int kTitleHeight = 128;
constexpr int kScrollIntervalMs = 500;

// The results text in aligned columns: the fields of the winners' entries (the parts between
// their tabs) each start at one x, a full-width character after the widest of the field before,
// and the table stands in the middle of the page. Text without tabs is centred line by line.
class ResultsText final : public QPlainTextEdit {
public:
    explicit ResultsText(QWidget* parent) : QPlainTextEdit(parent) {}

    void show_results(const QString& text) {
        setPlainText(text);
        QTextOption option = document()->defaultTextOption();
        table_width_ = -1;
        if (!text.contains(QLatin1Char('\t'))) {
            option.setAlignment(Qt::AlignHCenter);
            option.setTabs({});
        } else {
            // The widest entries of each field, found in one pass however long the results are,
            // then measured as drawn.
            board::WidestFields widest(font());
            for (QString line : text.split(QLatin1Char('\n'))) {
                if (!line.contains(QLatin1Char('\t'))) continue;  // a forfeit's note is no winner's entry
                if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
                widest.add(line);
            }
            const QFontMetricsF fm(font());
            const qreal gap = fm.horizontalAdvance(QStringLiteral("中"));
            QList<QTextOption::Tab> stops;
            qreal x = 0;
            for (const QStringList& field : widest.widest()) {
                if (x > 0) stops.append(QTextOption::Tab(x, QTextOption::LeftTab));
                qreal width = 0;
                for (const QString& entry : field) width = std::max(width, fm.horizontalAdvance(entry));
                x += width + gap;
            }
            table_width_ = x - gap;
            option.setAlignment(Qt::AlignLeft);
            option.setTabs(stops);
        }
        document()->setDefaultTextOption(option);
        centre_table();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        centre_table();
    }

private:
    void centre_table() {
        const int room = width() - verticalScrollBar()->sizeHint().width();
        setViewportMargins(table_width_ < 0 ? 0 : std::max(0, static_cast<int>((room - table_width_) / 2)), 0,
                           0, 0);
    }

    qreal table_width_ = -1;  // none: not a table
};

QString results_file_text(const widgets::WindowParts& window) {
    store::FileBytes file = store::read_file_bytes(
        window.run_directory / text::utf8_path(draw::kResultsFileName), store::kListLimit);
    if (file.status != store::ReadStatus::ok) return {};
    return QString::fromStdString(draw::results_page_text(file.bytes));
}

}  // namespace

ResultsWindow::ResultsWindow(const widgets::WindowParts& window, QRect screen)
    : QDialog(&window.widget, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("ResultsWindow"));
    setModal(true);
    setWindowTitle(QString());
    QPalette p = palette();
    p.setColor(QPalette::Window, kRed);
    setPalette(p);
    setAutoFillBackground(true);

    // Page first, then the title across the top, then the text below it.
    setGeometry(screen);

    title_ = new widgets::TransparentLabel(this);
    title_->setObjectName(QStringLiteral("透明标签_中奖结果"));
    title_->setGeometry(0, 5, screen.width(), kTitleHeight);
    title_->set_text_colour(kYellow);
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    title_->setFont(platform::design_font(QStringLiteral("黑体"), 53, true));
    title_->setMouseTracking(true);
    title_->installEventFilter(this);
    title_->setText(widgets::widget_text(window.controls.main_title) + QStringLiteral("抽奖结果"));

    // Wider than the screen by 25 pixels on each side: its borders and its scroll bar lie
    // outside the page, and the names roll as on a plain page.
    auto* text = new ResultsText(this);
    text_ = text;
    text_->setObjectName(QStringLiteral("编辑框1"));
    text_->setGeometry(-25, title_->height() + 10, screen.width() + 50,
                       screen.height() - title_->height() - 12);
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text_->setFont(platform::design_font(QStringLiteral("宋体"), 35, false));
    text_->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette tp = text_->palette();
    tp.setColor(QPalette::Base, kRed);
    tp.setColor(QPalette::Text, kYellow);
    text_->setPalette(tp);
    text_->viewport()->installEventFilter(this);
    text->show_results(results_file_text(window));

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("时钟1"));
    connect(timer_, &QTimer::timeout, this, &ResultsWindow::scroll_results);
    timer_->start(kScrollIntervalMs);
}

void ResultsWindow::scroll_results() {
    text_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

bool ResultsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        accept();
        return true;
    }
    if (watched == title_ && event->type() == QEvent::MouseMove)
        title_->setToolTip(QStringLiteral("双击本窗口任意位置关闭本页面！"));
    return QDialog::eventFilter(watched, event);
}

void ResultsWindow::mouseDoubleClickEvent(QMouseEvent*) { accept(); }

void ResultsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Like the main window, the page covers its screen to the device pixel.
    platform::cover_screen_exactly(*this);
}

void show_results(const widgets::WindowParts& window) {
    // The main window's screen, where the audience looks: not the desktop's origin, which
    // with a projector beside the laptop lies on the laptop.
    QRect screen(0, 0, 1024, 768);
    if (QScreen* s = platform::screen_of(&window.widget)) screen = s->geometry();
    ResultsWindow page(window, screen);
    page.exec();
}

void export_results(const widgets::WindowParts& window) {
    std::error_code ec;
    const std::filesystem::path file = window.run_directory / text::utf8_path(draw::kResultsFileName);
    if (!std::filesystem::is_regular_file(text::long_path(file), ec)) return;
    window.platform.shell.open_document(QString::fromStdString(text::utf8_string(file)));
}

}  // namespace tirabel::console
