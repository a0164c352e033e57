// The advanced parse: candidate searches for the allocation table and the
// cluster heap, the scan of every cluster for entry sets, and the rebuild
// of records from the sets found.
#include "fat64_class.h"

#include "directory_slot.h"
#include "entry_set.h"
#include "scanned_entry_set.h"

#include "filesystems/common/sector_start_scan.h"
#include "filesystems/common/status_throttle.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <unordered_set>

namespace {

constexpr UINT64 kSector = 512;
constexpr std::size_t kScanChunk = std::size_t{4} << 20;
// A set takes at most a file entry, a stream extension and 17 name
// entries: the scan reads this much past each chunk so that a set across
// the chunk's end is seen whole.
constexpr std::size_t kSetTail = (2 + exfat_slot::kMostNameEntries) * exfat_slot::kBytes;
constexpr std::size_t kRebuildBytes = 2048;
// The scan keeps at most this many sets (256 MiB of positions): an image
// may claim a far larger volume than it stores.
constexpr std::size_t kMostScannedSets = std::size_t{1} << 25;
// The heap search from folders tries at most this many folders, and this
// many folder and set pairs (32 MiB of starts).
constexpr std::size_t kMostHeapFolders = 4096;
constexpr std::size_t kMostHeapPairs = std::size_t{1} << 22;
// A cluster is at most 32 MiB.
constexpr BYTE kLargestClusterShift = 16;
// Deeper directories are recorded but not walked.
constexpr unsigned kDeepestWalk = 256;
constexpr BYTE kVolumeLabel = 0x83;

// The attribute values of the sets the scan takes for entry sets besides
// plain files (a directory with system set is not looked for; met in a
// directory walked, it is walked as every directory is).
bool ScannedDirectorySet(UINT16 attributes)
{
    switch (attributes) {
    case 0x10: case 0x11: case 0x12: case 0x13: case 0x15: case 0x30: return true;
    default: return false;
    }
}

bool ZeroBytes(const ByteView& slot, std::size_t from, std::size_t to)
{
    for (std::size_t at = from; at < to; ++at) {
        if (slot.u8(at) != 0)
            return false;
    }
    return true;
}

} // namespace

bool IsExFatTableCandidate(const ByteView& sector)
{
    return sector.has(0, 8) && sector.le32(0) == 0xFFFFFFF8 && sector.le32(4) == 0xFFFFFFFF;
}

bool IsHeapCandidate(const ByteView& sector)
{
    return sector.has(0, 8) && sector.le64(0) == ~UINT64{0};
}

bool IsScannedVolumeLabel(const ByteView& slot)
{
    return slot.has(0, exfat_slot::kBytes) && slot.u8(0) == kVolumeLabel && ZeroBytes(slot, 24, 32);
}

std::size_t ScannedEntrySetEnd(const ByteView& area, std::size_t slot)
{
    using namespace exfat_slot;
    const std::size_t slots = area.size() / kBytes;
    if (slot + 2 >= slots + 1)
        return 0;
    const ByteView file = area.sub(slot * kBytes, kBytes);
    if (!IsFileEntry(file.u8(kType)))
        return 0;
    const BYTE attributes = file.u8(kAttributes);
    const bool known = attributes == 0x20 || ScannedDirectorySet(attributes);
    if (!known || file.le16(6) != 0 || !ZeroBytes(file, 25, 32))
        return 0;
    if (slot + 1 >= slots)
        return 0;
    const ByteView stream = area.sub((slot + 1) * kBytes, kBytes);
    const BYTE flags = stream.u8(kGeneralFlags);
    if (!IsStream(stream.u8(kType)) || stream.u8(2) != 0 || stream.le16(6) != 0 || stream.le32(16) != 0 ||
        (flags != 1 && flags != 3))
        return 0;
    const std::size_t length = stream.u8(kNameLength);
    if (length == 0)
        return 0;
    const std::size_t names = (length + kCharactersPerName - 1) / kCharactersPerName;
    if (slot + 2 + names > slots)
        return 0;
    for (std::size_t n = 0; n < names; ++n) {
        const ByteView name = area.sub((slot + 2 + n) * kBytes, kBytes);
        if (!IsName(name.u8(kType)) || name.u8(1) > 3)
            return 0;
    }
    return slot + 2 + names;
}

std::vector<UINT64> Fat64Class::FindFatCandidates(INT64 maxCount)
{
    AttachVolume();
    const UINT64 end = m_volume.End();
    ReportProgressRange(1000);
    const auto full = [&] { return static_cast<INT64>(fatCandidates.size()) >= maxCount; };
    ScanSectorStarts(
        m_volume, 8,
        [&](UINT64 position) {
            if (full())
                return false;
            ReportProgressPosition(position * 1000 / end);
            return true;
        },
        [&](UINT64 offset, const ByteView& head) {
            if (IsExFatTableCandidate(head)) {
                fatCandidates.push_back(offset);
                CString text;
                text.Format(L"found fat entry  %d ", static_cast<int>(fatCandidates.size()));
                SetStatusText(text);
            }
            return !full();
        },
        [&] { return !StopRequested(); });
    return fatCandidates;
}

std::vector<UINT64> Fat64Class::FindHeapCandidates(INT64 maxCount)
{
    // A Stop during the table search ends this one too: it would read the
    // whole volume again otherwise.
    AttachVolume();
    const auto more = [&] { return static_cast<INT64>(heapCandidates.size()) <= maxCount && !StopRequested(); };
    ScanSectorStarts(
        m_volume, 8, [&](UINT64) { return more(); },
        [&](UINT64 offset, const ByteView& head) {
            if (!more())
                return false;
            if (IsHeapCandidate(head))
                heapCandidates.push_back(offset);
            return true;
        },
        [] { return true; });
    return heapCandidates;
}

std::vector<UINT64> Fat64Class::OfferedHeapCandidates(bool bootSectorRead) const
{
    std::vector<UINT64> own = heapCandidates;
    // Without a candidate of its own the rebuild would never run.
    if (bootSectorRead) {
        if (own.empty())
            own.push_back(heapOffset);
        else
            own.front() = heapOffset;
    }
    // The starts the folders agree on lead; a start offered twice would
    // only lengthen the list.
    std::vector<UINT64> offered = folderHeapStarts;
    for (const UINT64 start : own) {
        if (std::find(folderHeapStarts.begin(), folderHeapStarts.end(), start) == folderHeapStarts.end())
            offered.push_back(start);
    }
    return offered;
}

void Fat64Class::SetClusterGeometry(BYTE shift)
{
    ++advancedRuns;
    bytesPerSector = kSector;
    sectorsPerCluster = UINT64{1} << std::min(shift, kLargestClusterShift);
    bytesPerCluster = bytesPerSector * sectorsPerCluster;
}

void Fat64Class::ScanEntrySets(std::size_t unit, const std::function<void(UINT64)>& onLabel,
                               const std::function<bool(UINT64, const ByteView&, std::size_t)>& onSet)
{
    using namespace exfat_slot;
    const UINT64 end = m_volume.End();
    const std::size_t chunkBytes = std::max(unit, kScanChunk / unit * unit);
    std::vector<BYTE> chunk;
    // The first slot not yet looked at: a set found across a chunk's end
    // moves it into the next chunk.
    UINT64 resume = 0;
    for (UINT64 pos = 0; pos < end; pos += chunkBytes) {
        if (StopRequested())
            break;
        const std::size_t length = static_cast<std::size_t>(std::min<UINT64>(chunkBytes + kSetTail, end - pos));
        const std::size_t own = std::min(length, chunkBytes);
        chunk.resize(length);
        m_volume.Read(pos, chunk.data(), length);
        const ByteView area(chunk.data(), length);
        for (std::size_t slot = static_cast<std::size_t>((std::max(resume, pos) - pos) / kBytes);
             (slot + 1) * kBytes <= own; ++slot) {
            const ByteView entry = area.sub(slot * kBytes, kBytes);
            if (IsScannedVolumeLabel(entry)) {
                onLabel(pos + slot * kBytes);
                continue;
            }
            const std::size_t after = ScannedEntrySetEnd(area, slot);
            if (after == 0 || !onSet(pos + slot * kBytes, area, slot))
                continue;
            // A set that runs into the tail: the next chunk starts after it.
            resume = std::max<UINT64>(resume, pos + after * kBytes);
            slot = after - 1;
        }
        resume = std::max(resume, pos + own);
        ReportProgressPosition(pos * 1000 / end);
    }
}

void Fat64Class::ScanDirectoryEntries()
{
    // A parse run again starts from what this scan finds alone: an earlier
    // run that stopped before its rebuild left its sets behind.
    foundSets.clear();
    m_acceptedSets = 0;
    labelPosition = 0;
    m_heapEvidence.Clear();
    AttachVolume();
    if (bytesPerCluster == 0)
        return;
    ReportProgressRange(1000);
    StatusThrottle throttle;
    int found = 0;
    ScanEntrySets(
        static_cast<std::size_t>(bytesPerCluster), [&](UINT64 position) { labelPosition = position; },
        [&](UINT64 position, const ByteView& area, std::size_t slot) {
            ++m_acceptedSets;
            if (foundSets.size() >= kMostScannedSets)
                return false;
            foundSets.push_back(position);
            m_heapEvidence.Note(area, slot);
            ++found;
            if (throttle.Due()) {
                CString text;
                text.Format(L"found Entry %d ", found);
                SetStatusText(text);
            }
            return true;
        });
    CString text;
    text.Format(L"found Entry %d ", found);
    SetStatusText(text);
}

std::vector<UINT64> Fat64Class::FindFolderHeapStarts(INT64 maxCount, const std::vector<BYTE>& shifts)
{
    using namespace exfat_slot;
    folderHeapStarts.clear();
    m_heapEvidence.Clear();
    AttachVolume();
    const UINT64 end = m_volume.End();
    if (maxCount <= 0 || shifts.empty())
        return folderHeapStarts;
    // Every set's position, and the first cluster of each folder's.
    std::vector<UINT64> positions;
    std::vector<UINT32> folders;
    std::unordered_set<UINT32> folderClusters;
    ScanEntrySets(
        kScanChunk, [](UINT64) {},
        [&](UINT64 position, const ByteView& area, std::size_t slot) {
            if (positions.size() >= kMostScannedSets)
                return false;
            positions.push_back(position);
            m_heapEvidence.Note(area, slot);
            const UINT32 first = area.le32((slot + 1) * kBytes + kFirstCluster);
            if (IsExFatDirectory(area.le16(slot * kBytes + kAttributes)) && first >= 2 &&
                folders.size() < kMostHeapFolders && folderClusters.insert(first).second)
                folders.push_back(first);
            return true;
        });
    if (StopRequested() || positions.empty() || folders.size() < 2)
        return folderHeapStarts;
    // A folder's own sets begin its first cluster: with the heap at h, one
    // lies at h + (first cluster - 2) x cluster size. Each folder and set
    // name the h that would put the set there; the true h is named by
    // every folder that holds a set. Every folder tried names each h once,
    // so the times an h is named count the folders that agree on it.
    const std::size_t foldersTried = std::min(folders.size(), kMostHeapPairs / positions.size());
    if (foldersTried < 2)
        return folderHeapStarts;
    std::vector<std::pair<std::size_t, UINT64>> agreed;
    for (const BYTE shift : shifts) {
        if (shift > kLargestClusterShift)
            continue;
        const UINT64 clusterBytes = kSector << shift;
        std::vector<UINT64> starts;
        for (std::size_t f = 0; f < foldersTried; ++f) {
            const UINT64 before = UINT64{folders[f] - 2} * clusterBytes;
            for (const UINT64 position : positions) {
                if (position >= before && (position - before) % kSector == 0 && position - before < end)
                    starts.push_back(position - before);
            }
        }
        const std::vector<std::pair<std::size_t, UINT64>> named = RankNamedStarts(std::move(starts));
        agreed.insert(agreed.end(), named.begin(), named.end());
    }
    // The most folders first; of as many, the lower start.
    std::sort(agreed.begin(), agreed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // Two folders agree on a wrong start whenever their clusters lie as far
    // apart as two sets do: only the starts most folders agree on count.
    for (const auto& [count, start] : agreed) {
        if (static_cast<INT64>(folderHeapStarts.size()) >= maxCount || count < agreed.front().first)
            break;
        if (std::find(folderHeapStarts.begin(), folderHeapStarts.end(), start) == folderHeapStarts.end())
            folderHeapStarts.push_back(start);
    }
    return folderHeapStarts;
}

namespace {

// Positions of the sets already made into records: a bit for each set the
// scan found (its positions rise), the few others a walk meets by
// position.
class MetSets {
public:
    explicit MetSets(const std::vector<UINT64>& found) : m_found(found), m_marks(found.size(), false) {}

    // False when the set was met before.
    bool Insert(UINT64 position)
    {
        const auto at = std::lower_bound(m_found.begin(), m_found.end(), position);
        if (at == m_found.end() || *at != position)
            return m_others.insert(position).second;
        const std::size_t index = static_cast<std::size_t>(at - m_found.begin());
        if (m_marks[index])
            return false;
        m_marks[index] = true;
        return true;
    }

private:
    const std::vector<UINT64>& m_found;
    std::vector<bool> m_marks;
    std::unordered_set<UINT64> m_others;
};

} // namespace

// What one rebuild keeps between its sets and its walks.
struct Fat64Class::AdvancedWalk {
    explicit AdvancedWalk(const std::vector<UINT64>& found) : sets(found) {}

    MetSets sets;
    UINT64 rootEnd = 0;
    // The bytes of the directories the walk holds at once, within
    // kFolderWalkBudgetBytes.
    UINT64 held = 0;
};

bool Fat64Class::RecordScanned(ExFatEntry entry, UINT64 position, UINT64 rootEnd)
{
    if (entries.size() >= 0xFFFFFFFFu)
        return false;
    // The record's name, and when the list is full the room it grows by.
    const UINT64 bytes = HeldNameBytes(entry.name.GetLength()) +
                         (entries.size() == entries.capacity() ? entries.capacity() * sizeof(ExFatEntry) : 0);
    if (!m_recordBudget.Take(bytes))
        return false;
    if (entry.parent == kRootRecord && position > rootEnd)
        entry.parent = kOrphanRecord;
    entry.self = static_cast<UINT32>(entries.size());
    entries.push_back(std::move(entry));
    return true;
}

void Fat64Class::WalkScannedDirectory(AdvancedWalk& walk, const ExFatEntry& directory, UINT32 parent,
                                      unsigned depth)
{
    using namespace exfat_slot;
    if (!RebuildGoesOn())
        return;
    // Its clusters as far as its size goes: its chain through the chosen
    // table, or one after another (a directory in one piece, or any with
    // the drive formatted). A cluster walked before (this directory met
    // again, or a loop) is not walked again. A directory whose clusters end
    // before its size, or past the walk's budget, is listed as far as it
    // was read, and marked so that the parse and a save of it say so.
    const HeldFolder folder = ReadFolder(directory, kFolderWalkBudgetBytes - walk.held);
    if (directory.self < entries.size())
        entries[directory.self].cut = folder.cut;
    const std::vector<BYTE>& stream = folder.bytes;
    walk.held += stream.size();
    std::vector<UINT64> clusterStarts;
    for (const ClusterRun& run : folder.clusters) {
        for (UINT32 i = 0; i < run.count; ++i)
            clusterStarts.push_back(ClusterOffset(UINT64{run.first} + i));
    }
    const ByteView area(stream.data(), stream.size());
    const std::size_t slots = stream.size() / kBytes;
    const std::size_t slotsPerCluster = static_cast<std::size_t>(bytesPerCluster / kBytes);
    for (std::size_t slot = 0; slot < slots && RebuildGoesOn();) {
        if (!IsFileEntry(area.u8(slot * kBytes))) {
            ++slot;
            continue;
        }
        const std::size_t cluster = slot / slotsPerCluster;
        const UINT64 position = clusterStarts[cluster] + (slot % slotsPerCluster) * kBytes;
        ExFatEntry record;
        const std::size_t after = DecodeEntrySet(area, slot, record);
        record.parent = parent;
        const bool metBefore = !walk.sets.Insert(position);
        const bool kept = RecordScanned(record, position, walk.rootEnd);
        slot = after;
        // A set met before is recorded again, but what follows it in this
        // cluster was met with it: the walk goes on at the next cluster.
        if (metBefore) {
            slot = std::max(slot, (cluster + 1) * slotsPerCluster);
            continue;
        }
        if (kept && IsExFatDirectory(record.attributes) && depth < kDeepestWalk)
            WalkScannedDirectory(walk, entries.back(), entries.back().self, depth + 1);
    }
    walk.held -= stream.size();
}

void Fat64Class::BuildFromScannedEntries(UINT64 chosenHeapStart, UINT64 chosenFatStart)
{
    using namespace exfat_slot;
    entries.clear();
    entries.shrink_to_fit();
    memoryNote.Empty();
    AttachVolume();
    const UINT64 end = m_volume.End();
    if (bytesPerCluster == 0 || chosenHeapStart >= end)
        return;
    // A Stop that ended the scan is the scan's: the rebuild works on what
    // was scanned, and a Stop from here on ends the rebuild too. The
    // request is left as it came for whoever looks after the parse.
    const bool stoppedBefore = stopRequested.exchange(0) != 0;
    m_recordBudget = MemoryBudget::ForProcess();
    // A record for each set found and the two of the root and the
    // orphans, as many as the budget holds with a name of 15 characters
    // each; walks may add more.
    const UINT64 perRecord = sizeof(ExFatEntry) + HeldNameBytes(exfat_slot::kCharactersPerName);
    entries.reserve(static_cast<std::size_t>(
        std::min<UINT64>(foundSets.size() + 2, std::max<UINT64>(2, m_recordBudget.Left() / perRecord))));
    m_recordBudget.Take(entries.capacity() * sizeof(ExFatEntry));
    // Every position from here on uses the chosen heap and table.
    heapOffset = chosenHeapStart;
    fatOffset = chosenFatStart;
    clusterCount = static_cast<UINT32>(std::min<UINT64>((end - heapOffset) / bytesPerCluster, 0xFFFFFFF5));
    m_table = AllocationTable(m_volume, fatOffset, (UINT64{clusterCount} + 2) * 4, clusterCount,
                              AllocationTableFormat::ExFat());
    m_bitmap = AllocationBitmap();
    m_walkedClusters.Clear();
    m_namedFolderClusters.clear();
    AdvancedWalk walk(foundSets);
    ReadAheadWindow window(64 * 1024);
    for (const UINT64 position : foundSets) {
        if (!RebuildGoesOn())
            break;
        if (!walk.sets.Insert(position))
            continue;
        if (entries.empty())
            walk.rootEnd = (labelPosition != 0 ? labelPosition : position) + bytesPerCluster;
        const UINT64 sector = position / kSector * kSector;
        if (sector >= end)
            continue;
        const std::size_t length = static_cast<std::size_t>(std::min<UINT64>(kRebuildBytes, end - sector));
        const BYTE* bytes = window.Get(m_volume, sector, length);
        const std::size_t slot = static_cast<std::size_t>((position - sector) / kBytes);
        if (bytes == nullptr || (slot + 1) * kBytes > length)
            continue;
        const ByteView area(bytes, length);
        if (!IsFileEntry(area.u8(slot * kBytes)))
            continue;
        ExFatEntry record;
        DecodeEntrySet(area, slot, record);
        if (entries.empty()) {
            // The root record and the folder of the orphans carry the
            // first set's file-entry fields; the orphans' record is a
            // folder whatever that set was, so that its children show.
            ExFatEntry synthetic = RootRecordFrom(record);
            entries.push_back(synthetic);
            synthetic.name = kOrphanRecordName;
            synthetic.attributes = 0x10;
            synthetic.self = kOrphanRecord;
            entries.push_back(synthetic);
        }
        record.parent = kRootRecord;
        if (RecordScanned(record, position, walk.rootEnd) && IsExFatDirectory(record.attributes))
            WalkScannedDirectory(walk, entries.back(), entries.back().self, 1);
    }
    if (m_recordBudget.Spent()) {
        const UINT64 kept = entries.size() > 2 ? entries.size() - 2 : 0;
        memoryNote.Format(L"Not enough memory for every entry found: %llu of the %llu entries found were kept.",
                          static_cast<unsigned long long>(kept),
                          static_cast<unsigned long long>(std::max<UINT64>(kept, m_acceptedSets)));
    }
    foundSets.clear();
    foundSets.shrink_to_fit();
    if (stoppedBefore)
        stopRequested = 1;
}

void Fat64Class::ParseAdvanced(UINT64 fatStart, UINT64 heapStart, BYTE clusterShiftChosen)
{
    stopRequested = 0;
    memoryNote.Empty();
    heapUnconfirmed = false;
    InitVolume(reader);
    volumeBytes = VolumeSizeFromText(volume.sizeText);
    SetClusterGeometry(clusterShiftChosen);
    entries.clear();
    ScanDirectoryEntries();
    SetStatusText(L"Maintaining TreeStructure for Tree Control");
    if (heapStart == 0 || fatStart == 0)
        return;
    heapUnconfirmed = !HeapStartConfirmed(heapStart);
    BuildFromScannedEntries(heapStart, fatStart);
    LinkEntries();
    FillTree();
}
