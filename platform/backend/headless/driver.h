// A test's hands and eyes on the headless window model. Every action is
// the user's: it is delivered as input to the user-interface thread, and
// the call returns when that thread waits for the user again (or the
// program has ended). Controls are found by identifier on the shown page:
// the front-most visible dialog. Anything that cannot be done — a control
// that is missing, hidden or disabled, a box that never opens, a thread
// that never settles — throws DriverError, which fails the test with its
// message.
#pragma once

#include "headless_backend.h"

#include "platform/ui/list_view.h"
#include "platform/ui/tree_view.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace headless {

class DriverError : public std::runtime_error {
public:
    explicit DriverError(const std::string& what) : std::runtime_error(what) {}
};

struct MessageBoxSeen {
    std::wstring text;
    std::wstring caption;
    UINT type = 0;
    HWND owner = nullptr;
};

// A tree item as the user sees it.
struct TreeItemSeen {
    std::wstring text;
    int image = 0;
    int selectedImage = 0;
    int stateImage = 0;  // of the item's check box: 1 unchecked, 2 checked, 3 partly; +4 disabled, +8 hot
    COLORREF textColor = CLR_DEFAULT;
    bool expanded = false;
    bool selected = false;
    bool hasChildren = false;
    LPARAM data = 0;
};

// Where on a tree item's row a click lands.
enum class TreePart { Label, CheckBox, Button, Icon };

class Driver {
public:
    Driver(HeadlessBackend& backend, std::chrono::milliseconds timeout);

    // The dialog template identifier of the shown page (0 when none) and
    // its window.
    int ShownPage();
    HWND ShownWindow();
    std::wstring Caption();

    // Clicks a control of the shown page.
    void Press(int id);
    // Replaces the text of an edit by typing.
    void Type(int id, const std::wstring& text);
    // A key press on the shown page (on its focused control, if it has one).
    void Key(WPARAM virtualKey);
    // The caption's close box of the shown page.
    void Close();
    // Chooses the item with that text from a drop-down list: it becomes
    // the selection and the page hears of the change.
    void Choose(int id, const std::wstring& itemText);
    // Presses the up or the down arrow of an up-down control.
    void Spin(int id, bool up);
    // Presses a menu button and picks the item with that text.
    void ChooseMenuItem(int buttonId, const std::wstring& itemText);

    // The open message box (waiting for it to open), unanswered.
    MessageBoxSeen NextMessageBox();
    // Answers the open message box with a button (IDOK, IDYES, ...).
    MessageBoxSeen AnswerMessageBox(int button);
    FileDialogRequest AnswerFileDialog(const std::wstring& path);
    FileDialogRequest CancelFileDialog();
    FolderDialogRequest AnswerFolderDialog(const std::wstring& path);
    FolderDialogRequest CancelFolderDialog();
    // True while a box, dialog or menu waits for an answer.
    bool HasOpenRequest();

    std::vector<std::wstring> OpenedAddresses();

    // Waits until every worker thread has ended and the user-interface
    // thread is idle again.
    void WaitForWorkers();
    void WaitUntilIdle();

    // Reading the shown page's controls.
    bool HasControl(int id);
    std::wstring Text(int id);
    bool IsVisible(int id);
    bool IsEnabled(int id);
    WPARAM CheckState(int id);
    std::wstring Tooltip(int id);
    int Image(int id);
    // Items of a combo box, or the item texts of a menu button's menu.
    std::vector<std::wstring> Items(int id);
    int ProgressPosition(int id);
    std::pair<int, int> ProgressRange(int id);
    // The address a link opens.
    std::wstring LinkAddress(int id);

    // Trees of the shown page. Items are named by handle; null stands for
    // the top level.
    std::vector<HTREEITEM> TreeChildren(int id, HTREEITEM parent = nullptr);
    // The item reached by texts from the top level down; throws when none.
    HTREEITEM TreeItemAt(int id, const std::vector<std::wstring>& path);
    TreeItemSeen TreeItem(int id, HTREEITEM item);
    HTREEITEM TreeSelection(int id);
    int TreeItemCount(int id);
    // Clicks on a part of a shown item, scrolling it into view first (an
    // item under a collapsed folder cannot be clicked).
    void ClickTreeItem(int id, HTREEITEM item, TreePart part = TreePart::Label);
    void DoubleClickTreeItem(int id, HTREEITEM item, TreePart part = TreePart::Label);
    void RightClickTreeItem(int id, HTREEITEM item);
    // A right click on the tree's empty space below its items.
    void RightClickTreeSpace(int id);
    // A key on the tree with the focus (space also types its character).
    void TreeKey(int id, WPARAM virtualKey);

    // Report lists of the shown page.
    int ListRowCount(int id);
    // The texts of a row, one per column.
    std::vector<std::wstring> ListRowTexts(int id, int row);
    // The row's check box: 1 unchecked, 2 checked (0 without).
    int ListCheck(int id, int row);
    LPARAM ListRowData(int id, int row);
    std::vector<std::wstring> ListColumns(int id);
    // The image of a header column (the header's check box in column 0).
    int ListHeaderImage(int id, int column);
    void ClickListRow(int id, int row, bool onCheckBox = false);
    // A key on the list with the focus (space also types its character).
    void ListKey(int id, WPARAM virtualKey);
    void ClickListHeader(int id, int column);

private:
    HWND control(int id);                 // on the user-interface thread
    HWND usableControl(int id, const char* action);
    HWND treeOf(int id);
    HWND listOf(int id);
    POINT treePoint(HWND tree, HTREEITEM item, TreePart part);
    void postClick(HWND window, UINT down, UINT up, POINT point);
    std::shared_ptr<OpenRequest> openRequest(RequestKind kind, const char* what);
    void answer(const std::shared_ptr<OpenRequest>& request, const std::function<void(OpenRequest&)>& fill);
    template <typename R, typename F>
    R onUi(F&& work);

    HeadlessBackend& m_backend;
    std::chrono::milliseconds m_timeout;
};

} // namespace headless
