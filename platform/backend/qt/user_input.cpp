/*
 * Turns what the user does into input for the model in two ways: messages posted the way real
 * mouse and keyboard messages arrive, or closures queued with ui::PostInput that check the window
 * still exists and then send messages straight to it. A queued closure reads the model's state
 * only when it runs, not when it is queued.
 */
#include "user_input.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"

#include <algorithm>
#include <vector>

namespace qtui {
namespace {

LPARAM pointParameter(QPoint point) { return MAKELPARAM(point.x(), point.y()); }

std::wstring modelText(HWND window)
{
    // One more than the length for the terminator; the buffer is read up to its first null.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1);
    GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

} // namespace

void PostClick(HWND control)
{
    RECT rect;
    GetClientRect(control, &rect);
    const QPoint middle(static_cast<int>(rect.right / 2), static_cast<int>(rect.bottom / 2));
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, pointParameter(middle));
    PostMessageW(control, WM_LBUTTONUP, 0, pointParameter(middle));
}

void PostMouse(HWND window, UINT message, QPoint point, Qt::MouseButtons held)
{
    // Presses and double clicks always carry the left button's bit, since callers pass no held
    // buttons for them; releases carry only what is still held.
    WPARAM buttons = (held & Qt::LeftButton) != 0 ? MK_LBUTTON : 0;
    buttons |= (held & Qt::RightButton) != 0 ? MK_RBUTTON : 0;
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        buttons |= MK_LBUTTON;
    PostMessageW(window, message, buttons, pointParameter(point));
}

void PostKey(HWND window, WPARAM virtualKey, bool down, bool repeated)
{
    // Repeat count 1; bit 30 is the key's previous state, bit 31 set on
    // the way up.
    LPARAM flags = 1;
    if (repeated || !down)
        flags |= LPARAM{1} << 30;
    if (!down)
        flags |= LPARAM{1} << 31;
    PostMessageW(window, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, flags);
}

void PostClose(HWND topLevel) { PostMessageW(topLevel, WM_SYSCOMMAND, SC_CLOSE, 0); }

void PostTyping(HWND edit, std::wstring text, std::function<void()> afterwards)
{
    ui::PostInput([edit, text = std::move(text), afterwards = std::move(afterwards)] {
        if (IsWindow(edit)) {
            // Only what changed is typed: the part between the common start
            // and the common end is selected and replaced.
            const std::wstring before = modelText(edit);
            // The common start and the common end are measured so they never overlap: "abcd"
            // becoming "abXd" gives start 2 and end 1, so "c" is selected and replaced by "X".
            std::size_t start = 0;
            while (start < before.size() && start < text.size() && before[start] == text[start])
                ++start;
            std::size_t end = 0;
            while (end < before.size() - start && end < text.size() - start &&
                   before[before.size() - 1 - end] == text[text.size() - 1 - end])
                ++end;
            SendMessageW(edit, EM_SETSEL, start, static_cast<LPARAM>(before.size() - end));
            const std::wstring typed = text.substr(start, text.size() - start - end);
            // Text that only got shorter types nothing, so a backspace removes the selection:
            // "abc" becoming "ab" selects "c" and deletes it.
            if (typed.empty())
                SendMessageW(edit, WM_CHAR, VK_BACK, 1);
            for (wchar_t ch : typed)
                SendMessageW(edit, WM_CHAR, static_cast<WPARAM>(ch), 1);
        }
        // Runs whether or not the edit still exists.
        if (afterwards)
            afterwards();
    });
}

void PostSelection(HWND comboBox, int index, std::function<void()> afterwards)
{
    ui::PostInput([comboBox, index, afterwards = std::move(afterwards)] {
        // Only an enabled combo box whose selection really changes and accepts the new index;
        // selecting by message sends no notification, so the parent is told as it would be of a
        // user's choice.
        if (IsWindow(comboBox) && IsWindowEnabled(comboBox) &&
            SendMessageW(comboBox, CB_GETCURSEL, 0, 0) != index &&
            SendMessageW(comboBox, CB_SETCURSEL, static_cast<WPARAM>(index), 0) != CB_ERR) {
            SendMessageW(GetParent(comboBox), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(comboBox), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(comboBox));
        }
        if (afterwards)
            afterwards();
    });
}

void PostFocus(HWND window)
{
    ui::PostInput([window] {
        // A window that already has the focus is not focused again.
        if (IsWindow(window) && GetFocus() != window)
            SetFocus(window);
    });
}

void PostResize(HWND topLevel, QSize size)
{
    ui::PostInput([topLevel, size] {
        RECT rect;
        if (!GetWindowRect(topLevel, &rect))
            return;
        // The model's left and top are kept; a size equal to the model's moves nothing.
        if (rect.right - rect.left != size.width() || rect.bottom - rect.top != size.height())
            MoveWindow(topLevel, static_cast<int>(rect.left), static_cast<int>(rect.top), size.width(), size.height(),
                       TRUE);
    });
}

} // namespace qtui
