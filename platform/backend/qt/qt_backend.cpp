#include "qt_backend.h"

#include "input_filter.h"
#include "modal_requests.h"
#include "model_access.h"
#include "repaint_throttle.h"
#include "theme_icon_names.h"
#include "view_factory.h"

#include "platform/ui/messages.h"
#include "platform/ui/window_system.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <unordered_map>
#include <vector>

namespace qtui {

bool DisplayAvailable()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

struct QtBackend::State : ViewHost {
    std::unique_ptr<QApplication> application;
    QAbstractEventDispatcher* dispatcher = nullptr;
    InputFilter inputFilter;
    WindowPaintThrottle paintThrottle;
    QTimer deadlineTimer;
    std::atomic<bool> woken{false};

    std::unordered_map<HWND, std::unique_ptr<WindowView>> views;
    // Windows to read again, in the order they first changed.
    std::vector<HWND> changedOrder;
    std::unordered_map<HWND, unsigned> changed;

    // The place a destroyed page left, for its owner.
    QPointer<QWidget> vacatedOwner;
    QPoint vacatedPlace;

    std::deque<std::function<void()>> idleSteps;
    std::function<bool(const std::wstring&)> addressOpener;

    QWidget* WidgetOf(HWND window) const override
    {
        auto it = views.find(window);
        return it == views.end() ? nullptr : it->second->Widget();
    }

    void MarkChanged(HWND window, unsigned changes) override
    {
        if (views.count(window) == 0)
            return;
        unsigned& bits = changed[window];
        if (bits == 0)
            changedOrder.push_back(window);
        bits |= changes;
    }

    void NoteVacatedPlace(QWidget* owner, const QPoint& place) override
    {
        vacatedOwner = owner;
        vacatedPlace = place;
    }

    std::optional<QPoint> TakeVacatedPlace(QWidget* owner) override
    {
        if (owner == nullptr || vacatedOwner.data() != owner)
            return std::nullopt;
        vacatedOwner = nullptr;
        return vacatedPlace;
    }

    void Flush()
    {
        // Reading the model changes nothing in it, but a view may still ask
        // for another round: repeat until nothing is left.
        while (!changedOrder.empty()) {
            const std::vector<HWND> order = std::move(changedOrder);
            changedOrder.clear();
            std::unordered_map<HWND, unsigned> bits = std::move(changed);
            changed.clear();
            for (HWND window : order) {
                auto it = views.find(window);
                if (it != views.end())
                    it->second->Sync(bits[window]);
            }
        }
        // A place left is taken in the bring-up-to-date that follows, or
        // not at all.
        vacatedOwner = nullptr;
    }

    // The widget a modal request belongs to: the owner's top-level window.
    QWidget* OwnerWidget(HWND owner) const
    {
        QWidget* widget = WidgetOf(owner);
        return widget == nullptr ? nullptr : widget->window();
    }
};

QtBackend::QtBackend(int& argc, char** argv) : m(std::make_unique<State>())
{
    m->application = std::make_unique<QApplication>(argc, argv);
    m->application->setQuitOnLastWindowClosed(false);
    m->application->installEventFilter(&m->inputFilter);
    m->application->installEventFilter(&m->paintThrottle);
    m->dispatcher = QAbstractEventDispatcher::instance();
    m->deadlineTimer.setSingleShot(true);
    m->deadlineTimer.setTimerType(Qt::PreciseTimer);
}

QtBackend::~QtBackend()
{
    m->views.clear();
    m->application->removeEventFilter(&m->paintThrottle);
    m->application->removeEventFilter(&m->inputFilter);
}

void QtBackend::WindowCreated(HWND window)
{
    m->views[window] = MakeView(*m, window);
    m->MarkChanged(window, kAllChanges);
    // A control may make child windows while it is created (a list its
    // header), before it has a widget to hold theirs: it takes them now.
    QWidget* widget = m->WidgetOf(window);
    if (widget == nullptr)
        return;
    for (HWND child : ui::ChildWindows(window)) {
        QWidget* childWidget = m->WidgetOf(child);
        if (childWidget != nullptr && childWidget->parentWidget() == nullptr && (WindowStyle(child) & WS_CHILD) != 0) {
            childWidget->setParent(widget);
            m->MarkChanged(child, kAllChanges);
        }
    }
}

void QtBackend::WindowChanged(HWND window, ui::WindowChange change) { m->MarkChanged(window, ChangeBit(change)); }

void QtBackend::WindowDestroyed(HWND window)
{
    m->changed.erase(window);
    m->views.erase(window);
}

int QtBackend::ShowMessageBox(const MessageBoxRequest& request)
{
    m->Flush();
    return RunMessageBox(request, m->OwnerWidget(request.owner));
}

bool QtBackend::ShowFileDialog(const FileDialogRequest& request, std::wstring& path)
{
    m->Flush();
    return RunFileDialog(request, m->OwnerWidget(request.owner), path);
}

bool QtBackend::ShowFolderDialog(const FolderDialogRequest& request, std::wstring& path)
{
    m->Flush();
    return RunFolderDialog(request, m->OwnerWidget(request.owner), path);
}

UINT QtBackend::TrackPopupMenu(HMENU menu, HWND owner)
{
    m->Flush();
    return RunPopupMenu(menu, m->WidgetOf(owner));
}

bool QtBackend::OpenAddress(const std::wstring& address)
{
    if (m->addressOpener)
        return m->addressOpener(address);
    return QDesktopServices::openUrl(QUrl(ToQString(address)));
}

std::wstring QtBackend::ShellIconName(const std::wstring& fileName, bool folder)
{
    return ThemeIconName(fileName, folder);
}

int QtBackend::TextWidth(HFONT font, bool bold, const std::wstring& text)
{
    // Measured as the widgets draw it: what the font leaves open comes from
    // the desktop's font, and a fraction of a pixel counts as a whole one, or
    // the widget would cut the text the model made room for.
    QFont drawn = FontOf(font).resolve(QApplication::font());
    if (bold)
        drawn.setBold(true);
    return static_cast<int>(std::ceil(QFontMetricsF(drawn).horizontalAdvance(QString::fromStdWString(text))));
}

void QtBackend::WaitForInput(ui::Deadline deadline)
{
    m->Flush();
    if (!m->idleSteps.empty() && !m->woken.load()) {
        std::deque<std::function<void()>> due = std::move(m->idleSteps);
        m->idleSteps.clear();
        while (!due.empty() && !m->woken.load()) {
            std::function<void()> step = std::move(due.front());
            due.pop_front();
            step();
            m->Flush();
        }
        // Steps that did not run wait for the next time, before the ones
        // queued meanwhile.
        while (!due.empty()) {
            m->idleSteps.push_front(std::move(due.back()));
            due.pop_back();
        }
    }
    // Qt's events are handled here only, while the model has nothing to do:
    // what they do is post input, which ends the wait.
    while (!m->woken.exchange(false)) {
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            m->deadlineTimer.start(static_cast<int>(std::min<long long>(left.count(), 24 * 3600 * 1000)));
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    m->deadlineTimer.stop();
}

void QtBackend::Wake()
{
    m->woken.store(true);
    if (m->dispatcher != nullptr)
        m->dispatcher->wakeUp();
}

QWidget* QtBackend::WidgetOf(HWND window) const { return m->WidgetOf(window); }

void QtBackend::Flush() { m->Flush(); }

void QtBackend::WhenIdle(std::function<void()> step)
{
    m->idleSteps.push_back(std::move(step));
    Wake();
}

void QtBackend::SetAddressOpener(std::function<bool(const std::wstring&)> opener) { m->addressOpener = std::move(opener); }

} // namespace qtui
