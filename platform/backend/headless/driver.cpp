/*
 * Implements the test driver over the headless window model. Reads run as closures on the
 * user-interface thread through onUi. Actions post input messages to a control of the shown page,
 * then block in WaitUntilIdle until that thread waits for the user again. The shown page is looked
 * up afresh through shownPage on every call, so a control identifier always refers to the page
 * shown at that moment. Message boxes, file and folder dialogs and popup menus are taken from the
 * backend as open requests, checked for their kind, and answered by a fill callback queued back to
 * the backend. Every failure becomes a DriverError whose message names the control, page or
 * request involved.
 */
#include "driver.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/thread_api.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace headless {
namespace {

// The buffer holds the reported length plus one for the terminator; for example, a five-character
// caption gets a buffer of six. Building the result from buffer.data() stops at the first null.
std::wstring windowText(HWND window)
{
    std::vector<wchar_t> buffer(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1);
    GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

// The first send, with no buffer, is taken as the text length. The second send passes the buffer's
// capacity (terminator included) in wParam and its address in lParam.
std::wstring textByMessage(HWND window, UINT message)
{
    const auto length = static_cast<std::size_t>(SendMessageW(window, message, 0, 0));
    std::vector<wchar_t> buffer(length + 1);
    SendMessageW(window, message, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return buffer.data();
}

// Takes the first visible top-level window that ui::TopLevelWindows yields and that has a non-zero
// dialog template identifier; windows without one are skipped. Returns null when there is none,
// which callers turn into 0, an empty text or an error.
HWND shownPage()
{
    for (HWND window : ui::TopLevelWindows())
        if (IsWindowVisible(window) && ui::DialogTemplateIdOf(window) != 0)
            return window;
    return nullptr;
}

// Finds a menu item by text, also in popups.
bool findMenuCommand(HMENU menu, const std::wstring& text, UINT& command)
{
    // Searches depth first, in menu order, and the first match wins. A popup entry is never
    // matched by its own text, only through its items; the continue skips reading its string.
    // Texts are read into 256 characters, so a longer item text cannot equal a longer search text.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU popup = GetSubMenu(menu, i)) {
            if (findMenuCommand(popup, text, command))
                return true;
            continue;
        }
        wchar_t buffer[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), buffer, 256, MF_BYPOSITION);
        if (text == buffer) {
            command = GetMenuItemID(menu, i);
            return true;
        }
    }
    return false;
}

// Lists only this menu's own entries, popups included by their own text, without descending into
// them as findMenuCommand does.
void menuTexts(HMENU menu, std::vector<std::wstring>& texts)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t buffer[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), buffer, 256, MF_BYPOSITION);
        texts.emplace_back(buffer);
    }
}

// Converts wide texts to UTF-8 for DriverError messages, which take narrow strings.
std::string narrow(const std::wstring& text) { return WideToUtf8(text); }

} // namespace

Driver::Driver(HeadlessBackend& backend, std::chrono::milliseconds timeout) : m_backend(backend), m_timeout(timeout) {}

// R must be default-constructible, since result exists before the closure runs. It is filled
// through the reference capture and read only after RunOnUiThread reports success; a false return
// means there is no user-interface thread to run on.
template <typename R, typename F>
R Driver::onUi(F&& work)
{
    R result{};
    if (!ui::RunOnUiThread([&] { result = work(); }))
        throw DriverError("the window model is not running");
    return result;
}

// Runs on the user-interface thread. It yields null when no page is shown or the page lacks the
// identifier, and the read methods pass that null straight on to their Win32 call.
HWND Driver::control(int id)
{
    HWND page = shownPage();
    return page == nullptr ? nullptr : GetDlgItem(page, id);
}

// The checks run in order: a page is shown, it has the control, the control is visible, the
// control is enabled, and the page itself is enabled. The first one that fails sets problem, and
// the control is returned only when problem stays empty. For example, pressing a hidden control
// 1001 on page 200 throws "cannot press: control 1001 on page 200 is hidden".
HWND Driver::usableControl(int id, const char* action)
{
    std::string problem;
    HWND window = onUi<HWND>([&]() -> HWND {
        HWND page = shownPage();
        if (page == nullptr) {
            problem = "no page is shown";
            return nullptr;
        }
        HWND item = GetDlgItem(page, id);
        const std::string where = " on page " + std::to_string(ui::DialogTemplateIdOf(page));
        if (item == nullptr)
            problem = "no control " + std::to_string(id) + where;
        else if (!IsWindowVisible(item))
            problem = "control " + std::to_string(id) + where + " is hidden";
        else if (!IsWindowEnabled(item))
            problem = "control " + std::to_string(id) + where + " is disabled";
        else if (!IsWindowEnabled(page))
            problem = "page " + std::to_string(ui::DialogTemplateIdOf(page)) + " is disabled (a modal window is open)";
        return problem.empty() ? item : nullptr;
    });
    if (window == nullptr)
        throw DriverError(std::string("cannot ") + action + ": " + problem);
    return window;
}

// Returns 0 when no page is shown.
int Driver::ShownPage()
{
    return onUi<int>([] {
        HWND page = shownPage();
        return page == nullptr ? 0 : ui::DialogTemplateIdOf(page);
    });
}

HWND Driver::ShownWindow()
{
    return onUi<HWND>([] { return shownPage(); });
}

// Returns an empty caption when no page is shown.
std::wstring Driver::Caption()
{
    return onUi<std::wstring>([] {
        HWND page = shownPage();
        return page == nullptr ? std::wstring() : windowText(page);
    });
}

void Driver::Press(int id)
{
    HWND button = usableControl(id, "press");
    // The down and up messages carry lParam 0, so the click lands at client point (0, 0). They are
    // queued rather than sent, and WaitUntilIdle blocks until the page has handled them.
    PostMessageW(button, WM_LBUTTONDOWN, 0, 0);
    PostMessageW(button, WM_LBUTTONUP, 0, 0);
    WaitUntilIdle();
}

void Driver::Type(int id, const std::wstring& text)
{
    HWND edit = usableControl(id, "type into");
    // Focusing the edit and selecting all of its text (0 to -1) is queued before the characters,
    // so the typed text replaces the old contents.
    ui::PostInput([edit] {
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, static_cast<LPARAM>(-1));
    });
    // With nothing to type, a single backspace deletes the selection, leaving the edit empty.
    if (text.empty())
        PostMessageW(edit, WM_CHAR, VK_BACK, 0);
    for (wchar_t ch : text)
        PostMessageW(edit, WM_CHAR, static_cast<WPARAM>(ch), 0);
    WaitUntilIdle();
}

void Driver::Key(WPARAM virtualKey)
{
    // The key goes to the focused window if it is a child of the shown page, and to the page
    // otherwise. With no page, IsChild fails and the page, null, is returned.
    HWND target = onUi<HWND>([] {
        HWND page = shownPage();
        HWND focus = GetFocus();
        return focus != nullptr && IsChild(page, focus) ? focus : page;
    });
    if (target == nullptr)
        throw DriverError("cannot press a key: no page is shown");
    PostMessageW(target, WM_KEYDOWN, virtualKey, 0);
    PostMessageW(target, WM_KEYUP, virtualKey, 0);
    WaitUntilIdle();
}

void Driver::Close()
{
    // A page that is disabled behind a modal window is refused, like a close box the user could
    // not reach.
    HWND page = onUi<HWND>([] {
        HWND shown = shownPage();
        return shown != nullptr && IsWindowEnabled(shown) ? shown : nullptr;
    });
    if (page == nullptr)
        throw DriverError("cannot close: no enabled page is shown");
    // SC_CLOSE through WM_SYSCOMMAND is what the caption's close box sends.
    PostMessageW(page, WM_SYSCOMMAND, SC_CLOSE, 0);
    WaitUntilIdle();
}

void Driver::Choose(int id, const std::wstring& itemText)
{
    HWND combo = usableControl(id, "choose from");
    const bool found = onUi<bool>([&] {
        // A start index of -1 searches the whole list for an exact, case-insensitive match.
        const auto index = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(itemText.c_str()));
        if (index == CB_ERR)
            return false;
        // Choosing the item that is already selected changes nothing and sends no notification.
        // Otherwise CBN_SELCHANGE is sent to the parent by hand, because CB_SETCURSEL itself does
        // not notify.
        ui::PostInput([combo, index] {
            if (SendMessageW(combo, CB_GETCURSEL, 0, 0) == index)
                return;
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(combo));
        });
        return true;
    });
    if (!found)
        throw DriverError("the list " + std::to_string(id) + " has no item \"" + narrow(itemText) + "\"");
    WaitUntilIdle();
}

void Driver::Spin(int id, bool up)
{
    HWND arrows = usableControl(id, "spin");
    const RECT client = onUi<RECT>([&] {
        RECT r;
        GetClientRect(arrows, &r);
        return r;
    });
    // The click goes to the horizontal middle, a quarter of the way down for the up arrow and
    // three quarters down for the down arrow. For a client 20 pixels high, that is y 5 or y 15.
    const LONG y = up ? client.bottom / 4 : client.bottom * 3 / 4;
    postClick(arrows, WM_LBUTTONDOWN, WM_LBUTTONUP, POINT{client.right / 2, y});
}

void Driver::ChooseMenuItem(int buttonId, const std::wstring& itemText)
{
    Press(buttonId);
    // The press is expected to open a popup menu.
    auto request = openRequest(RequestKind::PopupMenu, "a popup menu");
    UINT command = 0;
    const bool found = onUi<bool>([&] { return findMenuCommand(request->menu, itemText, command); });
    // The menu is answered even when the text was not found, with command 0, so it is closed
    // before the error is thrown.
    answer(request, [command](OpenRequest& r) { r.command = command; });
    if (!found)
        throw DriverError("the menu of control " + std::to_string(buttonId) + " has no item \"" + narrow(itemText) + "\"");
}

std::shared_ptr<OpenRequest> Driver::openRequest(RequestKind kind, const char* what)
{
    // Waits up to the driver's timeout. A request of the wrong kind stays unanswered; the message
    // quotes its text when it is a message box.
    auto request = m_backend.WaitForOpenRequest(m_timeout);
    if (!request)
        throw DriverError(std::string("expected ") + what + ", but none opened");
    if (request->kind != kind) {
        std::string open = "something else";
        if (request->kind == RequestKind::MessageBox)
            open = "the message box \"" + narrow(request->box.text) + "\"";
        throw DriverError(std::string("expected ") + what + ", but " + open + " is open");
    }
    return request;
}

void Driver::answer(const std::shared_ptr<OpenRequest>& request, const std::function<void(OpenRequest&)>& fill)
{
    // After the answer is queued, the wait for idle lets the program act on it before the test
    // reads anything.
    m_backend.QueueAnswer(request, fill);
    WaitUntilIdle();
}

MessageBoxSeen Driver::NextMessageBox()
{
    // Reads the box without answering it.
    auto request = openRequest(RequestKind::MessageBox, "a message box");
    return MessageBoxSeen{request->box.text, request->box.caption, request->box.type, request->box.owner};
}

MessageBoxSeen Driver::AnswerMessageBox(int button)
{
    auto request = openRequest(RequestKind::MessageBox, "a message box");
    // The box's fields are copied before the answer is queued.
    MessageBoxSeen seen{request->box.text, request->box.caption, request->box.type, request->box.owner};
    answer(request, [button](OpenRequest& r) { r.button = button; });
    return seen;
}

FileDialogRequest Driver::AnswerFileDialog(const std::wstring& path)
{
    auto request = openRequest(RequestKind::FileDialog, "a file dialog");
    // Returns what the program asked the dialog for, copied before the answer is queued.
    FileDialogRequest seen = request->file;
    answer(request, [path](OpenRequest& r) {
        r.accepted = true;
        r.path = path;
    });
    return seen;
}

FileDialogRequest Driver::CancelFileDialog()
{
    auto request = openRequest(RequestKind::FileDialog, "a file dialog");
    FileDialogRequest seen = request->file;
    answer(request, [](OpenRequest& r) { r.accepted = false; });
    return seen;
}

FolderDialogRequest Driver::AnswerFolderDialog(const std::wstring& path)
{
    auto request = openRequest(RequestKind::FolderDialog, "a folder dialog");
    // Like AnswerFileDialog, the request is copied before accepting it with the path.
    FolderDialogRequest seen = request->folder;
    answer(request, [path](OpenRequest& r) {
        r.accepted = true;
        r.path = path;
    });
    return seen;
}

FolderDialogRequest Driver::CancelFolderDialog()
{
    auto request = openRequest(RequestKind::FolderDialog, "a folder dialog");
    FolderDialogRequest seen = request->folder;
    answer(request, [](OpenRequest& r) { r.accepted = false; });
    return seen;
}

bool Driver::HasOpenRequest() { return m_backend.HasOpenRequest(); }

std::vector<std::wstring> Driver::OpenedAddresses() { return m_backend.OpenedAddresses(); }

void Driver::WaitForWorkers()
{
    // The millisecond timeout is passed as a DWORD. The idle wait afterwards lets the
    // user-interface thread handle whatever the workers posted before ending.
    if (!WaitForLayerThreads(static_cast<DWORD>(m_timeout.count())))
        throw DriverError("worker threads are still running");
    WaitUntilIdle();
}

void Driver::WaitUntilIdle()
{
    // A timeout throws; the other idle states count as settled.
    if (ui::WaitForIdle(m_timeout) == ui::IdleState::TimedOut)
        throw DriverError("the user-interface thread did not come back to waiting for the user");
}

bool Driver::HasControl(int id)
{
    return onUi<bool>([&] { return control(id) != nullptr; });
}

std::wstring Driver::Text(int id)
{
    // Unlike the other readers, Text reports a missing control as an error instead of reading from
    // a null handle.
    bool found = false;
    std::wstring text = onUi<std::wstring>([&] {
        HWND item = control(id);
        found = item != nullptr;
        return found ? windowText(item) : std::wstring();
    });
    if (!found)
        throw DriverError("no control " + std::to_string(id) + " on the shown page");
    return text;
}

bool Driver::IsVisible(int id)
{
    // No existence check is made here; the result of control(id) goes straight to IsWindowVisible.
    return onUi<bool>([&] { return IsWindowVisible(control(id)) != FALSE; });
}

bool Driver::IsEnabled(int id)
{
    return onUi<bool>([&] { return IsWindowEnabled(control(id)) != FALSE; });
}

WPARAM Driver::CheckState(int id)
{
    // The raw BM_GETCHECK result, such as BST_CHECKED, is returned.
    return onUi<WPARAM>([&] { return static_cast<WPARAM>(SendMessageW(control(id), BM_GETCHECK, 0, 0)); });
}

std::wstring Driver::Tooltip(int id)
{
    // Reads the tooltip through textByMessage's length-then-text protocol.
    return onUi<std::wstring>([&] { return textByMessage(control(id), CTLM_GETTOOLTIP); });
}

int Driver::Image(int id)
{
    return onUi<int>([&] { return static_cast<int>(SendMessageW(control(id), CTLM_GETIMAGE, 0, 0)); });
}

std::vector<std::wstring> Driver::Items(int id)
{
    return onUi<std::vector<std::wstring>>([&] {
        std::vector<std::wstring> items;
        HWND item = control(id);
        // The control's class name picks how items are read; any other class yields an empty list.
        const std::wstring cls = ui::ClassNameOf(item);
        if (cls == L"ComboBox") {
            const auto count = static_cast<int>(SendMessageW(item, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                // Each item's buffer is its CB_GETLBTEXTLEN length plus one for the terminator.
                std::vector<wchar_t> text(static_cast<std::size_t>(SendMessageW(item, CB_GETLBTEXTLEN, i, 0)) + 1);
                SendMessageW(item, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
                items.emplace_back(text.data());
            }
        } else if (cls == L"MenuButton") {
            // Only the menu's top-level entries are listed.
            menuTexts(reinterpret_cast<HMENU>(SendMessageW(item, MBM_GETMENU, 0, 0)), items);
        }
        return items;
    });
}

int Driver::ProgressPosition(int id)
{
    return onUi<int>([&] { return static_cast<int>(SendMessageW(control(id), PBM_GETPOS, 0, 0)); });
}

std::pair<int, int> Driver::ProgressRange(int id)
{
    return onUi<std::pair<int, int>>([&] {
        PBRANGE range;
        // PBM_GETRANGE fills PBRANGE with both limits, whatever the wParam choice of return value.
        SendMessageW(control(id), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        return std::make_pair(range.iLow, range.iHigh);
    });
}

std::wstring Driver::LinkAddress(int id)
{
    return onUi<std::wstring>([&] { return textByMessage(control(id), LKM_GETADDRESS); });
}

} // namespace headless

namespace headless {
namespace {

// Names a part for error messages; a value outside the enumeration reads as "part".
std::string partName(TreePart part)
{
    switch (part) {
    case TreePart::Label: return "label";
    case TreePart::CheckBox: return "check box";
    case TreePart::Button: return "expand button";
    case TreePart::Icon: return "icon";
    }
    return "part";
}

// Uses integer halves; for example, left 10 and right 15 give x 12.
POINT middleOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
// A rectangle with zero or negative width or height is how a row reports that it lacks a part.
bool isEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

} // namespace

// Makes two separate calls on the user-interface thread. It checks only that the control exists
// and is a tree, so reads work on hidden or disabled trees.
HWND Driver::treeOf(int id)
{
    HWND tree = onUi<HWND>([&] { return control(id); });
    if (tree == nullptr || onUi<std::wstring>([&] { return ui::ClassNameOf(tree); }) != L"SysTreeView32")
        throw DriverError("no tree " + std::to_string(id) + " on the shown page");
    return tree;
}

HWND Driver::listOf(int id)
{
    HWND list = onUi<HWND>([&] { return control(id); });
    if (list == nullptr || onUi<std::wstring>([&] { return ui::ClassNameOf(list); }) != L"SysListView32")
        throw DriverError("no list " + std::to_string(id) + " on the shown page");
    return list;
}

// MAKELPARAM packs x into the low word and y into the high word, in the window's client
// coordinates.
void Driver::postClick(HWND window, UINT down, UINT up, POINT point)
{
    const LPARAM where = MAKELPARAM(point.x, point.y);
    PostMessageW(window, down, 0, where);
    PostMessageW(window, up, 0, where);
    WaitUntilIdle();
}

std::vector<HTREEITEM> Driver::TreeChildren(int id, HTREEITEM parent)
{
    HWND tree = treeOf(id);
    return onUi<std::vector<HTREEITEM>>([&] {
        std::vector<HTREEITEM> children;
        // A null parent starts from TVGN_ROOT, the first top-level item. The walk then follows
        // TVGN_NEXT siblings in display order, including children of collapsed items.
        auto child = reinterpret_cast<HTREEITEM>(SendMessageW(
            tree, TVM_GETNEXTITEM, parent == nullptr ? TVGN_ROOT : TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
        for (; child != nullptr;
             child = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child))))
            children.push_back(child);
        return children;
    });
}

TreeItemSeen Driver::TreeItem(int id, HTREEITEM item)
{
    HWND tree = treeOf(id);
    bool found = false;
    TreeItemSeen seen = onUi<TreeItemSeen>([&] {
        TreeItemSeen s;
        std::vector<wchar_t> text(4096);
        TVITEMW request;
        // Asks for every field the result needs in one TVM_GETITEMW. A stateMask of 0xFFFF
        // requests all state bits, and the text is cut at 4095 characters.
        request.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM | TVIF_CHILDREN;
        request.hItem = item;
        request.pszText = text.data();
        request.cchTextMax = static_cast<int>(text.size());
        request.stateMask = 0xFFFF;
        found = SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request)) != 0;
        s.text = text.data();
        s.image = request.iImage;
        s.selectedImage = request.iSelectedImage;
        // The state image index sits in bits 12 to 15; for example, state 0x2000 gives 2, checked.
        s.stateImage = static_cast<int>((request.state & TVIS_STATEIMAGEMASK) >> 12);
        s.expanded = (request.state & TVIS_EXPANDED) != 0;
        s.selected = (request.state & TVIS_SELECTED) != 0;
        s.hasChildren = request.cChildren != 0;
        s.data = request.lParam;
        s.textColor = static_cast<COLORREF>(SendMessageW(tree, TVM_GETITEMTEXTCOLOR, reinterpret_cast<WPARAM>(item), 0));
        return s;
    });
    // The fields are filled even when the item is unknown, but the result is thrown away by the
    // error here.
    if (!found)
        throw DriverError("tree " + std::to_string(id) + " has no such item");
    return seen;
}

HTREEITEM Driver::TreeItemAt(int id, const std::vector<std::wstring>& path)
{
    // An empty path returns null, the top level.
    HTREEITEM parent = nullptr;
    for (const std::wstring& text : path) {
        HTREEITEM match = nullptr;
        // Each level costs one TreeChildren call and one TreeItem call per child, each on the
        // user-interface thread. The first child whose text equals the step exactly is taken.
        for (HTREEITEM child : TreeChildren(id, parent))
            if (TreeItem(id, child).text == text) {
                match = child;
                break;
            }
        if (match == nullptr)
            throw DriverError("tree " + std::to_string(id) + " has no item \"" + narrow(text) + "\" there");
        parent = match;
    }
    return parent;
}

HTREEITEM Driver::TreeSelection(int id)
{
    HWND tree = treeOf(id);
    // TVGN_CARET gives the selected item, or null when nothing is selected.
    return onUi<HTREEITEM>([&] { return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); });
}

int Driver::TreeItemCount(int id)
{
    HWND tree = treeOf(id);
    return onUi<int>([&] { return static_cast<int>(SendMessageW(tree, TVM_GETCOUNT, 0, 0)); });
}

POINT Driver::treePoint(HWND tree, HTREEITEM item, TreePart part)
{
    // The last row shown may be cut by the view's bottom edge (the
    // horizontal bar, or the control's): only a whole row can be clicked
    // anywhere.
    auto rowOf = [&]() -> std::optional<ui::TreeRow> {
        // viewHeight is the bound a row's bottom must not pass to count as whole.
        const int bottom = ui::GetTreeLook(tree).viewHeight;
        for (const ui::TreeRow& row : ui::VisibleTreeRows(tree))
            if (row.item == item && row.row.bottom <= bottom)
                return row;
        return std::nullopt;
    };
    std::string problem;
    std::optional<POINT> point = onUi<std::optional<POINT>>([&]() -> std::optional<POINT> {
        RECT probe;
        // TVM_GETITEMRECT takes the item handle in the first bytes of the RECT it fills. It
        // returns 0 when the item has no row because an ancestor is collapsed.
        std::memcpy(static_cast<void*>(&probe), &item, sizeof(item));
        if (SendMessageW(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&probe)) == 0) {
            problem = "the item is not shown (its folder is collapsed, or it is gone)";
            return std::nullopt;
        }
        std::optional<ui::TreeRow> row = rowOf();
        if (!row) {
            // The user scrolls the item into view.
            SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(item));
            row = rowOf();
        }
        if (!row) {
            problem = "the item cannot be scrolled into view";
            return std::nullopt;
        }
        // The label is the default target; the other parts pick their own rectangle from the same
        // row.
        const RECT* area = &row->label;
        if (part == TreePart::CheckBox)
            area = &row->stateIcon;
        else if (part == TreePart::Button)
            area = &row->button;
        else if (part == TreePart::Icon)
            area = &row->icon;
        // An empty rectangle means the row lacks that part; for example, a tree without check
        // boxes has an empty state icon.
        if (isEmpty(*area)) {
            problem = "the item has no " + partName(part);
            return std::nullopt;
        }
        return middleOf(*area);
    });
    if (!point)
        throw DriverError("cannot click the " + partName(part) + ": " + problem);
    return *point;
}

void Driver::ClickTreeItem(int id, HTREEITEM item, TreePart part)
{
    // Checks that the tree is usable before treePoint scrolls it or reads its geometry.
    HWND tree = usableControl(id, "click a tree item of");
    postClick(tree, WM_LBUTTONDOWN, WM_LBUTTONUP, treePoint(tree, item, part));
}

void Driver::DoubleClickTreeItem(int id, HTREEITEM item, TreePart part)
{
    HWND tree = usableControl(id, "double-click a tree item of");
    const POINT point = treePoint(tree, item, part);
    // Windows delivers a double click as down, up, double-click and up, with the second down
    // replaced by WM_LBUTTONDBLCLK. All four are posted before a single idle wait.
    const LPARAM where = MAKELPARAM(point.x, point.y);
    PostMessageW(tree, WM_LBUTTONDOWN, 0, where);
    PostMessageW(tree, WM_LBUTTONUP, 0, where);
    PostMessageW(tree, WM_LBUTTONDBLCLK, 0, where);
    PostMessageW(tree, WM_LBUTTONUP, 0, where);
    WaitUntilIdle();
}

void Driver::RightClickTreeItem(int id, HTREEITEM item)
{
    HWND tree = usableControl(id, "right-click a tree item of");
    // A right click always lands on the label.
    postClick(tree, WM_RBUTTONDOWN, WM_RBUTTONUP, treePoint(tree, item, TreePart::Label));
}

void Driver::RightClickTreeSpace(int id)
{
    HWND tree = usableControl(id, "right-click the tree");
    // Aims 2 pixels below the last visible row, at half the view's width, and never below the
    // view's last pixel row. For example, rows ending at 80 in a 200-pixel view give y 82; an
    // empty tree gives y 2.
    const POINT point = onUi<POINT>([&] {
        const ui::TreeLook look = ui::GetTreeLook(tree);
        const std::vector<ui::TreeRow> rows = ui::VisibleTreeRows(tree);
        const LONG below = rows.empty() ? 0 : rows.back().row.bottom;
        return POINT{look.viewWidth / 2, std::min<LONG>(below + 2, look.viewHeight - 1)};
    });
    postClick(tree, WM_RBUTTONDOWN, WM_RBUTTONUP, point);
}

void Driver::TreeKey(int id, WPARAM virtualKey)
{
    HWND tree = usableControl(id, "press a key on");
    // Focus is queued first so that the tree handles the key as the focused control.
    ui::PostInput([tree] { SetFocus(tree); });
    PostMessageW(tree, WM_KEYDOWN, virtualKey, 0);
    // Space also gets the character a real key press would bring.
    if (virtualKey == VK_SPACE)
        PostMessageW(tree, WM_CHAR, L' ', 0);
    PostMessageW(tree, WM_KEYUP, virtualKey, 0);
    WaitUntilIdle();
}

void Driver::ListKey(int id, WPARAM virtualKey)
{
    // This is called only to fail with "no list" when the control is not a list view;
    // usableControl then checks that it can take input.
    listOf(id);
    HWND list = usableControl(id, "press a key on");
    ui::PostInput([list] { SetFocus(list); });
    PostMessageW(list, WM_KEYDOWN, virtualKey, 0);
    if (virtualKey == VK_SPACE)
        PostMessageW(list, WM_CHAR, L' ', 0);
    PostMessageW(list, WM_KEYUP, virtualKey, 0);
    WaitUntilIdle();
}

int Driver::ListRowCount(int id)
{
    HWND list = listOf(id);
    return onUi<int>([&] { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); });
}

// One text is read per header column. With no header columns, column 0 is still read, so a list
// without a header gives its item text.
std::vector<std::wstring> Driver::ListRowTexts(int id, int row)
{
    HWND list = listOf(id);
    return onUi<std::vector<std::wstring>>([&] {
        std::vector<std::wstring> texts;
        HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        const auto columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
        for (int column = 0; column < std::max(columns, 1); ++column) {
            std::vector<wchar_t> text(4096);
            LVITEMW request;
            request.iSubItem = column;
            request.pszText = text.data();
            request.cchTextMax = static_cast<int>(text.size());
            // wParam names the row and iSubItem the column; texts are cut at 4095 characters.
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&request));
            texts.emplace_back(text.data());
        }
        return texts;
    });
}

int Driver::ListCheck(int id, int row)
{
    HWND list = listOf(id);
    return onUi<int>([&] {
        // With the LVIS_STATEIMAGEMASK mask, only bits 12 to 15 come back; the shift turns 0x2000
        // into 2.
        return static_cast<int>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) >> 12);
    });
}

LPARAM Driver::ListRowData(int id, int row)
{
    HWND list = listOf(id);
    return onUi<LPARAM>([&] {
        LVITEMW request;
        // Only the item's lParam is requested.
        request.mask = LVIF_PARAM;
        request.iItem = row;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request));
        return request.lParam;
    });
}

std::vector<std::wstring> Driver::ListColumns(int id)
{
    HWND list = listOf(id);
    return onUi<std::vector<std::wstring>>([&] {
        std::vector<std::wstring> columns;
        // Column texts come from the header's entries, in header order.
        for (const ui::HeaderEntry& entry : ui::GetHeaderEntries(ui::GetListLook(list).header))
            columns.push_back(entry.text);
        return columns;
    });
}

int Driver::ListHeaderImage(int id, int column)
{
    HWND list = listOf(id);
    return onUi<int>([&] {
        const std::vector<ui::HeaderEntry> entries = ui::GetHeaderEntries(ui::GetListLook(list).header);
        // A column outside the header gives -1.
        return column >= 0 && column < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(column)].image : -1;
    });
}

void Driver::ClickListRow(int id, int row, bool onCheckBox)
{
    HWND list = usableControl(id, "click a row of");
    std::string problem;
    const std::optional<POINT> point = onUi<std::optional<POINT>>([&]() -> std::optional<POINT> {
        // LVM_ENSUREVISIBLE scrolls the row fully into view, and a zero return means the list
        // refused the row index.
        if (SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE) == 0) {
            problem = "no row " + std::to_string(row);
            return std::nullopt;
        }
        for (const ui::ListRow& r : ui::VisibleListRows(list)) {
            if (r.index != row)
                continue;
            if (onCheckBox && isEmpty(r.stateIcon)) {
                problem = "the row has no check box";
                return std::nullopt;
            }
            // A check box click lands in the middle of the state icon.
            if (onCheckBox)
                return middleOf(r.stateIcon);
            const RECT& cell = r.cells.empty() ? r.row : r.cells.front();
            // Other clicks land 4 pixels right of whichever is furthest right: the first cell's
            // left edge, the check box or the icon. For example, cell left 0, state icon right 18
            // and icon right 34 give x 38. The click is at the cell's vertical middle, so it falls
            // on the text.
            return POINT{std::max(cell.left, std::max(r.stateIcon.right, r.icon.right)) + 4, (cell.top + cell.bottom) / 2};
        }
        problem = "row " + std::to_string(row) + " is not shown";
        return std::nullopt;
    });
    if (!point)
        throw DriverError("cannot click the list: " + problem);
    postClick(list, WM_LBUTTONDOWN, WM_LBUTTONUP, *point);
}

void Driver::ClickListHeader(int id, int column)
{
    HWND list = usableControl(id, "click the header of");
    HWND header = nullptr;
    const std::optional<POINT> point = onUi<std::optional<POINT>>([&]() -> std::optional<POINT> {
        // The header handle is kept from the user-interface call, since the click is posted to the
        // header itself, in the header's own client coordinates.
        header = ui::GetListLook(list).header;
        const std::vector<ui::HeaderEntry> entries = ui::GetHeaderEntries(header);
        // A hidden header counts as having no column, as does an index outside its entries.
        if (column < 0 || column >= static_cast<int>(entries.size()) || !IsWindowVisible(header))
            return std::nullopt;
        return middleOf(entries[static_cast<std::size_t>(column)].rect);
    });
    if (!point)
        throw DriverError("the list " + std::to_string(id) + " shows no header column " + std::to_string(column));
    postClick(header, WM_LBUTTONDOWN, WM_LBUTTONUP, *point);
}

} // namespace headless
