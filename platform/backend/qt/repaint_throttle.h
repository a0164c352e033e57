// Repaints of a widget whose model may change many times in a row (a
// worker filling a tree sends one message per item): every request is
// honoured, but at most once per frame, so a burst of changes costs a few
// repaints, not one each.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

class QWidget;

namespace qtui {

class RepaintThrottle {
public:
    explicit RepaintThrottle(QWidget* widget);

    // The widget is repainted now if it was not for a frame, else once at
    // the end of the frame.
    void Request();

    static constexpr int kFrameMilliseconds = 16;

private:
    void repaint();

    QWidget* m_widget;
    QTimer m_timer;
    QElapsedTimer m_last;
};

} // namespace qtui
