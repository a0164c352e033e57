/*
 * Mirrors a model combo box in a QComboBox. SyncContent copies the model's item strings and
 * current selection into the widget. An item the user picks is posted to the model as a selection,
 * after which the view is marked for a content sync, so the widget shows what the model chose.
 * Text changes resync the same way as content.
 */
#include "combo_box_view.h"

#include "model_access.h"
#include "user_input.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/window_system.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>
#include <vector>

namespace qtui {
namespace {

QStringList itemsOf(HWND window)
{
    QStringList items;
    // A negative count, such as an error, makes the loop run zero times.
    const auto count = static_cast<int>(SendMessageW(window, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto length = SendMessageW(window, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // Items whose length comes back negative are left out of the list.
        if (length < 0)
            continue;
        // One extra element for the terminating null.
        std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
        SendMessageW(window, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        items << QString::fromWCharArray(text.data());
    }
    return items;
}

} // namespace

ComboBoxView::ComboBoxView(ViewHost& host, HWND window) : WindowView(host, window)
{
    auto* combo = new QComboBox(host.WidgetOf(GetParent(window)));
    ViewHost* viewHost = &host;
    // activated fires only for the user's choice, not for setCurrentIndex in SyncContent.
    QObject::connect(combo, &QComboBox::activated, combo, [window, viewHost](int index) {
        PostSelection(window, index, [window, viewHost] {
            viewHost->MarkChanged(window, ChangeBit(ui::WindowChange::Content));
        });
    });
    SetWidget(combo);
}

void ComboBoxView::SyncStyle(DWORD style)
{
    Widget()->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

void ComboBoxView::SyncContent()
{
    auto* combo = static_cast<QComboBox*>(Widget());
    // Keeps the rebuild's signals from reaching listeners.
    const QSignalBlocker quiet(combo);
    const QStringList items = itemsOf(Window());
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    // An unchanged list is left as it is, and only the selection is reset.
    if (shown != items) {
        combo->clear();
        combo->addItems(items);
    }
    // When nothing is selected CB_GETCURSEL returns -1, and index -1 clears the shown selection.
    combo->setCurrentIndex(static_cast<int>(SendMessageW(Window(), CB_GETCURSEL, 0, 0)));
}

void ComboBoxView::SyncText() { SyncContent(); }

void ComboBoxView::SyncRectangle()
{
    const QRect rect = WindowRectangle(Window());
    // With a model rectangle 200 tall and a size hint of 24: min(200, max(24, 20)) = 24. A
    // rectangle only 16 tall gives 16.
    const int height = std::min(rect.height(), std::max(Widget()->sizeHint().height(), 20));
    Widget()->setGeometry(QRect(rect.topLeft(), QSize(rect.width(), height)));
}

} // namespace qtui
