#include "edge_scroll_bars.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace qtui {
namespace {

void apply(QScrollBar* bar, const EdgeScrollBars::Range& range, const QRect& place)
{
    const QSignalBlocker quiet(bar);
    bar->setRange(0, std::max(range.maximum, range.value));
    bar->setPageStep(std::max(1, range.page));
    bar->setSingleStep(std::max(1, range.step));
    bar->setValue(range.value);
    if (range.shown)
        bar->setGeometry(place);
    bar->setVisible(range.shown);
}

} // namespace

EdgeScrollBars::EdgeScrollBars(QWidget* owner, std::function<void(bool, int)> moved)
    : m_vertical(new QScrollBar(Qt::Vertical, owner)), m_horizontal(new QScrollBar(Qt::Horizontal, owner))
{
    for (QScrollBar* bar : {m_vertical, m_horizontal}) {
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        const bool vertical = bar == m_vertical;
        // Only what the user does: the bar's position then is the one
        // asked for, not yet the model's.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, vertical, moved](int action) {
            if (action != QAbstractSlider::SliderNoAction)
                moved(vertical, bar->sliderPosition());
        });
    }
}

void EdgeScrollBars::Show(const QRect& area, const Range& vertical, const Range& horizontal, int extent)
{
    if (extent <= 0)
        extent = m_vertical->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_vertical);
    const int right = vertical.shown ? extent : 0;
    const int bottom = horizontal.shown ? extent : 0;
    apply(m_vertical, vertical, QRect(area.right() + 1 - extent, area.top(), extent, area.height() - bottom));
    apply(m_horizontal, horizontal, QRect(area.left(), area.bottom() + 1 - extent, area.width() - right, extent));
}

} // namespace qtui
