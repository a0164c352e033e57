#include "heap_start_evidence.h"

#include "directory_slot.h"

#include <algorithm>

namespace {

// Folders asked per start, as the search of starts from folders tries.
constexpr std::size_t kMostFolders = 4096;
// The longest extension looked up.
constexpr std::size_t kLongestExtension = 8;
// An up-case entry in use, and its first cluster's offset.
constexpr BYTE kUpcaseEntry = 0x82;
constexpr std::size_t kUpcaseFirstCluster = 20;
// Every up-case table maps the characters below 'a' to themselves and 'a'
// to 'A': the table's first units.
constexpr std::size_t kUpcaseKnownUnits = 0x62;
// The boot region and its copy come before any heap.
constexpr UINT64 kLowestHeap = 24 * 512;

} // namespace

void HeapStartEvidence::Clear()
{
    m_folders.clear();
    m_files.Clear();
}

void HeapStartEvidence::Note(const ByteView& area, std::size_t slot)
{
    using namespace exfat_slot;
    if (!area.has(slot * kBytes, 2 * kBytes) || area.u8(slot * kBytes + kType) != kFile)
        return;
    const std::size_t stream = (slot + 1) * kBytes;
    const UINT32 first = area.le32(stream + kFirstCluster);
    if (first < 2)
        return;
    if ((area.le16(slot * kBytes + kAttributes) & 0x10) != 0) {
        if (m_folders.size() < kMostFolders)
            m_folders.push_back(first);
        return;
    }
    if (area.le64(stream + kValidDataLength) == 0)
        return;
    // The extension: the characters after the name's last dot.
    const std::size_t length = area.u8(stream + kNameLength);
    std::wstring extension;
    for (std::size_t i = length; i-- > 0;) {
        const std::size_t at =
            (slot + 2 + i / kCharactersPerName) * kBytes + kNameCharacters + 2 * (i % kCharactersPerName);
        if (!area.has(at, 2))
            return;
        const wchar_t c = static_cast<wchar_t>(area.le16(at));
        if (c == L'.')
            break;
        if (extension.size() == kLongestExtension || i == 0)
            return;
        extension.insert(extension.begin(), c);
    }
    m_files.Note(first, extension);
}

namespace {

bool UpcaseTableStartsAt(VolumeRangeReader& volume, UINT64 position)
{
    BYTE bytes[2 * kUpcaseKnownUnits];
    const UINT64 end = volume.End();
    if (position >= end || end - position < sizeof bytes || !volume.Read(position, bytes, sizeof bytes))
        return false;
    const ByteView view(bytes, sizeof bytes);
    for (std::size_t unit = 0; unit + 1 < kUpcaseKnownUnits; ++unit) {
        if (view.le16(2 * unit) != unit)
            return false;
    }
    return view.le16(2 * (kUpcaseKnownUnits - 1)) == 'A';
}

// The volume label's directory (the cluster-sized stretch from the
// label's sector), when it holds a set found: its up-case entry names
// where the up-case table lies and its bitmap entry where the allocation
// bitmap does. With the heap at `heap` the table must begin with its known
// units there, and the bitmap must mark the directory's own cluster used:
// every format puts the same table at the same cluster, but the directory
// lies in a used cluster of its own format only.
bool LabelDirectoryConfirms(VolumeRangeReader& volume, UINT64 heap, UINT64 clusterBytes, UINT64 labelPosition,
                            const std::vector<UINT64>& sets)
{
    using namespace exfat_slot;
    const UINT64 sector = labelPosition / kSectorBytes * kSectorBytes;
    const auto set = std::lower_bound(sets.begin(), sets.end(), sector);
    if (sector < heap || set == sets.end() || *set - sector >= clusterBytes)
        return false;
    BYTE bytes[kSectorBytes];
    if (!volume.Read(sector, bytes, kSectorBytes))
        return false;
    const ByteView view(bytes, kSectorBytes);
    UINT32 upcase = 0;
    UINT32 bitmap = 0;
    for (std::size_t at = 0; at < kSectorBytes; at += kBytes) {
        if (view.u8(at + kType) == kUpcaseEntry && upcase == 0)
            upcase = view.le32(at + kUpcaseFirstCluster);
        if (view.u8(at + kType) == kBitmap && (view.u8(at + kBitmapFlags) & 1) == 0 && bitmap == 0)
            bitmap = view.le32(at + kBitmapFirstCluster);
    }
    const UINT64 end = volume.End();
    if (!UpcaseTableStartsAt(volume, ClusterPosition(upcase, heap, clusterBytes, end)))
        return false;
    const UINT64 own = (sector - heap) / clusterBytes;
    const UINT64 bits = ClusterPosition(bitmap, heap, clusterBytes, end);
    BYTE byte = 0;
    return bits < end && end - bits > own / 8 && volume.Read(bits + own / 8, &byte, 1) &&
           ((byte >> (own % 8)) & 1) != 0;
}

} // namespace

HeapStartWeight HeapStartEvidence::Weigh(VolumeRangeReader& volume, UINT64 heap, UINT64 clusterBytes,
                                         const std::vector<UINT64>& sets, UINT64 rootStart,
                                         UINT64 labelPosition) const
{
    HeapStartWeight weight;
    if (clusterBytes == 0)
        return weight;
    const UINT64 end = volume.End();
    // Where cluster c lies with this heap, or `end` past the volume.
    const auto at = [&](UINT32 cluster) { return ClusterPosition(cluster, heap, clusterBytes, end); };
    if (!sets.empty()) {
        for (const UINT32 folder : m_folders) {
            const UINT64 position = at(folder);
            if (position < end && std::binary_search(sets.begin(), sets.end(), position))
                ++weight.foldersAgreeing;
            else
                ++weight.foldersDisagreeing;
        }
        if (rootStart != 0) {
            const auto first = std::lower_bound(sets.begin(), sets.end(), rootStart);
            weight.rootHoldsEntries = first != sets.end() && *first - rootStart < clusterBytes;
        }
        if (labelPosition != 0) {
            weight.upcaseTableInPlace = LabelDirectoryConfirms(volume, heap, clusterBytes, labelPosition, sets);
        }
    }
    m_files.Weigh(volume, heap, clusterBytes, weight);
    return weight;
}

std::vector<UINT64> HeapStartEvidence::StartsFromSignatures(VolumeRangeReader& volume,
                                                            const std::vector<UINT64>& clusterSizes,
                                                            std::size_t maxCount,
                                                            const std::function<bool()>& keepGoing) const
{
    std::vector<UINT64> starts;
    for (const DataStartGuess& guess :
         m_files.StartsFromSignatures(volume, clusterSizes, maxCount, kLowestHeap, keepGoing))
        starts.push_back(guess.start);
    return starts;
}
