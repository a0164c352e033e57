#include "heap_start_evidence.h"

#include "directory_slot.h"

#include "carving/carve_types.h"
#include "carving/default_file_settings.h"
#include "filesystems/common/sector_start_scan.h"

#include <algorithm>
#include <cwctype>
#include <utility>

namespace {

// Folders asked per start, as the search of starts from folders tries.
constexpr std::size_t kMostFolders = 4096;
// Files asked per start: one sector read each.
constexpr std::size_t kMostSignedFiles = 64;
// Signature sectors kept by the pass over the volume, and file and sector
// pairs tried (32 MiB of starts).
constexpr std::size_t kMostHits = std::size_t{1} << 20;
constexpr std::size_t kMostPairs = std::size_t{1} << 22;
// Starts named by the signatures that are weighed, at most.
constexpr std::size_t kMostWeighed = 16;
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

HeapStartEvidence::HeapStartEvidence()
{
    for (const SettingsRecord& record : DefaultSettingsRecords()) {
        const SignatureRecord signature = ToSignatureRecord(record, m_signatures.size());
        MatchEntry entry;
        entry.length = signature.startLen;
        entry.typeIndex = m_signatures.size();
        entry.offset = signature.startSigOffset;
        entry.pattern = signature.startSig;
        if (!MatchEntryUsable(entry))
            continue;
        std::wstring extension = signature.ext;
        for (wchar_t& c : extension)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        m_signatures.push_back(entry);
        m_extensions.push_back(std::move(extension));
    }
}

void HeapStartEvidence::Clear()
{
    m_folders.clear();
    m_files.clear();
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
    if (m_files.size() >= kMostSignedFiles || area.le64(stream + kValidDataLength) == 0)
        return;
    // The extension: the characters after the name's last dot.
    const std::size_t length = area.u8(stream + kNameLength);
    std::wstring extension;
    for (std::size_t i = length; i-- > 0;) {
        const std::size_t at = (slot + 2 + i / kCharactersPerName) * kBytes + kNameCharacters + 2 * (i % kCharactersPerName);
        if (!area.has(at, 2))
            return;
        const wchar_t c = static_cast<wchar_t>(area.le16(at));
        if (c == L'.')
            break;
        if (extension.size() == kLongestExtension || i == 0)
            return;
        extension.insert(extension.begin(), static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))));
    }
    const auto known = std::find(m_extensions.begin(), m_extensions.end(), extension);
    if (!extension.empty() && known != m_extensions.end())
        m_files.push_back({first, static_cast<std::size_t>(known - m_extensions.begin())});
}

namespace {

bool UpcaseTableStartsAt(VolumeRangeReader& volume, UINT64 position)
{
    BYTE bytes[2 * kUpcaseKnownUnits];
    if (position >= volume.End() || volume.End() - position < sizeof bytes || !volume.Read(position, bytes, sizeof bytes))
        return false;
    const ByteView view(bytes, sizeof bytes);
    for (std::size_t unit = 0; unit + 1 < kUpcaseKnownUnits; ++unit) {
        if (view.le16(2 * unit) != unit)
            return false;
    }
    return view.le16(2 * (kUpcaseKnownUnits - 1)) == 'A';
}

// Where cluster `cluster` lies with the heap at `heap`, or `end` when past
// the volume.
UINT64 ClusterAt(UINT64 cluster, UINT64 heap, UINT64 clusterBytes, UINT64 end)
{
    if (cluster < 2 || heap >= end)
        return end;
    const UINT64 before = cluster - 2;
    return before > (end - heap) / clusterBytes ? end : heap + before * clusterBytes;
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
    if (!UpcaseTableStartsAt(volume, ClusterAt(upcase, heap, clusterBytes, end)))
        return false;
    const UINT64 own = (sector - heap) / clusterBytes;
    const UINT64 bits = ClusterAt(bitmap, heap, clusterBytes, end);
    BYTE byte = 0;
    return bits < end && end - bits > own / 8 && volume.Read(bits + own / 8, &byte, 1) && ((byte >> (own % 8)) & 1) != 0;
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
    const auto at = [&](UINT32 cluster) { return ClusterAt(cluster, heap, clusterBytes, end); };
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
            weight.rootHoldsSets = first != sets.end() && *first - rootStart < clusterBytes;
        }
        if (labelPosition != 0) {
            weight.upcaseTableInPlace = LabelDirectoryConfirms(volume, heap, clusterBytes, labelPosition, sets);
        }
    }
    BYTE sector[kSectorBytes];
    for (const SignedFile& file : m_files) {
        const UINT64 position = at(file.firstCluster);
        if (position <= end && end - position >= kSectorBytes && volume.Read(position, sector, kSectorBytes) &&
            MatchEntryMatches(m_signatures[file.type], sector))
            ++weight.signaturesMatching;
        else
            ++weight.signaturesDiffering;
    }
    return weight;
}

std::vector<UINT64> HeapStartEvidence::StartsFromSignatures(VolumeRangeReader& volume,
                                                            const std::vector<UINT64>& clusterSizes,
                                                            std::size_t maxCount,
                                                            const std::function<bool()>& keepGoing) const
{
    std::vector<UINT64> confirmed;
    if (m_files.size() < 2 || clusterSizes.empty() || maxCount == 0)
        return confirmed;
    // Only the types the files have are looked for.
    std::vector<MatchEntry> wanted;
    for (const SignedFile& file : m_files) {
        if (std::none_of(wanted.begin(), wanted.end(),
                         [&](const MatchEntry& entry) { return entry.typeIndex == file.type; }))
            wanted.push_back(m_signatures[file.type]);
    }
    const SignatureMatcher matcher(wanted);
    std::vector<std::vector<UINT64>> hits(m_signatures.size());
    std::size_t held = 0;
    ScanSectorStarts(
        volume, kSectorBytes, [&](UINT64) { return held < kMostHits && keepGoing(); },
        [&](UINT64 offset, const ByteView& head) {
            const std::size_t match = matcher.FirstMatch(head.data());
            if (match != SignatureMatcher::kNoMatch) {
                hits[wanted[match].typeIndex].push_back(offset);
                ++held;
            }
            return held < kMostHits;
        },
        [&] { return keepGoing(); });
    const UINT64 end = volume.End();
    for (const UINT64 clusterBytes : clusterSizes) {
        if (clusterBytes == 0 || !keepGoing())
            continue;
        // Each file names each start once: the times a start is named
        // count the files that agree on it.
        std::vector<UINT64> starts;
        for (const SignedFile& file : m_files) {
            const UINT64 before = UINT64{file.firstCluster - 2} * clusterBytes;
            for (const UINT64 position : hits[file.type]) {
                if (starts.size() >= kMostPairs)
                    break;
                if (position >= before && position - before >= kLowestHeap && position - before < end)
                    starts.push_back(position - before);
            }
        }
        std::sort(starts.begin(), starts.end());
        std::vector<std::pair<std::size_t, UINT64>> named;
        for (std::size_t at = 0; at < starts.size();) {
            std::size_t next = at + 1;
            while (next < starts.size() && starts[next] == starts[at])
                ++next;
            if (next - at >= 2)
                named.emplace_back(next - at, starts[at]);
            at = next;
        }
        // The most files first; of as many, the lower start.
        std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        std::size_t taken = 0;
        for (std::size_t i = 0; i < named.size() && i < kMostWeighed && taken < maxCount; ++i) {
            const UINT64 start = named[i].second;
            if (std::find(confirmed.begin(), confirmed.end(), start) == confirmed.end() &&
                Weigh(volume, start, clusterBytes, {}, 0).Confirmed()) {
                confirmed.push_back(start);
                ++taken;
            }
        }
    }
    return confirmed;
}
