/*
 * Picks the view for a model window: any window without WS_CHILD is a top-level view, and children
 * are matched by their class name in lower case. A class with no match gets a plain widget that
 * follows only the base view's font, rectangle, enabled state and visibility.
 */
#include "view_factory.h"

#include "button_view.h"
#include "combo_box_view.h"
#include "edit_view.h"
#include "image_button_view.h"
#include "list_control_view.h"
#include "model_access.h"
#include "progress_view.h"
#include "static_view.h"
#include "top_level_view.h"
#include "tree_control_view.h"
#include "up_down_view.h"

#include "platform/ui/messages.h"
#include "platform/ui/window_system.h"

#include <QString>

namespace qtui {
namespace {

// A window of a class without a view of its own: its place and visibility.
class PlainView : public WindowView {
public:
    PlainView(ViewHost& host, HWND window) : WindowView(host, window)
    {
        // The widget is a child of the parent window's widget, so it sits inside the parent's
        // view.
        SetWidget(new QWidget(host.WidgetOf(GetParent(window))));
    }
};

} // namespace

std::unique_ptr<WindowView> MakeView(ViewHost& host, HWND window)
{
    // The style is read once, when the view is made.
    if ((WindowStyle(window) & WS_CHILD) == 0)
        return std::make_unique<TopLevelView>(host, window);
    // Lowered so any spelling of a class name matches the names below.
    const QString name = ToQString(ui::ClassNameOf(window)).toLower();
    if (name == u"button")
        return std::make_unique<ButtonView>(host, window);
    if (name == u"static")
        return std::make_unique<StaticView>(host, window);
    if (name == u"edit")
        return std::make_unique<EditView>(host, window);
    if (name == u"combobox")
        return std::make_unique<ComboBoxView>(host, window);
    if (name == u"msctls_progress32")
        return std::make_unique<ProgressView>(host, window);
    if (name == u"msctls_updown32")
        return std::make_unique<UpDownView>(host, window);
    if (name == u"imagebutton")
        return std::make_unique<ImageButtonView>(host, window, ImageButtonView::Kind::Image);
    if (name == u"menubutton")
        return std::make_unique<ImageButtonView>(host, window, ImageButtonView::Kind::Menu);
    if (name == u"linkbutton")
        return std::make_unique<ImageButtonView>(host, window, ImageButtonView::Kind::Link);
    if (name == u"systreeview32")
        return std::make_unique<TreeControlView>(host, window);
    if (name == u"syslistview32")
        return std::make_unique<ListControlView>(host, window);
    if (name == u"sysheader32")
        return std::make_unique<HeaderControlView>(host, window);
    return std::make_unique<PlainView>(host, window);
}

} // namespace qtui
