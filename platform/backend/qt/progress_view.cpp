/*
 * Shows a model progress window as a text-less, unfocusable Qt progress bar; SyncContent reads the
 * range and position back through PBM_GETRANGE and PBM_GETPOS each time the view is brought up to
 * date.
 */
#include "progress_view.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/window_system.h"

#include <QProgressBar>

#include <algorithm>

namespace qtui {

ProgressView::ProgressView(ViewHost& host, HWND window) : WindowView(host, window)
{
    auto* bar = new QProgressBar(host.WidgetOf(GetParent(window)));
    bar->setTextVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);
    SetWidget(bar);
}

void ProgressView::SyncContent()
{
    auto* bar = static_cast<QProgressBar*>(Widget());
    PBRANGE range;
    SendMessageW(Window(), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    // An empty range shows an empty bar (Qt would show a busy one).
    if (range.iLow == range.iHigh) {
        bar->setRange(0, 1);
        bar->setValue(0);
        return;
    }
    // A reversed range such as 100..0 is shown as 0..100.
    bar->setRange(std::min(range.iLow, range.iHigh), std::max(range.iLow, range.iHigh));
    bar->setValue(static_cast<int>(SendMessageW(Window(), PBM_GETPOS, 0, 0)));
}

} // namespace qtui
