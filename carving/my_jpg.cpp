#include "my_jpg.h"

#include "filesystems/common/tree_thread.h"
#include "imaging/byte_view.h"
#include "imaging/read_write_interface.h"
#include "platform/ui/shell_api.h"
#include "platform/ui/window_system.h"
#include "platform/win32/file_api.h"
#include "platform/win32/message_box.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/controls/shell_file_info.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr UINT kProgressPositionMessage = WM_USER + 1;
constexpr UINT kProgressRangeMessage = WM_USER + 2;

// The engine has no window: its boxes have no owner and the
// application's name as caption.
void ShowEngineBox(const wchar_t* text) { MessageBoxW(nullptr, text, ApplicationName().c_str(), MB_OK); }
} // namespace

myJpg::myJpg() = default;

myJpg::~myJpg() = default;

void myJpg::AddSettingsRecord(const SettingsRecord& record)
{
    signatures.push_back(ToSignatureRecord(record, types.size()));
    types.push_back(ToCarveType(record));
}

BOOL myJpg::BuildMatchTable()
{
    const std::size_t n = signatures.size();
    matchCount = static_cast<UINT32>(n);
    try {
        std::vector<MatchEntry> entries(2 * n);
        for (std::size_t j = 0; j < n; ++j) {
            const SignatureRecord& signature = signatures[j];
            entries[j].length = signature.startLen;
            entries[j].typeIndex = signature.typeIndex;
            entries[j].offset = signature.startSigOffset;
            entries[j].pattern = signature.startSig;
            entries[n + j].length = signature.endLen;
            entries[n + j].typeIndex = signature.typeIndex;
            entries[n + j].offset = 0;
            entries[n + j].pattern = signature.endSig;
        }
        matchTable = std::make_unique<SignatureMatcher>(std::move(entries));
        // One list of pending starts for every type, however many there
        // are.
        if (pendingStarts.size() < types.size())
            pendingStarts.resize(types.size());
    } catch (const std::bad_alloc&) {
        matchTable.reset();
        return FALSE;
    }
    return TRUE;
}

std::pair<std::size_t, BYTE> myJpg::MatchSector(const BYTE* sector) const
{
    if (!matchTable)
        return {0, 0};
    const std::size_t index = matchTable->FirstMatch(sector);
    if (index == SignatureMatcher::kNoMatch)
        return {0, 0};
    return {matchTable->Entries()[index].typeIndex, static_cast<BYTE>(index < matchCount ? 'S' : 'E')};
}

void myJpg::sendProgress(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (ownerWindow != nullptr)
        ::SendMessageW(ownerWindow, message, wParam, lParam);
}

// The root, then one item per category in order of first appearance; a
// type whose category came before takes that item.
void myJpg::insertCategoryItems()
{
    CoInitialize(nullptr);
    std::map<std::wstring, HTREEITEM> categoryItems;
    HTREEITEM root = nullptr;
    RunOnTreeThread([&] {
        const int folder = CShellFileInfo::GetFolderIconIndex();
        if (tree != nullptr)
            root = tree->InsertItem(L"RAW RECOVERY ", folder, folder, TVI_ROOT, TVI_LAST);
        for (CarveType& type : types) {
            categoryCounts[type.category] = 0;
            auto [slot, added] = categoryItems.try_emplace(type.category, nullptr);
            if (added && tree != nullptr)
                slot->second = tree->InsertItem(type.category.c_str(), folder, folder, root, TVI_LAST);
            type.categoryItem = slot->second;
        }
    });
    if (tree != nullptr && root != nullptr)
        tree->Expand(root, TVE_EXPAND);
}

void myJpg::listFoundFile(std::size_t typeIndex, UINT64 start, UINT64 size)
{
    // No file runs past the volume's end (its whole sectors, as the scan
    // covers them), whatever size its type lists: its maximum, for a file
    // found without its end or with a size field.
    const UINT64 end = diskBytes > 0 ? static_cast<UINT64>(diskBytes) / kSectorBytes * kSectorBytes : 0;
    size = start < end ? std::min(size, end - start) : 0;
    const CarveType& type = types[typeIndex];
    const std::size_t index = foundFiles.size();
    foundFiles.push_back({start, size, typeIndex});
    const INT64 count = ++categoryCounts[type.category];
    if (tree == nullptr || type.categoryItem == nullptr)
        return;
    CString name;
    name.Format(L"%lld .%s", static_cast<long long>(start), type.ext.c_str());
    CString caption;
    caption.Format(L"%s (%lld)", type.category.c_str(), static_cast<long long>(count));
    // One trip to the user-interface thread for the whole item.
    RunOnTreeThread([&] {
        tree->SetItemText(type.categoryItem, caption.GetString());
        const int icon = CShellFileInfo::GetFileIconIndex(name.str(), TRUE);
        tree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, name.GetString(), icon, icon, 0, 0,
                         static_cast<LPARAM>(index), type.categoryItem, TVI_LAST);
    });
}

UINT64 myJpg::skipAfter(const CarveType& type, UINT64 p, UINT64 length) const
{
    UINT64 step = kSectorBytes;
    if (type.skipSize > static_cast<INT64>(kSectorBytes))
        step = static_cast<UINT64>(type.skipSize) / kSectorBytes * kSectorBytes;
    // A skip past the window ends it: the next window is scanned from its
    // start.
    return step >= length - p ? length : p + step;
}

// The header's size as a signed 32-bit little-endian value, or 0 when the
// type names no field, when the field would lie beyond the sector (it is
// never read there), or when it is above maxSize. Only the value is read:
// the header size widened nothing but a copy.
INT64 myJpg::sizeFieldValue(const CarveType& type, const BYTE* sector) const
{
    if (type.sizeFieldOffset < 0)
        return 0;
    const ByteView view(sector, kSectorBytes);
    const auto offset = static_cast<std::size_t>(type.sizeFieldOffset);
    const auto width = static_cast<std::size_t>(std::max<INT32>(type.sizeFieldBytes, 4));
    if (!view.has(offset, width))
        return 0;
    const INT64 value = static_cast<std::int32_t>(view.le32(offset));
    return value > type.maxSize ? 0 : value;
}

// Starts that no end closed: each is listed up to the next start of its
// type (the distance plus one), the newest with maxSize; every size is cut
// to maxSize, so a type with maxSize 0 lists none.
void myJpg::listLeftOverStarts()
{
    for (std::size_t t = 0; t < pendingStarts.size() && t < types.size(); ++t) {
        const std::deque<PendingStart>& pending = pendingStarts[t];
        const auto maxSize = static_cast<UINT64>(types[t].maxSize);
        for (std::size_t i = pending.size(); i-- > 0;) {
            UINT64 size = i + 1 < pending.size() ? pending[i + 1].start - pending[i].start + 1 : maxSize;
            if (size > maxSize)
                size = maxSize;
            if (size > 0)
                listFoundFile(t, pending[i].start, size);
        }
    }
}

BOOL myJpg::RunRawScan()
{
    if (!BuildMatchTable()) {
        ShowEngineBox(L"not properly initialized");
        return FALSE;
    }
    insertCategoryItems();
    sendProgress(kProgressRangeMessage, 0, 1000);
    const UINT64 window = windowSize / kSectorBytes * kSectorBytes;
    std::unique_ptr<BYTE[]> buffer(window == 0 ? nullptr : new (std::nothrow) BYTE[window]);
    if (!buffer || reader == nullptr) {
        matchTable.reset();
        return FALSE;
    }
    // Whole sectors of the volume only.
    const UINT64 bytes = diskBytes > 0 ? static_cast<UINT64>(diskBytes) / kSectorBytes * kSectorBytes : 0;
    const UINT64 windows = (bytes + window - 1) / window;
    sendProgress(kProgressRangeMessage, 0, static_cast<LPARAM>(windows));

    bool stopped = false;
    // Where the next window's scan begins: after a sized file that ends in
    // a later window, the sector after that file.
    UINT64 resumeAt = 0;
    for (UINT64 w = 0; w < windows && !stopped;) {
        sendProgress(kProgressPositionMessage, static_cast<WPARAM>(w), 0);
        if (stopping())
            break;
        const UINT64 windowStart = w * window;
        const UINT64 length = std::min(window, bytes - windowStart);
        // A short or failed read leaves zeros, never the last window's bytes.
        std::memset(buffer.get(), 0, window);
        reader->Seek(static_cast<INT64>(windowStart), FILE_BEGIN);
        reader->Read(buffer.get(), static_cast<UINT32>(length));

        UINT64 next = w + 1;
        UINT64 p = resumeAt > windowStart ? resumeAt - windowStart : 0;
        resumeAt = 0;
        while (p < length) {
            const BYTE* sector = buffer.get() + p;
            const UINT64 abs = windowStart + p;
            const auto [t, kind] = MatchSector(sector);
            if (stopping()) {
                stopped = true;
                break;
            }
            if (kind == 0 || t >= types.size()) {
                p += kSectorBytes;
                continue;
            }
            const CarveType& type = types[t];
            if (kind == 'E') {
                std::deque<PendingStart>& pending = pendingStarts[t];
                if (pending.empty()) {
                    p += kSectorBytes;
                    continue;
                }
                // The newest start takes the end.
                const UINT64 start = pending.back().start;
                UINT64 size = abs - start + type.endLen + 1;
                if (type.maxSize > 0 && size > static_cast<UINT64>(type.maxSize))
                    size = static_cast<UINT64>(type.maxSize);
                listFoundFile(t, start, size);
                pending.pop_back();
                p = skipAfter(type, p, length);
            } else if (type.endLen > 0) {
                pendingStarts[t].push_back({'S', abs});
                p += kSectorBytes;
            } else if (type.sizeFieldBytes <= 0) {
                listFoundFile(t, abs, static_cast<UINT64>(type.maxSize));
                p = skipAfter(type, p, length);
            } else {
                const INT64 value = sizeFieldValue(type, sector);
                if (type.sizeFieldBytes != 4 || value <= 0) {
                    p += kSectorBytes;
                    continue;
                }
                // The file is the size plus the header when the size does
                // not count it.
                UINT64 fileBytes = static_cast<UINT64>(value);
                if (type.sizeIncludesHeader == 0 && type.headerSize > 0)
                    fileBytes += static_cast<UINT64>(type.headerSize);
                if (fileBytes > bytes - abs) {
                    // A size that runs past the volume's end is no size: the
                    // file is taken as one of a type without a size field,
                    // within the volume, and the scan goes on at the next
                    // sector, so a false header cannot hide what follows it.
                    listFoundFile(t, abs, std::min(static_cast<UINT64>(type.maxSize), bytes - abs));
                    p += kSectorBytes;
                    continue;
                }
                listFoundFile(t, abs, static_cast<UINT64>(type.maxSize));
                // The scan goes on at the first sector after the file, in
                // this window or in the one where the file ends: a file
                // starting right behind it is still looked at.
                const UINT64 pastFile = p + (fileBytes + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
                if (pastFile < length) {
                    p = pastFile;
                } else {
                    resumeAt = windowStart + pastFile;
                    next = std::max(w + 1, resumeAt / window);
                    break;
                }
            }
        }
        w = next;
    }
    sendProgress(kProgressPositionMessage, static_cast<WPARAM>(windows), 0);
    buffer.reset();
    listLeftOverStarts();
    matchTable.reset();
    ShowEngineBox(L"done..");
    return TRUE;
}
