// Repaints of a widget whose model may change many times in a row (a
// worker filling a tree sends one message per item): every request is
// honoured, but at most once per frame, so a burst of changes costs a few
// repaints, not one each.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <unordered_map>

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

// The same for whole windows: Qt paints a window's changed widgets and
// puts them on the screen each time its event loop runs, and a worker
// that sends the page a message per hit or per folder runs it thousands
// of times a second; a progress bar even paints at once on each change.
// Watching every event of the application, this lets a window's paint
// through at most once per frame; one asked for sooner is made at the
// frame's end, with everything changed meanwhile.
class WindowPaintThrottle : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Window {
        QElapsedTimer last;
        bool pending = false;
    };
    std::unordered_map<QObject*, Window> m_windows;
};

} // namespace qtui
