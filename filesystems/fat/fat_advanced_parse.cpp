// The advanced parse: allocation-table candidates, the user's geometry,
// the whole-volume scan for directory slots, and the rebuild of records
// from the slots found.
#include "fat_directory_slot.h"
#include "fat_names.h"
#include "fat_parser.h"
#include "fat_scanned_slot.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/common/sector_start_scan.h"
#include "filesystems/common/status_throttle.h"
#include "imaging/app_shared_state.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace {

constexpr UINT64 kSector = 512;
// The candidate search reads this much at a time.
// The scan reads whole clusters, this much at a time.
constexpr std::size_t kScanChunk = std::size_t{4} << 20;
// The rebuild reads the four sectors from a slot's sector on: a long
// name's parts stand before its short slot within them.
constexpr std::size_t kRebuildBytes = 2048;
// A slot is one of 32 bytes of the volume; a volume of 1 GiB of nothing
// but plausible slots stops adding them here (128 MiB of offsets, and a
// record of some 150 bytes for each).
constexpr std::size_t kMostScannedSlots = std::size_t{1} << 25;
// Directories nest no deeper than a path of 260 characters allows; deeper
// ones are recorded but not walked.
constexpr unsigned kDeepestWalk = 130;
// How many clusters of a directory's chain beyond its first the rebuild
// follows for a directory slot it met (shared among directory slots that
// follow one another), and a walk for a sub-directory it met.
constexpr unsigned kRebuildBudget16 = 1;
constexpr unsigned kRebuildBudget32 = 19;
constexpr unsigned kWalkBudget16 = 2;
constexpr unsigned kWalkBudget32 = 20;

// Volume offsets in a table of open addressing: at most 16 bytes each,
// without an allocation of its own.
class OffsetSet {
public:
    // False when the offset was there already.
    bool Insert(UINT64 offset)
    {
        if (2 * (m_count + 1) > m_cells.size())
            Grow();
        const bool added = Place(m_cells, offset + 1);
        m_count += added ? 1 : 0;
        return added;
    }

private:
    // Cells hold the offset plus one; 0 is an empty cell.
    static bool Place(std::vector<UINT64>& cells, UINT64 key)
    {
        const std::size_t mask = cells.size() - 1;
        for (std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;;
             at = (at + 1) & mask) {
            if (cells[at] == key)
                return false;
            if (cells[at] == 0) {
                cells[at] = key;
                return true;
            }
        }
    }
    void Grow()
    {
        std::vector<UINT64> cells(std::max<std::size_t>(64, 2 * m_cells.size()), 0);
        for (const UINT64 key : m_cells) {
            if (key != 0)
                Place(cells, key);
        }
        m_cells.swap(cells);
    }

    std::vector<UINT64> m_cells;
    std::size_t m_count = 0;
};

// The slots the rebuild made into records (or parts of a long name): a
// slot becomes a record once, and a directory met again records nothing
// new. A bit for each scanned slot; the few other slots a walk meets are
// kept by offset.
class ConsumedSlots {
public:
    explicit ConsumedSlots(const ScannedSlotList& scanned) : m_scanned(scanned), m_marks(scanned.Size(), false) {}

    // False when the slot was taken before.
    bool Take(UINT64 offset)
    {
        const std::size_t index = m_scanned.Find(offset);
        return index == ScannedSlotList::npos ? m_others.Insert(offset) : TakeScanned(index);
    }
    bool TakeScanned(std::size_t index)
    {
        if (m_marks[index])
            return false;
        m_marks[index] = true;
        return true;
    }

private:
    const ScannedSlotList& m_scanned;
    std::vector<bool> m_marks;
    OffsetSet m_others;
};

// The long name a run of parts left for the next slot.
struct PendingName {
    bool pending = false;
    bool deleted = false;
    // The short name's checksum every part of the run carries.
    BYTE checksum = 0;
    // Live parts count down to 1 from the first part of the name, which
    // carries the mark 0x40: the run begins with that part, and the number
    // the part after the run must carry (0 once part 1 was taken; 0xFF
    // when the run's numbers make no name).
    bool startsName = false;
    BYTE nextOrdinal = 0;
    // Volume offset right after the run's last part.
    UINT64 end = 0;
    LongNameParts parts;

    // A deleted run's numbers are gone with its first bytes.
    bool Complete() const { return deleted || (startsName && nextOrdinal == 0); }
};

constexpr BYTE kLastPartMark = 0x40;
constexpr BYTE kOrdinalMask = 0x3F;
constexpr std::size_t kChecksumAt = 13;

// Runs that ended with a sector (and so maybe with their directory's
// cluster) before their short slot: the rest of the name may begin the
// directory's next cluster, wherever that lies. Keyed by checksum and the
// number the next part must carry (0: the short slot itself is next); a
// later run of the same key replaces an earlier one.
using LongNameTails = std::unordered_map<UINT16, PendingName>;

UINT16 TailKey(BYTE checksum, BYTE nextOrdinal) { return static_cast<UINT16>(checksum << 8 | nextOrdinal); }

// A live run left unused that ended at a sector's end waits for the rest
// of its name; any other is dropped.
void ParkRun(PendingName& run, LongNameTails& tails)
{
    if (run.pending && !run.deleted && run.nextOrdinal != 0xFF && run.end % kSector == 0)
        tails[TailKey(run.checksum, run.nextOrdinal)] = run;
    run.pending = false;
}

// The run of parts from `pos` on within `area` (which lies at volume
// offset `areaOffset`) becomes the pending name: the parts of one name,
// each carrying the same checksum and, while live, the number after the
// one before it. The parts after the first are consumed with it. A live
// run that does not begin its name at a sector start takes the name's
// earlier parts from a run that ended a sector before. Returns the
// position after the last part taken.
std::size_t TakeLongName(const ByteView& area, std::size_t pos, UINT64 areaOffset, ConsumedSlots& consumed,
                         PendingName& pending, LongNameTails& tails)
{
    using namespace fat_slot;
    ParkRun(pending, tails);
    PendingName run;
    run.pending = true;
    run.deleted = area.u8(pos) == kDeleted;
    run.checksum = area.u8(pos + kChecksumAt);
    const BYTE first = area.u8(pos);
    const BYTE firstOrdinal = first & kOrdinalMask;
    run.startsName = !run.deleted && (first & kLastPartMark) != 0;
    run.nextOrdinal = run.deleted || firstOrdinal == 0 || firstOrdinal > FatParser::kMaxLongNameParts
                          ? BYTE{0xFF}
                          : firstOrdinal;
    std::size_t at = pos;
    while (area.has(at, kBytes) && area.u8(at + kAttributes) == kLongNamePart &&
           run.parts.Count() < FatParser::kMaxLongNameParts) {
        const BYTE number = area.u8(at);
        if (at != pos) {
            if (area.u8(at + kChecksumAt) != run.checksum || (number == kDeleted) != run.deleted)
                break;
            // A live part carries the number after the one before it.
            if (!run.deleted && (run.nextOrdinal == 0xFF || number != run.nextOrdinal))
                break;
        }
        run.parts.Add(area.sub(at, kBytes));
        if (!run.deleted && run.nextOrdinal != 0xFF)
            --run.nextOrdinal;
        if (at != pos)
            consumed.Take(areaOffset + at);
        at += kBytes;
        if (!run.deleted && run.nextOrdinal == 0)
            break;
    }
    run.end = areaOffset + at;
    if (!run.deleted && !run.startsName && run.nextOrdinal != 0xFF && (areaOffset + pos) % kSector == 0) {
        const auto tail = tails.find(TailKey(run.checksum, firstOrdinal));
        if (tail != tails.end()) {
            PendingName joined = std::move(tail->second);
            tails.erase(tail);
            joined.parts.Extend(run.parts);
            joined.nextOrdinal = run.nextOrdinal;
            joined.end = run.end;
            run = std::move(joined);
            run.pending = true;
        }
    }
    pending = std::move(run);
    return at;
}

// The checksum of a short slot's 11 name bytes, which every part of its
// long name carries.
BYTE ShortNameChecksum(const ByteView& slot)
{
    BYTE sum = 0;
    for (std::size_t i = 0; i < fat_slot::kNameBytes; ++i)
        sum = static_cast<BYTE>(((sum & 1) << 7) + (sum >> 1) + slot.u8(fat_slot::kName + i));
    return sum;
}

} // namespace

// What one rebuild keeps between its slots and its walks.
struct FatParser::ScannedWalk {
    explicit ScannedWalk(const ScannedSlotList& scanned) : consumed(scanned) {}

    ConsumedSlots consumed;
    // The clusters read by a walk, and whether each opens with a "."
    // slot. A cluster walked through before records nothing new (each
    // slot its first walk passed is consumed), so it is not read again;
    // one refused as a directory is read again only as a continuation.
    struct Seen {
        bool read = false;
        bool opensWithDot = false;
        bool walked = false;
    };
    std::unordered_map<UINT32, Seen> clusters;
    LongNameTails tails;
    // The cluster each walk at a depth reads, kept for the next walk there.
    std::vector<std::vector<BYTE>> buffers;
};

std::vector<INT64> FatParser::FindFatCandidates(INT64 maximum)
{
    m_volume.Attach(reader, volumeBytes > 0 ? static_cast<UINT64>(volumeBytes) : 0);
    const UINT64 end = m_volume.End();
    const bool fat32 = Width() == FatWidth::Fat32;
    ReportProgressRange(1000);
    const auto full = [&] { return static_cast<INT64>(fatCandidates.size()) >= maximum; };
    const auto beforeChunk = [&](UINT64 position) {
        if (full())
            return false;
        ReportProgressPosition(position * 1000 / end);
        if (fat32) {
            CString text;
            text.Format(L"Parsing Disk Currently at position %f of the disk of size %f", static_cast<double>(position),
                        static_cast<double>(end));
            SetStatusText(text);
        }
        return true;
    };
    const auto onSector = [&](UINT64 offset, const ByteView& head) {
        if (IsFatCandidate(head, Width())) {
            fatCandidates.push_back(static_cast<INT64>(offset));
            CString text;
            text.Format(L"found fat entry  %d ", static_cast<int>(fatCandidates.size()));
            SetStatusText(text);
        }
        return !full();
    };
    const auto afterChunk = [&] {
        if (!StopRequested())
            return true;
        // FAT32 leaves the request for the page to see.
        if (!fat32)
            stopRequested = 0;
        return false;
    };
    ScanSectorStarts(m_volume, 8, beforeChunk, onSector, afterChunk);
    ReportProgressPosition(1000);
    return fatCandidates;
}

void FatParser::UseAdvancedGeometry(BYTE chosenSectorsPerCluster)
{
    ++advancedRuns;
    m_volumeBoot = bootSectorValid ? boot : FatBootSector();
    const UINT64 bootDataOffset = bootSectorValid ? boot.dataOffset : 0;
    m_volume.Attach(reader, volumeBytes > 0 ? static_cast<UINT64>(volumeBytes) : 0);
    const UINT64 end = m_volume.End();
    FatBootSector user;
    user.bytesPerSector = static_cast<UINT16>(kSector);
    user.sectorsPerCluster = chosenSectorsPerCluster;
    user.clusterBytes = static_cast<UINT32>(kSector * chosenSectorsPerCluster);
    // Clusters below end / cluster size exist; the first two are the
    // table's own entries.
    const UINT64 clusters = user.clusterBytes == 0 ? 0 : end / user.clusterBytes;
    user.clusterCount = static_cast<UINT32>(std::min<UINT64>(clusters > 2 ? clusters - 2 : 0, 0x0FFFFFF5));
    user.volumeBytes = end;
    user.dataOffset = bootDataOffset;
    user.totalSectors = static_cast<UINT32>(std::min<UINT64>(end / kSector, 0xFFFFFFFF));
    if (user.clusterBytes == 0)
        user.fault = FatFault::SectorsPerCluster;
    boot = user;
    sectorsPerCluster = chosenSectorsPerCluster;
    m_tableAttached = false;
    AttachVolume();
}

void FatParser::ReadFatAt(INT64 offset)
{
    if (!boot.Valid())
        return;
    UINT64 at = offset < 0 ? 0 : static_cast<UINT64>(offset);
    at = (at + kSector - 1) / kSector * kSector;
    const UINT64 clusters = UINT64{boot.clusterCount} + 2;
    const bool fat16 = Width() == FatWidth::Fat16;
    const UINT64 tableBytes = clusters * (fat16 ? 2 : 4);
    boot.fatOffset = at;
    boot.fatBytes = tableBytes;
    if (fat16 && BootTableAt(at)) {
        // The volume's own boot sector still holds and names this table (or
        // one of its copies): its root directory and data area stand.
        boot.rootEntries = m_volumeBoot.rootEntries;
        boot.rootDirOffset = m_volumeBoot.rootDirOffset;
        boot.rootDirBytes = m_volumeBoot.rootDirBytes;
        boot.dataOffset = m_volumeBoot.dataOffset;
        rootStart = boot.rootDirOffset;
    } else if (fat16) {
        // Two tables, each rounded up to the next whole sector (a whole
        // sector more when it ends on one) and followed by 2048 bytes: the
        // fixed root directory of 512 entries comes after them, whatever
        // the candidate's own place.
        const UINT64 rounded = tableBytes + kSector - tableBytes % kSector;
        boot.rootEntries = 512;
        boot.rootDirOffset = 2 * (rounded + 2048);
        boot.rootDirBytes = UINT64{boot.rootEntries} * fat_boot::kRootEntryBytes;
        boot.dataOffset = boot.rootDirOffset + boot.rootDirBytes;
        rootStart = boot.rootDirOffset;
    } else {
        rootStart = boot.dataOffset;
    }
    const AllocationTableFormat format = fat16 ? AllocationTableFormat::Fat16() : AllocationTableFormat::Fat32();
    m_table = AllocationTable(m_volume, at, tableBytes, boot.clusterCount, format);
    m_tableAttached = true;
}

bool FatParser::BootTableAt(UINT64 offset) const
{
    if (!m_volumeBoot.Valid())
        return false;
    const UINT64 tableBytes = UINT64{m_volumeBoot.sectorsPerFat} * m_volumeBoot.bytesPerSector;
    for (UINT64 copy = 0; copy < m_volumeBoot.fatCount; ++copy) {
        if (m_volumeBoot.fatOffset + copy * tableBytes == offset)
            return true;
    }
    return false;
}

void FatParser::ScanDirectoryEntries()
{
    const bool fat32 = Width() == FatWidth::Fat32;
    if (fat32)
        stopRequested = 0;
    // A parse run again (Back, then Next with another choice) must not
    // rebuild from the slots another geometry accepted.
    scannedSlots.Clear();
    m_geometryEvidence.Clear();
    m_scannedRecordSlots = 0;
    m_foundRecordSlots = 0;
    if (!boot.Valid() || boot.clusterBytes == 0)
        return;
    const UINT64 end = m_volume.End();
    // A slot's first cluster is held to what clusters of one sector would
    // number: the geometry is settled after the scan from what it met, and
    // the rebuild holds the slots to that geometry's count.
    const UINT64 clusters = end / kSector;
    const std::size_t unit = boot.clusterBytes;
    const std::size_t chunkBytes = std::max(unit, kScanChunk / unit * unit);
    const UINT64 progressUnits = fat32 ? 1000 : 100000;
    ReportProgressRange(progressUnits);
    StatusThrottle throttle;
    bool dataStartFound = false;
    int found = 0;
    std::vector<BYTE> chunk;
    for (UINT64 pos = 0; pos < end; pos += chunkBytes) {
        if (StopRequested()) {
            if (!fat32)
                stopRequested = 0;
            break;
        }
        const std::size_t length = static_cast<std::size_t>(std::min<UINT64>(chunkBytes, end - pos));
        chunk.resize(length);
        m_volume.Read(pos, chunk.data(), length);
        const ByteView bytes(chunk.data(), length);
        for (std::size_t at = 0; at + fat_slot::kBytes <= length; at += fat_slot::kBytes) {
            const ByteView slot = bytes.sub(at, fat_slot::kBytes);
            if (slot.u8(fat_slot::kName) == fat_slot::kDot)
                m_geometryEvidence.NoteSlot(bytes, at, pos + at, Width());
            if (fat32 && !dataStartFound && IsDataStartSlot(slot)) {
                // The root directory begins with its volume label (or the
                // recycle bin): without a boot sector, cluster 2 is there.
                dataStartFound = true;
                if (!bootSectorValid)
                    rootStart = boot.dataOffset = pos + at;
            }
            const ScannedSlotKind kind = ClassifyScannedSlot(slot, Width(), clusters);
            if (kind == ScannedSlotKind::None)
                continue;
            if (kind != ScannedSlotKind::LongNamePart)
                ++m_foundRecordSlots;
            if (scannedSlots.Size() >= kMostScannedSlots)
                continue;
            scannedSlots.Add(pos + at);
            if (kind != ScannedSlotKind::LongNamePart)
                ++m_scannedRecordSlots;
            ++found;
        }
        if (throttle.Due() || pos + chunkBytes >= end) {
            CString text;
            if (fat32)
                text.Format(L"found file or directory =  %d ", found);
            else
                text.Format(L"currently at sector %lld of %lld", static_cast<long long>(pos / kSector),
                            static_cast<long long>(end / kSector));
            SetStatusText(text);
            ReportProgressPosition(pos * progressUnits / end);
        }
    }
}

namespace {

// Whether the long name is that of this short slot: its checksum is the
// slot's. A deleted slot lost its first byte, so the checksum must come
// from some byte a short name may begin with in its place (0x05 for 0xE5);
// a deleted name never goes to a live slot, nor a live one to a deleted
// slot.
bool NamesSlot(const PendingName& name, const ByteView& slot)
{
    const bool deleted = slot.u8(fat_slot::kName) == fat_slot::kDeleted;
    if (deleted != name.deleted)
        return false;
    if (!deleted)
        return ShortNameChecksum(slot) == name.checksum;
    std::array<BYTE, fat_slot::kBytes> copy{};
    std::memcpy(copy.data(), slot.data(), copy.size());
    const ByteView view(copy.data(), copy.size());
    for (unsigned first = 0; first <= 0xFF; ++first) {
        const BYTE byte = static_cast<BYTE>(first);
        if (byte == fat_slot::kDeleted || !(ShortNameByte(byte) || byte == 0x05))
            continue;
        copy[fat_slot::kName] = byte;
        if (ShortNameChecksum(view) == name.checksum)
            return true;
    }
    return false;
}

// The slot's name: the pending long name when it is whole and its checksum
// names this slot, else (a name cut where its directory's cluster ended,
// or one left by a slot the scan refused) the short name; a live slot at a
// sector start may take a whole name that ended the sector before it.
void NameScanned(FatEntry& entry, const ByteView& slot, UINT64 offset, bool directory, bool trimEnd,
                 PendingName& pending, LongNameTails& tails)
{
    if (pending.pending) {
        if (pending.Complete() && NamesSlot(pending, slot)) {
            entry.name = pending.parts.Join();
            entry.longName = true;
            entry.deleted = pending.deleted ? 1 : 0;
            pending.pending = false;
            return;
        }
        ParkRun(pending, tails);
    }
    const BYTE first = slot.u8(fat_slot::kName);
    if (first != fat_slot::kDeleted && offset % kSector == 0) {
        const auto tail = tails.find(TailKey(ShortNameChecksum(slot), 0));
        if (tail != tails.end() && tail->second.Complete()) {
            entry.name = tail->second.parts.Join();
            entry.longName = true;
            entry.deleted = 0;
            tails.erase(tail);
            return;
        }
    }
    const CString shortName = DecodeShortName(slot);
    entry.name = directory ? MakeFolderShortName(shortName) : MakeShortNameText(shortName, trimEnd);
    entry.deleted = first == fat_slot::kDeleted ? 1 : 0;
}

} // namespace

bool FatParser::RecordScanned(FatEntry entry, UINT64 offset)
{
    // Records are numbered in 32 bits.
    if (entries.size() >= 0xFFFFFFFFu)
        return false;
    // The record's name, and when the list is full the room it grows by.
    const UINT64 bytes = HeldNameBytes(entry.name.GetLength()) +
                         (entries.size() == entries.capacity() ? entries.capacity() * sizeof(FatEntry) : 0);
    if (!m_recordBudget.Take(bytes))
        return false;
    // An entry no walk reached that lies beyond the root's first cluster
    // belongs to a directory that is gone.
    if (entry.parent == 0 && offset > rootEnd && entry.name != kDummyEntryName)
        entry.parent = 1;
    entry.self = static_cast<UINT32>(entries.size());
    entries.push_back(std::move(entry));
    return true;
}

bool FatParser::WalkScannedDirectory(ScannedWalk& walk, UINT32 cluster, UINT32 parent, bool continuation,
                                     unsigned depth)
{
    using namespace fat_slot;
    const bool fat32 = Width() == FatWidth::Fat32;
    if (!m_table.ValidCluster(cluster) || !RebuildGoesOn())
        return false;
    const UINT64 offset = boot.ClusterOffset(cluster);
    if (offset >= m_volume.End() || m_volume.End() - offset < boot.clusterBytes)
        return false;
    ScannedWalk::Seen& seen = walk.clusters[cluster];
    if (seen.walked || (seen.read && !continuation))
        return !continuation && !seen.opensWithDot;
    // Each depth's walk ends before the next at its depth begins. The
    // view stays valid if the list of buffers grows in a deeper walk.
    if (walk.buffers.size() <= depth)
        walk.buffers.resize(depth + 1);
    std::vector<BYTE>& buffer = walk.buffers[depth];
    buffer.assign(boot.clusterBytes, 0);
    m_volume.Read(offset, buffer.data(), buffer.size());
    const ByteView area(buffer.data(), buffer.size());
    seen.read = true;
    seen.opensWithDot = area.u8(kName) == kDot;
    // A directory begins with its "." slot.
    if (!continuation && !seen.opensWithDot)
        return true;
    seen.walked = true;
    PendingName pending;
    for (std::size_t pos = 0; area.has(pos, kBytes) && RebuildGoesOn();) {
        const ByteView slot = area.sub(pos, kBytes);
        const BYTE first = slot.u8(kName);
        const BYTE attr = slot.u8(kAttributes);
        if (fat32 && first == kEmpty)
            break;
        // A slot met before ends the cluster: what follows was met with it.
        if (first != kEmpty && first != kDot && !walk.consumed.Take(offset + pos))
            break;
        if (attr == 0xCD)
            break;
        if (first == kDot) {
            const bool pair = fat32 ? IsFatDirectoryAttribute(attr) : attr == 0x10 || attr == 0x11 || attr == 0x13;
            pos += pair ? 2 * kBytes : kBytes;
            continue;
        }
        if (first == kEmpty) {
            pending.pending = false;
            pos += kBytes;
            continue;
        }
        if (attr == kLongNamePart) {
            pos = TakeLongName(area, pos, offset, walk.consumed, pending, walk.tails);
            continue;
        }
        FatEntry entry = FatEntryFromSlot(slot);
        const bool directory = IsFatDirectoryAttribute(attr);
        NameScanned(entry, slot, offset + pos, directory, fat32, pending, walk.tails);
        entry.parent = parent;
        const bool kept = RecordScanned(std::move(entry), offset + pos);
        pos += kBytes;
        if (!directory || !kept || depth >= kDeepestWalk)
            continue;
        const FatEntry& recorded = entries.back();
        const UINT32 self = recorded.self;
        const UINT32 firstCluster = recorded.FirstCluster();
        const bool refused = WalkScannedDirectory(walk, firstCluster, self, false, depth + 1);
        if (!(fat32 && refused))
            FollowScannedChain(walk, firstCluster, self, fat32 ? kWalkBudget32 : kWalkBudget16, depth + 1);
    }
    // A name whose parts go on in the directory's next cluster.
    ParkRun(pending, walk.tails);
    return false;
}

unsigned FatParser::FollowScannedChain(ScannedWalk& walk, UINT32 firstCluster, UINT32 parent, unsigned budget,
                                       unsigned depth)
{
    // With the drive formatted the table holds no old chain.
    if (budget == 0 || AppState().g_driveFormatted == 1)
        return 0;
    BoundedWalk chain(UINT64{budget} + 1);
    chain.Visit(firstCluster);
    UINT32 cluster = firstCluster;
    unsigned walked = 0;
    while (walked < budget && m_table.ValidCluster(cluster) && RebuildGoesOn()) {
        const AllocationTable::Step step = m_table.Next(cluster);
        if (step.link != ChainLink::Next || !chain.Visit(step.value))
            break;
        cluster = step.value;
        ++walked;
        if (WalkScannedDirectory(walk, cluster, parent, true, depth) && Width() == FatWidth::Fat32)
            break;
    }
    return walked;
}

void FatParser::BuildFromScannedEntries()
{
    using namespace fat_slot;
    entries.clear();
    entries.shrink_to_fit();
    memoryNote.Empty();
    const bool fat32 = Width() == FatWidth::Fat32;
    if (!boot.Valid() || !m_tableAttached)
        return;
    // A Stop that ended the scan is the scan's: the rebuild works on what
    // was scanned, and a Stop from here on ends the rebuild too. The
    // request is left as it came for whoever looks after the parse.
    const bool stoppedBefore = stopRequested.exchange(0) != 0;
    m_recordBudget = MemoryBudget::ForProcess();
    // A record for each scanned slot that is no part of a long name, and
    // the two of the root and the orphans, as many as the budget holds
    // with a short name each: the list is not moved while it grows (walks
    // may add more).
    const UINT64 perRecord = sizeof(FatEntry) + HeldNameBytes(12);
    entries.reserve(static_cast<std::size_t>(
        std::min<UINT64>(m_scannedRecordSlots + 2, std::max<UINT64>(2, m_recordBudget.Left() / perRecord))));
    m_recordBudget.Take(entries.capacity() * sizeof(FatEntry));
    ScannedWalk walk(scannedSlots);
    walk.buffers.resize(kDeepestWalk + 1);
    PendingName pending;
    ReadAheadWindow window(64 * 1024);
    const unsigned fullBudget = fat32 ? kRebuildBudget32 : kRebuildBudget16;
    unsigned budget = fullBudget;
    const UINT64 end = m_volume.End();
    const UINT64 clusters = UINT64{boot.clusterCount} + 2;
    for (std::size_t index = 0; index < scannedSlots.Size() && RebuildGoesOn(); ++index) {
        if (!walk.consumed.TakeScanned(index))
            continue;
        const UINT64 at = scannedSlots.At(index);
        const UINT64 sector = at / kSector * kSector;
        if (sector >= end)
            continue;
        const std::size_t length = static_cast<std::size_t>(std::min<UINT64>(kRebuildBytes, end - sector));
        const BYTE* bytes = window.Get(m_volume, sector, length);
        const std::size_t pos = static_cast<std::size_t>(at - sector);
        if (bytes == nullptr || pos + kBytes > length)
            continue;
        const ByteView area(bytes, length);
        const ByteView slot = area.sub(pos, kBytes);
        // The scan took slots of any cluster size's count.
        if (slot.u8(kAttributes) != kLongNamePart &&
            ClassifyScannedSlot(slot, Width(), clusters) == ScannedSlotKind::None)
            continue;
        if (entries.empty()) {
            if (rootStart == 0) {
                rootStart = at >= kBytes ? at - kBytes : 0;
                if (fat32)
                    boot.dataOffset = rootStart;
            }
            rootEnd = rootStart + boot.clusterBytes;
            FatEntry dummy;
            dummy.attr = kLongNamePart;
            dummy.name = kDummyEntryName;
            entries.push_back(dummy);
            FatEntry orphans;
            orphans.attr = 0x10;
            orphans.name = kOrphanEntryName;
            orphans.self = 1;
            entries.push_back(orphans);
        }
        const BYTE first = slot.u8(kName);
        const BYTE attr = slot.u8(kAttributes);
        if (first == kDot)
            continue;
        if (IsFatDirectoryAttribute(attr)) {
            FatEntry entry = FatEntryFromSlot(slot);
            NameScanned(entry, slot, at, true, fat32, pending, walk.tails);
            const bool recorded = RecordScanned(std::move(entry), at);
            pending.pending = false;
            if (!recorded)
                continue;
            const UINT32 self = entries.back().self;
            const UINT32 firstCluster = entries.back().FirstCluster();
            const bool refused = WalkScannedDirectory(walk, firstCluster, self, false, 1);
            // The budget is spent by the directories that follow one
            // another and restored by the next slot of any other kind.
            if (!(fat32 && refused))
                budget -= FollowScannedChain(walk, firstCluster, self, budget, 1);
            continue;
        }
        budget = fullBudget;
        if (attr == kLongNamePart) {
            TakeLongName(area, pos, sector, walk.consumed, pending, walk.tails);
            continue;
        }
        FatEntry entry = FatEntryFromSlot(slot);
        NameScanned(entry, slot, at, false, fat32, pending, walk.tails);
        if (first != kEmpty)
            RecordScanned(std::move(entry), at);
    }
    if (m_recordBudget.Spent()) {
        const UINT64 kept = entries.size() > 2 ? entries.size() - 2 : 0;
        memoryNote.Format(L"Not enough memory for every entry found: %llu of the %llu entries found were kept.",
                          static_cast<unsigned long long>(kept),
                          static_cast<unsigned long long>(std::max<UINT64>(kept, m_foundRecordSlots)));
    }
    if (stoppedBefore)
        stopRequested = 1;
}

void FatParser::ParseAdvanced(INT64 candidate, BYTE chosenSectorsPerCluster)
{
    stopRequested = 0;
    memoryNote.Empty();
    geometryUnconfirmed = false;
    m_formatStructures.clear();
    InitVolume(reader);
    volumeBytes = VolumeSizeFromText(volume.sizeText);
    // Whether the boot sector still holds tells FAT32 where its data
    // starts.
    ReadBootSector();
    entries.clear();
    if (chosenSectorsPerCluster == 0)
        return;
    UseAdvancedGeometry(chosenSectorsPerCluster);
    ReadFatAt(candidate);
    ScanDirectoryEntries();
    const bool foldersConfirm = SettleGeometryFromFolders();
    SetStatusText(L"Maintaining directory Structure in AdvanceScanning");
    BuildFromScannedEntries();
    if (!foldersConfirm) {
        bool moved = false;
        geometryUnconfirmed = !SettleGeometryFromFiles(moved);
        if (moved)
            BuildFromScannedEntries();
    }
    NoteFormatStructures();
    SetStatusText(Width() == FatWidth::Fat16 ? L"Maintaining Tree Structure for Tree Control"
                                             : L"Maintaining TreeStructure for Tree Control");
    LinkEntries();
    FillTree();
}
