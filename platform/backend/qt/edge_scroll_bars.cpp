#include "edge_scroll_bars.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>

#include <algorithm>

namespace qtui {
namespace {

// The desktop's bars, with a thumb darker than the groove it runs in: the
// style's own thumb is lighter than its groove, and the darker rest of the
// groove reads as a thumb on the wrong side of the bar.
class BarStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || bar == nullptr || bar->minimum >= bar->maximum)
            return;
        const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
        if (thumb.isEmpty())
            return;
        const bool pressed = (bar->activeSubControls & SC_ScrollBarSlider) != 0 && (bar->state & State_Sunken) != 0;
        painter->save();
        painter->setPen(option->palette.color(QPalette::Dark));
        painter->setBrush(option->palette.color(pressed ? QPalette::Dark : QPalette::Mid));
        painter->drawRect(thumb.adjusted(1, 1, -2, -2));
        painter->restore();
    }
};

QStyle* barStyle()
{
    // One for every bar, going with the application that made it.
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = new BarStyle;
        style->setParent(qApp);
    }
    return style.data();
}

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
        bar->setStyle(barStyle());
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
