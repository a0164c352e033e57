#include "parser_frame.h"

#include "imaging/edition_identity.h"
#include "platform/win32/message_box.h"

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

void ParserFrame::ReportProgressRange(UINT64 /*units*/) {}

void ParserFrame::ReportProgressPosition(UINT64 /*index*/) {}

void ParserFrame::SetStatusText(const CString& /*text*/) {}

int ParserFrame::ShowInformation(const CString& text)
{
    return MessageBoxW(ownerWindow, text.GetString(), kProductCaption, MB_OK | MB_ICONINFORMATION);
}
