// The window classes the model has from the start. A new control is a
// window procedure with its own state; add its class here.
#include "control_support.h"

#include "platform/ui/dialog.h"
#include "platform/ui/window_system.h"

#include <algorithm>
#include <cwctype>
#include <mutex>

namespace ui::detail {

void RegisterBuiltinClasses()
{
    static std::once_flag once;
    // call_once registers the classes once, however often or from however many threads this is
    // called.
    std::call_once(once, [] {
        const struct {
            const wchar_t* name;
            WNDPROC procedure;
        } classes[] = {
            {L"#32770", DialogProc},
            {L"Static", StaticProc},
            {L"Edit", EditProc},
            {L"Button", ButtonProc},
            {L"ImageButton", ImageButtonProc},
            {L"MenuButton", MenuButtonProc},
            {L"LinkButton", LinkProc},
            {L"msctls_progress32", ProgressProc},
            {L"msctls_updown32", UpDownProc},
            {L"ComboBox", ComboBoxProc},
            {L"SysTreeView32", TreeViewProc},
            {L"SysListView32", ListViewProc},
            {L"SysHeader32", HeaderProc},
            {L"tooltips_class32", ToolTipProc},
        };
        for (const auto& c : classes) {
            WNDCLASSW windowClass;
            windowClass.lpszClassName = c.name;
            windowClass.lpfnWndProc = c.procedure;
            RegisterClassW(&windowClass);
        }
    });
}

LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Dialog windows get the layer's default dialog handling unchanged.
    return DefDlgProcW(window, message, wParam, lParam);
}

bool AcceptsInput(HWND control)
{
    // Checks the top-level window as well, so controls on a disabled window ignore the mouse even
    // when they are enabled themselves.
    return IsWindowVisible(control) && IsWindowEnabled(control) && IsWindowEnabled(TopLevelOf(control));
}

void NotifyParentCommand(HWND control, UINT code)
{
    WindowRecord* record = FindWindowRecord(control);
    // Windows without a record or without a parent notify nobody.
    if (record == nullptr || record->parent == nullptr)
        return;
    // Sent, not posted: the parent handles BN_CLICKED and the like before this returns. The id
    // goes in the low word and the code in the high word.
    SendMessageW(record->parent, WM_COMMAND, MAKEWPARAM(record->id, code), reinterpret_cast<LPARAM>(control));
}

int CompareNoCase(std::wstring_view a, std::wstring_view b)
{
    // Compares the common prefix character by character after towlower; when that ties, the
    // shorter string comes first, e.g. "ab" against "AbC" gives -1.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = std::towlower(static_cast<wint_t>(a[i]));
        const auto y = std::towlower(static_cast<wint_t>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace ui::detail

// Always succeeds and ignores the classes asked for.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* /*classes*/) { return TRUE; }
