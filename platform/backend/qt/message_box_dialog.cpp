// Message boxes as Qt message boxes: the caption, the text (never read as
// markup), the icon and the buttons of the box's type, its default button.
// Like the platform's, a box with a Cancel button is cancelled by Escape
// and its close box, an OK box answers OK to them, and a Yes/No or
// Abort/Retry/Ignore box cannot be escaped or closed.
#include "modal_requests.h"

#include "modal_outcome.h"
#include "model_access.h"

#include "platform/ui/ui_thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>

#include <map>
#include <vector>

namespace qtui {
namespace {

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonChoice> buttonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon iconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Keeps Escape and the close box from a box that has no way out but its
// buttons.
class NoEscapeFilter : public QObject {
public:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return false;
    }
};

// The desktop draws the caption in the box's title bar, beside the
// window's icon and buttons, in a bold title font; Qt sizes a box by its
// text and buttons, so a short text would cut a longer caption. The box
// is made at least as wide as the caption needs.
void fitCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    grid->addItem(new QSpacerItem(CaptionWidth(box.windowTitle(), box.style()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

int CaptionWidth(const QString& caption, const QStyle* style)
{
    QFont title = QApplication::font("QMdiSubWindowTitleBar");
    title.setBold(true);
    // Room for the window's icon and three buttons, one title bar's height each.
    const int bar = std::max(24, style->pixelMetric(QStyle::PM_TitleBarHeight));
    return QFontMetrics(title).horizontalAdvance(caption) + 4 * bar;
}

int RunMessageBox(const MessageBoxRequest& request, QWidget* owner)
{
    auto* box = new QMessageBox(owner);
    box->setWindowTitle(ToQString(request.caption));
    box->setTextFormat(Qt::PlainText);
    box->setText(ToQString(request.text));
    box->setIcon(iconOf(request.type));
    fitCaption(*box);

    const std::vector<ButtonChoice> choices = buttonsOf(request.type);
    std::map<QAbstractButton*, int> answers;
    std::vector<QPushButton*> buttons;
    QAbstractButton* escape = nullptr;
    for (const ButtonChoice& choice : choices) {
        QPushButton* button = box->addButton(choice.button);
        buttons.push_back(button);
        answers[button] = choice.answer;
        if (choice.answer == IDCANCEL || (choices.size() == 1 && choice.answer == IDOK))
            escape = button;
    }
    const std::size_t defaultIndex = (request.type & MB_DEFBUTTON2) != 0 && choices.size() > 1 ? 1 : 0;
    box->setDefaultButton(buttons[defaultIndex]);
    NoEscapeFilter noEscape;
    if (escape != nullptr) {
        box->setEscapeButton(escape);
    } else {
        box->setWindowFlag(Qt::WindowCloseButtonHint, false);
        box->installEventFilter(&noEscape);
    }

    auto outcome = std::make_shared<ModalOutcome>();
    QObject::connect(box, &QMessageBox::finished, box, [box, answers, escape, outcome](int) {
        QAbstractButton* clicked = box->clickedButton();
        if (clicked == nullptr)
            clicked = escape;
        auto it = answers.find(clicked);
        outcome->Answer(it == answers.end() ? 0 : it->second);
    });
    WatchForLoss(box, outcome);
    // A box of a page not shown yet (one that reports while it sets
    // itself up) stands over the window the user sees, not where the
    // page has no place yet.
    QWidget* shown = owner;
    while (shown != nullptr && !shown->isVisible())
        shown = shown->parentWidget();
    if (shown != nullptr && shown != owner) {
        box->adjustSize();
        box->move(shown->frameGeometry().center() - QPoint(box->width() / 2, box->height() / 2));
    }
    QPointer<QMessageBox> alive(box);
    box->show();
    ui::RunModalLoop([outcome] { return outcome->done; });
    if (!alive.isNull()) {
        box->removeEventFilter(&noEscape);
        delete box;
    }
    return outcome->answered ? outcome->answer : 0;
}

} // namespace qtui
