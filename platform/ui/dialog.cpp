/*
 * Builds dialogs from numbered templates and gives them their keyboard and close behaviour.
 * CreateDialogFromTemplate creates a hidden "#32770" popup and calls the caller's attach hook. It
 * then creates each control, with a class and base style chosen by its kind, sends WM_INITDIALOG
 * and shows the dialog only if the template asks for it. IsDialogMessageW turns Enter into a
 * command from the default push button, or IDOK, and Escape into IDCANCEL, and dispatches every
 * other message itself. EndDialog records an end flag and result in the window record, which
 * IsDialogEnded reads back for the loop that runs the dialog.
 */
#include "dialog.h"

#include "control_messages.h"
#include "font.h"
#include "list_view.h"
#include "window_record.h"
#include "window_system.h"

namespace {

// A window class name and its base style bits; the template's own style for each control is ORed
// onto these.
struct ControlClass {
    const wchar_t* name;
    DWORD style;
};

ControlClass classOf(ui::ControlKind kind)
{
    using K = ui::ControlKind;
    switch (kind) {
    case K::Static: return {L"Static", SS_LEFT};
    case K::Picture: return {L"Static", SS_BITMAP};
    case K::EtchedLine: return {L"Static", SS_ETCHEDHORZ};
    case K::Edit: return {L"Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP};
    case K::PushButton: return {L"Button", BS_PUSHBUTTON | WS_TABSTOP};
    case K::DefaultPushButton: return {L"Button", BS_DEFPUSHBUTTON | WS_TABSTOP};
    case K::CheckBox: return {L"Button", BS_AUTOCHECKBOX | WS_TABSTOP};
    case K::RadioButton: return {L"Button", BS_AUTORADIOBUTTON};
    case K::GroupBox: return {L"Button", BS_GROUPBOX};
    case K::ImageButton: return {L"ImageButton", WS_TABSTOP};
    case K::MenuButton: return {L"MenuButton", WS_TABSTOP};
    case K::Link: return {L"LinkButton", WS_TABSTOP};
    case K::ProgressBar: return {L"msctls_progress32", 0};
    case K::ComboBox: return {L"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP};
    case K::UpDown: return {L"msctls_updown32", 0};
    case K::TreeView: return {L"SysTreeView32", WS_BORDER | WS_TABSTOP};
    case K::ListView: return {L"SysListView32", LVS_REPORT | WS_BORDER | WS_TABSTOP};
    }
    // Any kind not handled by the switch becomes a plain Static with no extra style.
    return {L"Static", 0};
}

// Returns the first child, in ChildWindows order, that is a visible and enabled tab stop, or
// nullptr if there is none; the result is passed as WM_INITDIALOG's wParam.
HWND firstTabStop(HWND dialog)
{
    for (HWND child : ui::ChildWindows(dialog)) {
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
        if ((style & WS_TABSTOP) != 0 && (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0)
            return child;
    }
    return nullptr;
}

void sendCommand(HWND dialog, int id)
{
    // The command is sent even when no control has this id, in which case GetDlgItem yields null
    // and lParam is 0.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

} // namespace

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    return ui::detail::OnUiThread<BOOL>(
        [&]() -> BOOL {
            auto* record = ui::detail::FindWindowRecord(dialog);
            if (record == nullptr)
                return FALSE;
            // Only the record is marked here; the window is not destroyed, so IsDialogEnded can
            // still read the result.
            record->dialogEnded = true;
            record->dialogResult = result;
            // Wakes the loop that runs the dialog so it sees the end.
            PostMessageW(nullptr, WM_NULL, 0, 0);
            return TRUE;
        },
        FALSE);
}

BOOL IsDialogMessageW(HWND dialog, MSG* message)
{
    if (message == nullptr || dialog == nullptr)
        return FALSE;
    // Messages for windows outside this dialog return FALSE, so the caller must dispatch those
    // itself.
    if (message->hwnd != dialog && !IsChild(dialog, message->hwnd))
        return FALSE;
    if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN) {
        // IDOK is the fallback when no Button child has the BS_DEFPUSHBUTTON type; otherwise the
        // first such button wins.
        int id = IDOK;
        for (HWND child : ui::ChildWindows(dialog)) {
            if (ui::ClassNameOf(child) != L"Button")
                continue;
            const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
            if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                id = GetDlgCtrlID(child);
                break;
            }
        }
        HWND button = GetDlgItem(dialog, id);
        // A disabled default button swallows Enter: nothing is sent, yet TRUE is still returned.
        if (button == nullptr || IsWindowEnabled(button))
            sendCommand(dialog, id);
        return TRUE;
    }
    if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) {
        sendCommand(dialog, IDCANCEL);
        return TRUE;
    }
    // Every other message for the dialog is dispatched here, and TRUE tells the caller not to
    // dispatch it again.
    TranslateMessage(message);
    DispatchMessageW(message);
    return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // A nonzero result makes CreateDialogFromTemplate focus the first tab stop.
        return TRUE;
    case WM_CLOSE:
        // The caption's close box of a dialog is its Cancel.
        sendCommand(dialog, IDCANCEL);
        return 0;
    case WM_COMMAND:
    // Commands and notifications get 0 by default; for an up-down's UDN_DELTAPOS, 0 means the step
    // goes ahead.
    case WM_NOTIFY:
        return 0;
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

namespace ui {

HWND CreateDialogFromTemplate(int templateId, HWND owner, const std::function<void(HWND)>& attach, LPARAM initParam)
{
    const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
    if (dialogTemplate == nullptr)
        return nullptr;
    return detail::OnUiThread<HWND>(
        [&]() -> HWND {
            const DialogTemplate& t = *dialogTemplate;
            // WS_VISIBLE is removed so the dialog stays hidden while its controls are built, and
            // WS_CHILD gives way to WS_POPUP.
            const DWORD dialogStyle = (t.style | WS_POPUP) & ~(WS_CHILD | WS_VISIBLE);
            HWND dialog = CreateWindowExW(0, L"#32770", t.caption.c_str(), dialogStyle, 0, 0,
                                          DialogUnitsToPixelsX(t.cx), DialogUnitsToPixelsY(t.cy), owner, nullptr,
                                          nullptr, nullptr);
            if (dialog == nullptr)
                return nullptr;
            // The template id is stored so that DialogTemplateIdOf can map the window back to its
            // template.
            detail::FindWindowRecord(dialog)->dialogTemplateId = t.id;
            const HFONT font = DialogFont(t.fontFace, t.fontPoints);
            SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            // The hook runs before any control exists and before WM_INITDIALOG, so handlers it
            // installs receive the init message.
            if (attach)
                attach(dialog);
            for (const ControlTemplate& control : t.controls) {
                const ControlClass cls = classOf(control.kind);
                // Hidden controls leave out WS_VISIBLE; the control id, passed as the HMENU
                // argument, becomes the child's id.
                const DWORD style = WS_CHILD | cls.style | control.style | (control.hidden ? 0 : WS_VISIBLE);
                HWND window = CreateWindowExW(
                    0, cls.name, control.text.c_str(), style, DialogUnitsToPixelsX(control.rect.x),
                    DialogUnitsToPixelsY(control.rect.y), DialogUnitsToPixelsX(control.rect.cx),
                    DialogUnitsToPixelsY(control.rect.cy), dialog,
                    reinterpret_cast<HMENU>(static_cast<std::intptr_t>(control.id)), nullptr, nullptr);
                // If one control fails, the whole dialog is destroyed and nothing partial is
                // returned.
                if (window == nullptr) {
                    DestroyWindow(dialog);
                    return nullptr;
                }
                SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                if (control.image != 0)
                    SendMessageW(window, CTLM_SETIMAGE, static_cast<WPARAM>(control.image), 0);
            }
            HWND focus = firstTabStop(dialog);
            // Focus is set only if the init handler returned nonzero and both the dialog and the
            // focus window still exist, since the handler may destroy windows.
            if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), initParam) != 0 &&
                IsWindow(dialog) && focus != nullptr && IsWindow(focus))
                SetFocus(focus);
            // An init handler that destroyed the dialog makes creation report nullptr.
            if (!IsWindow(dialog))
                return nullptr;
            if ((t.style & WS_VISIBLE) != 0)
                ShowWindow(dialog, SW_SHOW);
            return dialog;
        },
        nullptr);
}

bool IsDialogEnded(HWND dialog, INT_PTR* result)
{
    return detail::OnUiThread<bool>(
        [&] {
            auto* record = detail::FindWindowRecord(dialog);
            if (record == nullptr)
                return true;  // a dialog destroyed under its loop has ended
            if (record->dialogEnded && result != nullptr)
                *result = record->dialogResult;
            // The result is written only once the dialog has ended; otherwise *result is left
            // untouched.
            return record->dialogEnded;
        },
        true);
}

int DialogTemplateIdOf(HWND window)
{
    return detail::OnUiThread<int>(
        [&] {
            auto* record = detail::FindWindowRecord(window);
            // Unknown windows report template id 0.
            return record == nullptr ? 0 : record->dialogTemplateId;
        },
        0);
}

} // namespace ui
