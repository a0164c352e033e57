#include "parser_frame.h"

#include "tree_thread.h"

#include "imaging/app_shared_state.h"
#include "imaging/edition_identity.h"
#include "platform/framework/cwnd.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_system.h"
#include "platform/win32/message_box.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/controls/shell_file_info.h"

#include <algorithm>

namespace {
constexpr UINT kProgressPositionMessage = WM_USER + 1;
constexpr UINT kProgressRangeMessage = WM_USER + 2;
} // namespace

void ParserFrame::startTree()
{
    viewRoom.Renew();
    rootLevelShown = 0;
    rootLevelLeftOut = 0;
}

void ParserFrame::NoteFolderNotListedWhole(LPARAM data)
{
    if (m_unlistedSet.insert(data).second)
        m_unlisted.push_back(data);
}

void ParserFrame::ForgetFoldersNotListedWhole()
{
    m_unlisted.clear();
    m_unlistedSet.clear();
    m_rootNotListedWhole = false;
}

HTREEITEM ParserFrame::InsertRootTreeItem()
{
    if (tree == nullptr || Abandoned())
        return nullptr;
    startTree();
    HTREEITEM item = nullptr;
    RunOnTreeThread([&] {
        const int folder = CShellFileInfo::GetFolderIconIndex();
        item = tree->InsertItem(AppState().g_rootItemText.GetString(), folder, folder, TVI_ROOT, TVI_LAST);
    });
    return item;
}

std::wstring ShownItemText(const std::wstring& name)
{
    if (name.find(L'\0') == std::wstring::npos)
        return {};
    // An item's text ends at its first NUL, and HFS+ names its hidden
    // folders with NULs in front: each is shown as the sign for NUL, so the
    // rest of the name stays in sight.
    std::wstring shown(name);
    std::replace(shown.begin(), shown.end(), L'\0', L'\x2400');
    return shown;
}

HTREEITEM ParserFrame::InsertTreeItem(const CString& text, bool folder, HTREEITEM parent, LPARAM data, bool deleted)
{
    if (tree == nullptr || Abandoned())
        return nullptr;
    if (parent == TVI_ROOT) {
        startTree();
    } else if (!viewRoom.Take(CCheckTreeCtrl::ItemBytes(text.str()))) {
        ++rootLevelLeftOut;
        return nullptr;
    }
    HTREEITEM item = nullptr;
    RunOnTreeThread([&] {
        const int icon =
            folder ? CShellFileInfo::GetFolderIconIndex() : CShellFileInfo::GetFileIconIndex(text.str(), TRUE);
        const std::wstring shown = ShownItemText(text.str());
        item = tree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                shown.empty() ? text.GetString() : shown.c_str(), icon, icon, 0, 0, data, parent,
                                TVI_LAST);
        if (item != nullptr && deleted)
            tree->SetItemTextColor(item);
    });
    if (item != nullptr && parent != TVI_ROOT)
        ++rootLevelShown;
    return item;
}

// Through the control: it marks the item expanded (telling its parent the
// first time), then the tree view expands it.
void ParserFrame::ExpandTreeItem(HTREEITEM item)
{
    if (tree != nullptr && item != nullptr && !Abandoned())
        tree->Expand(item, TVE_EXPAND);
}

// Progress goes to the page by SendMessage only, never posted, so the bar
// shows where the parse is when the message returns.
void ParserFrame::ReportProgressRange(UINT64 units)
{
    if (ownerWindow != nullptr && !Abandoned())
        ::SendMessageW(ownerWindow, kProgressRangeMessage, 0, static_cast<LPARAM>(units));
}

void ParserFrame::ReportProgressPosition(UINT64 index)
{
    if (ownerWindow != nullptr && !Abandoned())
        ::SendMessageW(ownerWindow, kProgressPositionMessage, static_cast<WPARAM>(index), 0);
}

void ParserFrame::SetStatusText(const CString& text)
{
    if (statusLine != nullptr && !Abandoned())
        statusLine->SetWindowText(text.GetString());
}

int ParserFrame::ShowInformation(const CString& text)
{
    if (Abandoned())
        return IDOK;
    return MessageBoxW(ownerWindow, text.GetString(), kProductCaption, MB_OK | MB_ICONINFORMATION);
}
