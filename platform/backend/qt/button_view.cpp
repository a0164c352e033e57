/*
 * Builds the Qt widget for a model button window from its type bits: a group box, a check box
 * (tri-state for the 3-state types), a radio button, or a push button for every other type. Clicks
 * are posted to the model as input. The subclasses switch off Qt's own toggling and radio
 * exclusivity, so the check state shown changes only in SyncContent, which reads BM_GETCHECK. Each
 * Sync method picks its work from the widget's actual class.
 */
#include "button_view.h"

#include "model_access.h"
#include "user_input.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/window_system.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace qtui {
namespace {

// The model toggles check boxes and radio buttons; Qt must not. Their
// whole rectangle takes the click, not only the box and the text.
class ModelCheckBox : public QCheckBox {
protected:
    // The empty override keeps a click from changing the state; the model's new state arrives
    // through SyncContent.
    void nextCheckState() override {}
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }
};

class ModelRadioButton : public QRadioButton {
protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint& point) const override { return rect().contains(point); }
};

Qt::CheckState checkStateOf(HWND window)
{
    // Any other reply, including an error, is shown as unchecked.
    switch (SendMessageW(window, BM_GETCHECK, 0, 0)) {
    case BST_CHECKED: return Qt::Checked;
    case BST_INDETERMINATE: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

} // namespace

// m_type is fixed at creation; later style changes reach only the default-button flag in
// SyncStyle.
ButtonView::ButtonView(ViewHost& host, HWND window) : WindowView(host, window), m_type(WindowStyle(window) & BS_TYPEMASK)
{
    QWidget* parent = host.WidgetOf(GetParent(window));
    QAbstractButton* button = nullptr;
    switch (m_type) {
    case BS_GROUPBOX: {
        auto* box = new QGroupBox(parent);
        // The controls it frames are its siblings: clicks pass through.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        SetWidget(box);
        // A group box returns early and gets no click connection.
        return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* box = new ModelCheckBox;
        box->setTristate(m_type == BS_3STATE || m_type == BS_AUTO3STATE);
        button = box;
        break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        auto* radio = new ModelRadioButton;
        // Not auto-exclusive, so Qt never unchecks sibling radios; the model does that.
        radio->setAutoExclusive(false);
        button = radio;
        break;
    }
    default: {
        auto* push = new QPushButton;
        // autoDefault is off so that focus alone never makes a button the default; only
        // BS_DEFPUSHBUTTON does, in SyncStyle.
        push->setAutoDefault(false);
        button = push;
        break;
    }
    }
    button->setParent(parent);
    // The button is the connection's context, so the connection ends with the widget.
    QObject::connect(button, &QAbstractButton::clicked, button, [window] { PostClick(window); });
    SetWidget(button);
}

void ButtonView::SyncStyle(DWORD style)
{
    if (auto* push = qobject_cast<QPushButton*>(Widget()))
        push->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    // A group box never takes focus; other buttons take tab focus only with WS_TABSTOP.
    if (m_type == BS_GROUPBOX)
        Widget()->setFocusPolicy(Qt::NoFocus);
    else
        Widget()->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

void ButtonView::SyncText()
{
    if (auto* box = qobject_cast<QGroupBox*>(Widget()))
        box->setTitle(WindowText(Window()));
    else if (auto* button = qobject_cast<QAbstractButton*>(Widget()))
        button->setText(WindowText(Window()));
}

void ButtonView::SyncContent()
{
    // ModelCheckBox matches here as a QCheckBox.
    if (auto* box = qobject_cast<QCheckBox*>(Widget()))
        box->setCheckState(checkStateOf(Window()));
    else if (auto* radio = qobject_cast<QRadioButton*>(Widget()))
        radio->setChecked(checkStateOf(Window()) == Qt::Checked);
}

} // namespace qtui
