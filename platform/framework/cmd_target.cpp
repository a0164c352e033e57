#include "cmd_target.h"

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {AFX_MSGMAP_ENTRY{}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(AfxEntryKind kind, UINT message, UINT code, UINT id) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr; map = map->baseMap ? map->baseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->entries; entry->kind != AfxEntryKind::End; ++entry) {
            if (entry->kind != kind)
                continue;
            switch (kind) {
            case AfxEntryKind::Message:
                if ((entry->registeredMessage != nullptr && *entry->registeredMessage == message) ||
                    (entry->registeredMessage == nullptr && entry->message == message))
                    return entry;
                break;
            case AfxEntryKind::Command:
            case AfxEntryKind::Notify:
                if (entry->code == code && id >= entry->firstId && id <= entry->lastId)
                    return entry;
                break;
            case AfxEntryKind::CommandReflect:
            case AfxEntryKind::NotifyReflect:
                if (entry->code == code)
                    return entry;
                break;
            case AfxEntryKind::End:
                break;
            }
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code, WPARAM wParam, LPARAM lParam)
{
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(AfxEntryKind::Command, WM_COMMAND, code, id);
    if (entry == nullptr)
        return FALSE;
    LRESULT result = 0;
    return entry->thunk(this, id, wParam, lParam, &result) ? TRUE : FALSE;
}
