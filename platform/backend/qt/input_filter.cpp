#include "input_filter.h"

#include "key_codes.h"
#include "user_input.h"
#include "window_view.h"

#include "platform/ui/window_system.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace qtui {
namespace {

// The model window that a widget belongs to: its own, or that of the
// nearest widget above it in the same window (parts of a control).
HWND modelWindowOf(QWidget* widget)
{
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (HWND window = WindowView::WindowOfWidget(w))
            return window;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

bool InputFilter::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn) {
        if (HWND window = WindowView::WindowOfWidget(widget); window != nullptr && !widget->isWindow())
            PostFocus(window);
        return false;
    }
    if (!isInput(type))
        return false;
    const HWND window = modelWindowOf(widget);
    if (window == nullptr)
        return false;
    const HWND topLevel = WindowView::WindowOfWidget(widget->window());
    if (topLevel != nullptr && !IsWindowEnabled(topLevel)) {
        event->ignore();  // a close that is not accepted leaves the window open
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // A key goes to the focused widget first and then, unused, to those
    // above it: the model hears of it once, from the first.
    QWidget* focus = QApplication::focusWidget();
    if (widget != focus && !(focus == nullptr && widget->isWindow()))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const WPARAM virtualKey = VirtualKeyOf(key->key(), key->modifiers());
    if (virtualKey != 0)
        PostKey(window, virtualKey, type == QEvent::KeyPress, key->isAutoRepeat());
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
}

} // namespace qtui
