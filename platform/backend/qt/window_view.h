// A widget that shows one window of the model. The view reads the window's
// state from the model when the backend brings it up to date (Sync), and
// turns what the user does to its widget into input for the model. A
// window class the backend has no view for still gets a plain widget with
// the window's place, size and visibility.
#pragma once

#include "platform/ui/backend.h"
#include "platform/ui/ui_types.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace qtui {

// Bits of the changes a view must read again, one per ui::WindowChange.
constexpr unsigned ChangeBit(ui::WindowChange change) { return 1u << static_cast<unsigned>(change); }
constexpr unsigned kAllChanges = 0x7Fu;

// What a view needs from the backend that holds it.
class ViewHost {
public:
    virtual ~ViewHost() = default;
    virtual QWidget* WidgetOf(HWND window) const = 0;
    // The window is read again at the next bring-up-to-date.
    virtual void MarkChanged(HWND window, unsigned changes) = 0;

    // Where a shown top-level window's client area stood when it went (a
    // page that Back destroys), kept for the window it was owned by, which
    // then takes its place; asking takes it.
    virtual void NoteVacatedPlace(QWidget* owner, const QPoint& place) = 0;
    virtual std::optional<QPoint> TakeVacatedPlace(QWidget* owner) = 0;
};

class WindowView {
public:
    WindowView(ViewHost& host, HWND window);
    virtual ~WindowView();
    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;

    HWND Window() const { return m_window; }
    QWidget* Widget() const { return m_widget.data(); }

    // Reads the changes (ChangeBit) from the model into the widget.
    void Sync(unsigned changes);

    // The model window whose view made `widget`; nullptr for other widgets.
    static HWND WindowOfWidget(const QWidget* widget);

protected:
    // The view's widget, made by the view and owned by it from now on.
    void SetWidget(QWidget* widget);
    ViewHost& Host() const { return m_host; }

    virtual void SyncFont();
    virtual void SyncStyle(DWORD style);
    virtual void SyncText();
    virtual void SyncContent();
    virtual void SyncRectangle();
    virtual void SyncEnabled(bool enabled);
    virtual void SyncShown(bool shown);

private:
    ViewHost& m_host;
    HWND m_window;
    // A top-level widget goes with its owner's, so it may be gone first.
    QPointer<QWidget> m_widget;
};

} // namespace qtui
