#include "repaint_throttle.h"

#include <QWidget>

#include <algorithm>

namespace qtui {

RepaintThrottle::RepaintThrottle(QWidget* widget) : m_widget(widget)
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, widget, [this] { repaint(); });
}

void RepaintThrottle::Request()
{
    if (m_timer.isActive())
        return;
    const qint64 since = m_last.isValid() ? m_last.elapsed() : kFrameMilliseconds;
    if (since >= kFrameMilliseconds) {
        repaint();
        return;
    }
    m_timer.start(static_cast<int>(std::max<qint64>(1, kFrameMilliseconds - since)));
}

void RepaintThrottle::repaint()
{
    m_last.restart();
    // Qt merges this with any other update before the next paint.
    m_widget->update();
}

} // namespace qtui
