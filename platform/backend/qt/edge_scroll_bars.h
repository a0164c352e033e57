// The scroll bars of a tree or list, laid over the right and bottom edges
// of the control: the model's client area is the whole control, so rows
// keep the places the model gives them and the bars cover what lies under
// them. The bars show the model's position; what the user does to them is
// reported as the position the user asked for, for the model to take.
#pragma once

#include <QRect>

#include <functional>

class QScrollBar;
class QWidget;

namespace qtui {

class EdgeScrollBars {
public:
    // `moved(vertical, position)` runs when the user moves a bar.
    EdgeScrollBars(QWidget* owner, std::function<void(bool vertical, int position)> moved);

    struct Range {
        bool shown = false;
        int maximum = 0;
        int page = 1;
        int step = 1;
        int value = 0;
    };
    // Shows the model's state inside `area` (the control less its border),
    // the bars `extent` pixels thick (0: as thick as the style has them).
    void Show(const QRect& area, const Range& vertical, const Range& horizontal, int extent = 0);

    QScrollBar* Vertical() const { return m_vertical; }
    QScrollBar* Horizontal() const { return m_horizontal; }

private:
    QScrollBar* m_vertical;
    QScrollBar* m_horizontal;
};

} // namespace qtui
