// Popup menus: a Qt menu made from the model's menu, its items with their
// texts, grey or checked states, separators and popups.
#include "modal_outcome.h"
#include "modal_requests.h"

#include "platform/ui/menu.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>

#include <vector>

namespace qtui {
namespace {

void addItems(QMenu& target, HMENU menu, int depth)
{
    // Menus are trees, but a menu that holds itself must not hang us.
    if (depth > 16)
        return;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if ((state & MF_SEPARATOR) != 0) {
            target.addSeparator();
            continue;
        }
        std::vector<wchar_t> text(static_cast<std::size_t>(GetMenuStringW(menu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION)) + 1);
        GetMenuStringW(menu, static_cast<UINT>(i), text.data(), static_cast<int>(text.size()), MF_BYPOSITION);
        const QString label = QString::fromWCharArray(text.data());
        if (HMENU popup = GetSubMenu(menu, i)) {
            addItems(*target.addMenu(label), popup, depth + 1);
            continue;
        }
        QAction* action = target.addAction(label);
        action->setData(static_cast<uint>(GetMenuItemID(menu, i)));
        action->setEnabled((state & (MF_GRAYED | MF_DISABLED)) == 0);
        if ((state & MF_CHECKED) != 0) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

} // namespace

UINT RunPopupMenu(HMENU menu, QWidget* anchor)
{
    auto* popup = new QMenu(anchor);
    addItems(*popup, menu, 0);
    auto outcome = std::make_shared<ModalOutcome>();
    // A chosen item closes the menu and is then triggered, within one event
    // of Qt's: both are recorded before the model's loop looks.
    QObject::connect(popup, &QMenu::triggered, popup, [outcome](QAction* action) {
        outcome->answer = static_cast<int>(action->data().toUInt());
        outcome->answered = true;
    });
    QObject::connect(popup, &QMenu::aboutToHide, popup, [outcome] { outcome->End(); });
    WatchForLoss(popup, outcome);
    QPointer<QMenu> alive(popup);
    const QPoint where = anchor != nullptr && !anchor->isWindow() ? anchor->mapToGlobal(QPoint(0, anchor->height()))
                                                                  : QCursor::pos();
    popup->popup(where);
    ui::RunModalLoop([outcome] { return outcome->done; });
    if (!alive.isNull())
        popup->deleteLater();
    return outcome->answered ? static_cast<UINT>(outcome->answer) : 0;
}

} // namespace qtui
