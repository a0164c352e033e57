/*
 * Limits repaints to one per frame of kFrameMilliseconds: RepaintThrottle for one widget whose
 * owner calls Request, WindowPaintThrottle as an application event filter on top-level windows'
 * UpdateRequest events. Both let a paint through at once when a frame has passed since the last,
 * otherwise defer one to the frame's end and drop requests made meanwhile.
 */
#include "repaint_throttle.h"

#include <QCoreApplication>
#include <QEvent>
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
    // With no paint yet, since counts as a full frame, so the first request paints at once; a
    // request 10 ms after a paint waits the remaining 6 ms.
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

bool WindowPaintThrottle::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType() ||
        !static_cast<QWidget*>(watched)->isWindow())
        return false;
    // The entry is erased when the window is destroyed, so its pointer key never outlives it.
    auto [it, added] = m_windows.try_emplace(watched);
    if (added)
        connect(watched, &QObject::destroyed, this, [this, watched] { m_windows.erase(watched); });
    Window& window = it->second;
    if (window.pending)
        return true;
    const qint64 since = window.last.isValid() ? window.last.elapsed() : RepaintThrottle::kFrameMilliseconds;
    if (since >= RepaintThrottle::kFrameMilliseconds) {
        window.last.restart();
        return false;
    }
    // What Qt marked to paint stays marked; the request made at the
    // frame's end paints it all.
    window.pending = true;
    QTimer::singleShot(static_cast<int>(std::max<qint64>(1, RepaintThrottle::kFrameMilliseconds - since)), watched,
                       [this, watched] {
                           auto found = m_windows.find(watched);
                           if (found == m_windows.end())
                               return;
                           found->second.pending = false;
                           // Invalidated so that the request sent below counts as a full frame and
                           // passes this same filter.
                           found->second.last.invalidate();
                           QEvent request(QEvent::UpdateRequest);
                           QCoreApplication::sendEvent(watched, &request);
                       });
    return true;
}

} // namespace qtui
