/*
 * Base of every view: it keeps the model window and its widget, tags the widget with the window's
 * handle so any widget can be traced back to its window, and turns a change mask into calls to the
 * per-aspect Sync methods in a fixed order. The defaults set the font, the geometry, the enabled
 * state and the visibility.
 */
#include "window_view.h"

#include "model_access.h"

#include "platform/ui/messages.h"

#include <QVariant>

namespace qtui {
namespace {

constexpr const char* kWindowProperty = "qtuiModelWindow";

} // namespace

WindowView::WindowView(ViewHost& host, HWND window) : m_host(host), m_window(window) {}

// A QPointer's data is null once Qt has deleted the widget with its owner, and deleting null does
// nothing.
WindowView::~WindowView() { delete m_widget.data(); }

void WindowView::SetWidget(QWidget* widget)
{
    m_widget = widget;
    // The handle goes through an unsigned 64-bit integer, which a QVariant can hold.
    widget->setProperty(kWindowProperty, QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<std::uintptr_t>(m_window))));
}

HWND WindowView::WindowOfWidget(const QWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    const QVariant value = widget->property(kWindowProperty);
    // A widget that was never tagged has no such property and maps to no window.
    return value.isValid() ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value.toULongLong())) : nullptr;
}

void WindowView::Sync(unsigned changes)
{
    // The widget may already be gone with its owner; then there is nothing to update.
    if (m_widget.isNull())
        return;
    // The style is read once and used for the style, enabled and shown changes.
    const DWORD style = WindowStyle(m_window);
    using C = ui::WindowChange;
    if (changes & ChangeBit(C::Font))
        SyncFont();
    if (changes & ChangeBit(C::Style))
        SyncStyle(style);
    if (changes & ChangeBit(C::Text))
        SyncText();
    if (changes & ChangeBit(C::Content))
        SyncContent();
    if (changes & ChangeBit(C::Rectangle))
        SyncRectangle();
    if (changes & ChangeBit(C::Enabled))
        SyncEnabled((style & WS_DISABLED) == 0);
    // Shown last, so a window appears with everything else in place.
    if (changes & ChangeBit(C::Shown))
        SyncShown((style & WS_VISIBLE) != 0);
}

void WindowView::SyncFont() { m_widget->setFont(WindowFont(m_window)); }

void WindowView::SyncStyle(DWORD /*style*/) {}

void WindowView::SyncText() {}

void WindowView::SyncContent() {}

void WindowView::SyncRectangle() { m_widget->setGeometry(WindowRectangle(m_window)); }

void WindowView::SyncEnabled(bool enabled) { m_widget->setEnabled(enabled); }

void WindowView::SyncShown(bool shown) { m_widget->setVisible(shown); }

} // namespace qtui
