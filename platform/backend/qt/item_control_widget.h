// The widget of a control the backend paints itself from the model (the
// tree, the list and its header). Its client area is the model's: a point
// of the widget is the same point for the model, so a click goes to the
// model at the place the user clicked and the model's hit test decides
// what was hit. Mouse buttons, moves and the wheel become the control's
// mouse and scroll messages; keys reach it through the input filter, and
// characters typed follow them here.
#pragma once

#include "repaint_throttle.h"

#include "platform/ui/ui_types.h"

#include <QWidget>

namespace qtui {

class ItemControlWidget : public QWidget {
public:
    ItemControlWidget(HWND window, QWidget* parent);

    HWND Window() const { return m_window; }
    // The model changed: repaint soon.
    void RequestRepaint() { m_repaint.Request(); }

protected:
    // Controls without scrolling leave the wheel to the widget below.
    void setTakesWheel(bool takes) { m_takesWheel = takes; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    HWND m_window;
    RepaintThrottle m_repaint;
    bool m_takesWheel = true;
    QPoint m_wheelRest;  // the part of the wheel's turn not yet a notch
};

} // namespace qtui
