/*
 * Turns the Qt input of a widget that a control paints from the model into messages posted to that
 * control's window. The left and right buttons post button messages at the widget's own point, and
 * moves post WM_MOUSEMOVE with the buttons held. The wheel gathers its turn until it makes whole
 * notches, then posts one line-scroll message per line. Typed characters follow as WM_CHAR, and
 * repaints go through a throttle that each widget owns.
 */
#include "item_control_widget.h"

#include "user_input.h"

#include "platform/ui/messages.h"
#include "platform/ui/window_system.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace qtui {
namespace {

constexpr int kNotch = 120;  // a wheel's step, in eighths of a degree

// Posts one scroll message per line: up or left for a negative count, down or right for a positive
// one, and nothing for zero.
void postLines(HWND window, bool vertical, int lines)
{
    const WORD request = lines < 0 ? SB_LINEUP : SB_LINEDOWN;
    for (int i = 0; i < (lines < 0 ? -lines : lines); ++i)
        PostMessageW(window, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(request, 0), 0);
}

} // namespace

ItemControlWidget::ItemControlWidget(HWND window, QWidget* parent)
    : QWidget(parent), m_window(window), m_repaint(this)
{
    // Moves are reported even with no button held, so the model can follow the pointer.
    setMouseTracking(true);
    // Qt does not clear the widget before painting it, so each paintEvent must fill all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ItemControlWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        PostMouse(m_window, WM_LBUTTONDOWN, event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        PostMouse(m_window, WM_RBUTTONDOWN, event->position().toPoint());
}

void ItemControlWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        PostMouse(m_window, WM_LBUTTONUP, event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        PostMouse(m_window, WM_RBUTTONUP, event->position().toPoint());
}

void ItemControlWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click.
    if (event->button() == Qt::LeftButton)
        PostMouse(m_window, WM_LBUTTONDBLCLK, event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        PostMouse(m_window, WM_RBUTTONDOWN, event->position().toPoint());
}

void ItemControlWidget::mouseMoveEvent(QMouseEvent* event)
{
    PostMouse(m_window, WM_MOUSEMOVE, event->position().toPoint(), event->buttons());
}

void ItemControlWidget::wheelEvent(QWheelEvent* event)
{
    // An ignored wheel event goes on to the parent widget.
    if (!m_takesWheel) {
        event->ignore();
        return;
    }
    m_wheelRest += event->angleDelta();
    // Integer division keeps only whole notches. For example, a rest of y = 300 gives down = -2
    // (up two notches) and leaves 60 in the rest. Qt's positive delta means up, hence the minus.
    const int down = -(m_wheelRest.y() / kNotch);
    const int right = -(m_wheelRest.x() / kNotch);
    m_wheelRest -= QPoint(-right * kNotch, -down * kNotch);
    // Lines per notch come from the desktop's setting. With 3, the two notches above post six
    // SB_LINEUP messages.
    const int lines = QApplication::wheelScrollLines();
    postLines(m_window, true, down * lines);
    postLines(m_window, false, right * lines);
    event->accept();
}

void ItemControlWidget::keyPressEvent(QKeyEvent* event)
{
    // The key itself went to the model on its way here; the characters it
    // typed follow it.
    for (const QChar ch : event->text())
        if (ch.isPrint())
            PostMessageW(m_window, WM_CHAR, static_cast<WPARAM>(ch.unicode()), 1);
    // Accepted, so the key goes no further up the widget tree.
    event->accept();
}

void ItemControlWidget::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

} // namespace qtui
