#include "parser_frame.h"

#include "imaging/edition_identity.h"
#include "platform/framework/cwnd.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_system.h"
#include "platform/win32/message_box.h"

namespace {
constexpr UINT kProgressPositionMessage = WM_USER + 1;
constexpr UINT kProgressRangeMessage = WM_USER + 2;
} // namespace

HTREEITEM ParserFrame::InsertRootTreeItem()
{
    if (tree == nullptr)
        return nullptr;
    // Connected when the check-box tree control is linked in.
    return nullptr;
}

HTREEITEM ParserFrame::InsertTreeItem(const CString& /*text*/, bool /*folder*/, HTREEITEM /*parent*/, LPARAM /*data*/,
                                      bool /*deleted*/)
{
    if (tree == nullptr)
        return nullptr;
    return nullptr;
}

void ParserFrame::ExpandTreeItem(HTREEITEM /*item*/) {}

// Progress goes to the page by SendMessage only, never posted, so the bar
// shows where the parse is when the message returns.
void ParserFrame::ReportProgressRange(UINT64 units)
{
    if (ownerWindow != nullptr)
        ::SendMessageW(ownerWindow, kProgressRangeMessage, 0, static_cast<LPARAM>(units));
}

void ParserFrame::ReportProgressPosition(UINT64 index)
{
    if (ownerWindow != nullptr)
        ::SendMessageW(ownerWindow, kProgressPositionMessage, static_cast<WPARAM>(index), 0);
}

void ParserFrame::SetStatusText(const CString& text)
{
    if (statusLine != nullptr)
        statusLine->SetWindowText(text.GetString());
}

int ParserFrame::ShowInformation(const CString& text)
{
    return MessageBoxW(ownerWindow, text.GetString(), kProductCaption, MB_OK | MB_ICONINFORMATION);
}
