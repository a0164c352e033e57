/*
 * Looks up handlers in the chain of static message maps, most derived first. FindMessageEntry
 * first rules out plain messages that no map in the chain names, using a 64-bit summary built once
 * per map, then checks a per-thread table of 256 remembered lookups before walking the maps with
 * searchMaps. OnCmdMsg uses it to find and run the Command entry of a WM_COMMAND.
 */
#include "cmd_target.h"

#include <array>
#include <cstdint>

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The root map has only the end entry and no base, so every chain of maps ends here.
    static const AFX_MSGMAP_ENTRY entries[] = {AFX_MSGMAP_ENTRY{}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace {

// Message maps are static, so a lookup finds the same entry every time, but
// for entries of registered messages: their number is known once they are
// registered, and it is 0 before and 0xC000 or above after. Lookups that
// such an entry cannot answer are remembered, per thread.
struct RememberedLookup {
    const AFX_MSGMAP* map = nullptr;
    AfxEntryKind kind = AfxEntryKind::End;
    UINT message = 0;
    UINT code = 0;
    UINT id = 0;
    const AFX_MSGMAP_ENTRY* entry = nullptr;
};

constexpr std::size_t kRememberedLookups = 256;
thread_local std::array<RememberedLookup, kRememberedLookups> t_lookups;

bool rememberable(AfxEntryKind kind, UINT message)
{
    // Entries of the other kinds, and messages numbered 1 to 0xBFFF, can be remembered; 0 and
    // numbers from 0xC000 up are searched every time.
    return kind != AfxEntryKind::Message || (message != 0 && message < 0xC000);
}

RememberedLookup& slotOf(const AFX_MSGMAP* map, AfxEntryKind kind, UINT message, UINT code, UINT id)
{
    // Mixes all five fields into one key and takes its top 8 bits as the slot, 0 to 255; different
    // lookups that share a slot simply replace each other.
    std::uint64_t key = reinterpret_cast<std::uintptr_t>(map);
    key = key * 31 + static_cast<std::uint64_t>(kind);
    key = key * 0x9E3779B97F4A7C15ULL + message;
    key = key * 0x9E3779B97F4A7C15ULL + code;
    key = key * 0x9E3779B97F4A7C15ULL + id;
    key *= 0x9E3779B97F4A7C15ULL;
    return t_lookups[static_cast<std::size_t>(key >> 56) % kRememberedLookups];
}

const AFX_MSGMAP_ENTRY* searchMaps(const AFX_MSGMAP* first, AfxEntryKind kind, UINT message, UINT code, UINT id)
{
    for (const AFX_MSGMAP* map = first; map != nullptr; map = map->baseMap ? map->baseMap() : nullptr) {
        // Each map's entries end at an entry of kind End; within a map the first match wins, and a
        // derived map is searched before its base.
        for (const AFX_MSGMAP_ENTRY* entry = map->entries; entry->kind != AfxEntryKind::End; ++entry) {
            if (entry->kind != kind)
                continue;
            switch (kind) {
            case AfxEntryKind::Message:
                // A registered entry matches the number its registeredMessage points to at the
                // time of the lookup, any other entry its fixed message number.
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

// Messages equal modulo 64 share a bit: 0x0010 and 0x0050 both set bit 16, so a set bit only means
// a search is worth doing.
std::uint64_t plainMessageBit(UINT message) { return std::uint64_t{1} << (message & 63); }

// The map's summary of its plain message entries and its base maps'. Two
// threads that make it at once make the same.
std::uint64_t plainMessagesOf(const AFX_MSGMAP* first)
{
    // The acquire load pairs with the release store below, so a thread that sees summarized also
    // sees the bits.
    if (first->summarized.load(std::memory_order_acquire))
        return first->plainMessages.load(std::memory_order_relaxed);
    std::uint64_t bits = 0;
    for (const AFX_MSGMAP* map = first; map != nullptr; map = map->baseMap ? map->baseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* entry = map->entries; entry->kind != AfxEntryKind::End; ++entry)
            if (entry->kind == AfxEntryKind::Message && entry->registeredMessage == nullptr)
                bits |= plainMessageBit(entry->message);
    first->plainMessages.store(bits, std::memory_order_relaxed);
    first->summarized.store(true, std::memory_order_release);
    return bits;
}

} // namespace

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(AfxEntryKind kind, UINT message, UINT code, UINT id) const
{
    const AFX_MSGMAP* map = GetMessageMap();
    if (!rememberable(kind, message))
        return searchMaps(map, kind, message, code, id);
    // No registered message has a number below 0xC000: the plain entries
    // alone decide.
    if (kind == AfxEntryKind::Message && (plainMessagesOf(map) & plainMessageBit(message)) == 0)
        return nullptr;
    RememberedLookup& slot = slotOf(map, kind, message, code, id);
    // A slot answers only when every field matches, so a slot last used by another lookup is never
    // misread.
    if (slot.map == map && slot.kind == kind && slot.message == message && slot.code == code && slot.id == id)
        return slot.entry;
    const AFX_MSGMAP_ENTRY* entry = searchMaps(map, kind, message, code, id);
    slot = RememberedLookup{map, kind, message, code, id, entry};
    return entry;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code, WPARAM wParam, LPARAM lParam)
{
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(AfxEntryKind::Command, WM_COMMAND, code, id);
    if (entry == nullptr)
        return FALSE;
    LRESULT result = 0;
    // The handler's result value is dropped; only whether it handled the command is returned.
    return entry->thunk(this, id, wParam, lParam, &result) ? TRUE : FALSE;
}
