// The volume, the boot sector, where each directory's and file's clusters
// lie, and the walk of the directories into records.
#include "fat64_class.h"

#include "directory_continuation.h"
#include "directory_slot.h"
#include "entry_set.h"

#include "filesystems/common/freed_heap_pages.h"
#include "imaging/app_shared_state.h"
#include "imaging/read_write_interface.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The format's largest directory.
constexpr UINT64 kLargestDirectoryBytes = 256u << 20;

UINT64 clustersFor(UINT64 bytes, UINT64 clusterBytes)
{
    return bytes == 0 || clusterBytes == 0 ? 0 : (bytes - 1) / clusterBytes + 1;
}

UINT64 largestDirectoryClusters(UINT64 clusterBytes) { return std::max<UINT64>(1, kLargestDirectoryBytes / clusterBytes); }

bool holdsEndMark(const ByteView& bytes)
{
    for (std::size_t at = 0; bytes.has(at, exfat_slot::kBytes); at += exfat_slot::kBytes) {
        if (bytes.u8(at + exfat_slot::kType) == 0)
            return true;
    }
    return false;
}

} // namespace

Fat64Class::Fat64Class() = default;

Fat64Class::~Fat64Class() = default;

bool Fat64Class::DriveFormatted() const { return AppState().g_driveFormatted == 1; }

void Fat64Class::AttachVolume() { m_volume.Attach(reader, volumeBytes > 0 ? static_cast<UINT64>(volumeBytes) : 0); }

bool Fat64Class::InitVolume(readWriteInterface* imageReader)
{
    reader = imageReader;
    if (reader != nullptr) {
        reader->volumeOffset = volume.startSector * 512;
        reader->Seek(0, 0);
    }
    if (tree != nullptr)
        rootItem = InsertRootTreeItem();
    return true;
}

bool Fat64Class::ReadBootSector()
{
    fault = ExFatFault::Unreadable;
    if (reader == nullptr)
        return false;
    // Until the boot sector gives the volume's size, reads end where the
    // disk ends.
    volumeBytes = 0;
    AttachVolume();
    if (!m_volume.Read(0, bootSector.data(), bootSector.size())) {
        ShowInformation(unreadableBootSectorBox);
        return false;
    }
    const ExFatBootSector boot = ExFatBootSector::Parse(ByteView(bootSector.data(), bootSector.size()));
    fault = boot.Check();
    if (fault != ExFatFault::None)
        return false;
    bytesPerSector = boot.BytesPerSector();
    sectorsPerCluster = UINT64{1} << boot.sectorsPerClusterShift;
    bytesPerCluster = boot.BytesPerCluster();
    clusterShift = boot.sectorsPerClusterShift;
    fatOffset = UINT64{boot.fatOffsetSectors} * bytesPerSector;
    heapOffset = UINT64{boot.heapOffsetSectors} * bytesPerSector;
    clusterCount = boot.clusterCount;
    rootCluster = boot.rootCluster;
    volumeBytes = static_cast<INT64>(boot.VolumeBytes());
    AttachVolume();
    // Four bytes for each cluster of the heap and the two before it.
    m_table = AllocationTable(m_volume, fatOffset, (UINT64{clusterCount} + 2) * 4, clusterCount,
                              AllocationTableFormat::ExFat());
    m_bitmap = AllocationBitmap();
    return true;
}

Fat64Class::ClusterSource Fat64Class::SourceOf(const ExFatEntry& entry)
{
    if (entry.generalFlags != exfat_slot::kFlagsFatChain || DriveFormatted())
        return ClusterSource::Consecutive;
    if (entry.IsDeleted() && m_table.ValidCluster(entry.firstCluster) &&
        m_table.Next(entry.firstCluster).link == ChainLink::Free)
        return ClusterSource::FreeClusters;
    return ClusterSource::Chain;
}

ClusterChain Fat64Class::EntryClusters(const ExFatEntry& entry, UINT64 limit)
{
    switch (SourceOf(entry)) {
    case ClusterSource::Chain:
        return ReadChain(m_table, entry.firstCluster, limit);
    case ClusterSource::FreeClusters:
        // Other files' clusters may lie between its pieces: the bitmap
        // tells which are free, as the table does on FAT16 and FAT32.
        if (m_bitmap.Present())
            return FreeClustersFrom(m_bitmap, entry.firstCluster, limit);
        return ConsecutiveClusters(m_table, entry.firstCluster, std::min<UINT64>(limit, 1));
    case ClusterSource::Consecutive:
        break;
    }
    return ConsecutiveClusters(m_table, entry.firstCluster, limit);
}

void Fat64Class::FindBitmap(const std::vector<BYTE>& root)
{
    using namespace exfat_slot;
    m_bitmap = AllocationBitmap();
    const ByteView directory(root.data(), root.size());
    for (std::size_t at = 0; directory.has(at, kBytes); at += kBytes) {
        const ByteView slot = directory.sub(at, kBytes);
        if (slot.u8(kType) != kBitmap || (slot.u8(kBitmapFlags) & 1) != 0)
            continue;
        const UINT32 first = slot.le32(kBitmapFirstCluster);
        // One bit per cluster: a longer length claims nothing more.
        const UINT64 bytes = std::min<UINT64>(slot.le64(kBitmapLength), (UINT64{clusterCount} + 7) / 8);
        const UINT64 clusters = clustersFor(bytes, bytesPerCluster);
        ClusterChain chain = ReadChain(m_table, first, clusters);
        if (chain.clusters < clusters)
            chain = ConsecutiveClusters(m_table, first, clusters);
        std::vector<AllocationBitmap::Piece> pieces;
        UINT64 left = bytes;
        for (const ClusterRun& run : chain.runs) {
            const UINT64 length = std::min(left, UINT64{run.count} * bytesPerCluster);
            pieces.push_back({ClusterOffset(run.first), length});
            left -= length;
        }
        m_bitmap = AllocationBitmap(m_volume, std::move(pieces), clusterCount);
        return;
    }
}

ClusterChain Fat64Class::DirectoryClusters(const ExFatEntry& directory, bool& whole)
{
    // With the drive formatted the table holds no chain of before: the
    // directory's clusters are taken one after another, as a file's are,
    // as many as its size says.
    const UINT64 limit = std::clamp<UINT64>(clustersFor(directory.Size(), bytesPerCluster), 1,
                                            largestDirectoryClusters(bytesPerCluster));
    ClusterChain chain = EntryClusters(directory, limit);
    whole = chain.clusters >= limit;
    return chain;
}

std::vector<MappedRun> Fat64Class::DataRuns(const ExFatEntry& entry, bool& whole)
{
    std::vector<MappedRun> runs;
    // Without the volume's geometry nothing can be read.
    whole = entry.Size() == 0;
    if (bytesPerCluster == 0)
        return runs;
    whole = true;
    // A file takes no more clusters than the heap has.
    UINT64 clusters = clustersFor(entry.Size(), bytesPerCluster);
    if (clusters > clusterCount) {
        clusters = clusterCount;
        whole = false;
    }
    // Past the valid data length the file reads as zeros: only the
    // clusters before it are read.
    const UINT64 valid = std::min(clusters, clustersFor(entry.validDataLength, bytesPerCluster));
    UINT64 vcn = 0;
    if (valid != 0) {
        const ClusterSource source = SourceOf(entry);
        const ClusterChain chain = EntryClusters(entry, valid);
        for (const ClusterRun& run : chain.runs) {
            AppendMappedRun(runs, MappedRun{vcn, UINT64{run.first} - 2, run.count, false});
            vcn += run.count;
        }
        if (vcn < valid) {
            whole = false;
            // A chain that ends early leaves the file short; a contiguous
            // file whose clusters run past the heap is zeros from there.
            if (source != ClusterSource::Consecutive)
                return runs;
        }
    }
    AppendMappedRun(runs, MappedRun{vcn, 0, clusters - vcn, true});
    return runs;
}

HeldFolder Fat64Class::ReadDirectory(const ClusterChain& clusters, UINT64 room)
{
    std::vector<ClusterRun> own;
    const UINT64 end = m_volume.End();
    bool ended = false;
    for (const ClusterRun& run : clusters.runs) {
        // The clusters of the run not walked before, up to the first that
        // was (or that lies past the volume's end).
        UINT64 inside = 0;
        if (bytesPerCluster != 0 && ClusterOffset(run.first) < end)
            inside = std::min<UINT64>(run.count, (end - ClusterOffset(run.first)) / bytesPerCluster);
        const UINT64 taken = m_walkedClusters.Take(run.first, inside);
        if (taken > 0)
            own.push_back({run.first, static_cast<UINT32>(taken)});
        if (taken < run.count) {
            ended = true;
            break;
        }
    }
    HeldFolder folder = ReadFolderClusters(m_volume, {heapOffset, bytesPerCluster}, own, room);
    folder.cut = folder.cut || ended;
    return folder;
}

UINT64 Fat64Class::FormattedFolderClusters(const ClusterChain& clusters, UINT64 room, bool& whole)
{
    using Verdict = ExFatContinuation::Verdict;
    const UINT64 end = m_volume.End();
    std::vector<BYTE> cluster(static_cast<std::size_t>(bytesPerCluster));
    // What the walk can hold of the folder bounds what is looked at.
    const UINT64 most = std::max<UINT64>(1, room / bytesPerCluster);
    UINT64 taken = 0;
    ExFatContinuation sets;
    for (const ClusterRun& run : clusters.runs) {
        for (UINT64 i = 0; i < run.count && taken < most; ++i) {
            const UINT64 number = UINT64{run.first} + i;
            const UINT64 offset = ClusterOffset(number);
            // A cluster walked before, past the volume's end, or where a
            // folder met so far begins, ends the folder: it is not this
            // folder's.
            if (offset >= end || end - offset < bytesPerCluster || m_walkedClusters.Contains(number) ||
                (taken != 0 && m_namedFolderClusters.count(number) != 0)) {
                whole = false;
                return taken;
            }
            m_volume.Read(offset, cluster.data(), cluster.size());
            const ByteView bytes(cluster.data(), cluster.size());
            const ExFatContinuation next = ClassifyExFatContinuation(bytes, sets);
            // After a cluster full of entries the directory goes on with
            // its sets, or ends with its end mark; the first cluster is the
            // folder's own whatever it holds.
            if (taken != 0 && next.verdict == Verdict::None) {
                whole = false;
                return taken;
            }
            ++taken;
            NoteNamedFolders(bytes);
            sets = next.verdict == Verdict::None ? ExFatContinuation() : next;
            // The directory's end mark: nothing of it lies further on.
            if (next.verdict == Verdict::Ends || (next.verdict == Verdict::None && holdsEndMark(bytes)))
                return taken;
        }
    }
    // More than the walk can hold.
    if (taken < clusters.clusters)
        whole = false;
    return taken;
}

void Fat64Class::NoteNamedFolders(const ByteView& directory)
{
    using namespace exfat_slot;
    for (std::size_t at = 0; directory.has(at + kBytes, kBytes); at += kBytes) {
        if (!IsFileEntry(directory.u8(at + kType)) || !IsExFatDirectory(directory.le16(at + kAttributes)))
            continue;
        const ByteView stream = directory.sub(at + kBytes, kBytes);
        if (IsStream(stream.u8(kType)) && m_table.ValidCluster(stream.le32(kFirstCluster)))
            m_namedFolderClusters.insert(stream.le32(kFirstCluster));
    }
}

HeldFolder Fat64Class::ReadFolder(const ExFatEntry& directory, UINT64 room)
{
    bool whole = true;
    ClusterChain clusters = DirectoryClusters(directory, whole);
    if (DriveFormatted() && clusters.clusters > 1) {
        // The clusters that go on with the directory are taken, and only
        // those, so that they are walked as no other folder's.
        UINT64 keep = FormattedFolderClusters(clusters, room, whole);
        ClusterChain own;
        for (const ClusterRun& run : clusters.runs) {
            if (keep == 0)
                break;
            const UINT64 count = std::min<UINT64>(run.count, keep);
            own.runs.push_back({run.first, static_cast<UINT32>(count)});
            own.clusters += count;
            keep -= count;
        }
        clusters = std::move(own);
    }
    HeldFolder folder = ReadDirectory(clusters, room);
    folder.cut = folder.cut || !whole;
    return folder;
}

bool Fat64Class::HoldsRootEntries(const ByteView& start) const
{
    using namespace exfat_slot;
    const UINT64 bitmapBytes = (UINT64{clusterCount} + 7) / 8;
    for (std::size_t at = 0; start.has(at, kBytes); at += kBytes) {
        const ByteView slot = start.sub(at, kBytes);
        // The end of the directory.
        if (slot.u8(kType) == 0)
            return false;
        if (slot.u8(kType) == kBitmap && (slot.u8(kBitmapFlags) & 1) == 0)
            return m_table.ValidCluster(slot.le32(kBitmapFirstCluster)) && slot.le64(kBitmapLength) == bitmapBytes;
    }
    return false;
}

UINT32 Fat64Class::FindRootCluster()
{
    // The root's first entries lie in its first sector.
    const std::size_t head = static_cast<std::size_t>(std::min<UINT64>(exfat_boot::kSectorBytes, bytesPerCluster));
    std::vector<BYTE> bytes(exfat_boot::kSectorBytes);
    // The backup boot region begins at sector 12.
    constexpr UINT64 kBackupBootSector = 12;
    if (m_volume.Read(kBackupBootSector * bytesPerSector, bytes.data(), bytes.size())) {
        const ExFatBootSector copy = ExFatBootSector::Parse(ByteView(bytes.data(), bytes.size()));
        if (copy.Check() == ExFatFault::None && copy.BytesPerCluster() == bytesPerCluster &&
            UINT64{copy.heapOffsetSectors} * bytesPerSector == heapOffset && copy.clusterCount == clusterCount &&
            m_table.ValidCluster(copy.rootCluster) &&
            m_volume.Read(ClusterOffset(copy.rootCluster), bytes.data(), head) &&
            HoldsRootEntries(ByteView(bytes.data(), head)))
            return copy.rootCluster;
    }
    // The heap from its start, a few MiB at a time, passing over what the
    // image does not store (no entry is there); Stop ends the search.
    constexpr UINT64 kChunkBytes = UINT64{4} << 20;
    const UINT64 chunkClusters = std::max<UINT64>(1, kChunkBytes / bytesPerCluster);
    const UINT64 last = UINT64{clusterCount} + 2;
    bytes.resize(static_cast<std::size_t>(chunkClusters * bytesPerCluster));
    ReportProgressRange(1000);
    for (UINT64 cluster = 2; cluster < last && !StopRequested();) {
        const UINT64 resume = m_volume.SkipUnstored(ClusterOffset(cluster));
        if (resume > ClusterOffset(cluster)) {
            cluster = 2 + (resume - heapOffset + bytesPerCluster - 1) / bytesPerCluster;
            continue;
        }
        const UINT64 count = std::min(chunkClusters, last - cluster);
        m_volume.Read(ClusterOffset(cluster), bytes.data(), static_cast<std::size_t>(count * bytesPerCluster));
        for (UINT64 i = 0; i < count; ++i) {
            if (HoldsRootEntries(ByteView(bytes.data() + i * bytesPerCluster, head)))
                return static_cast<UINT32>(cluster + i);
        }
        cluster += count;
        ReportProgressPosition((cluster - 2) * 1000 / clusterCount);
    }
    return 0;
}

ExFatEntry Fat64Class::RootRecordFrom(const ExFatEntry& firstSet)
{
    ExFatEntry root = firstSet;
    root.streamType = root.generalFlags = root.nameLength = 0;
    root.validDataLength = root.dataLength = 0;
    root.firstCluster = 0;
    root.name = kRootRecordName;
    return root;
}

bool Fat64Class::ReadRootCluster()
{
    m_rootDirectory.clear();
    // Every cluster at most once in a parse.
    m_walkedClusters.Clear();
    m_namedFolderClusters.clear();
    rootCut = false;
    if (bytesPerCluster == 0)
        return false;
    if (!m_table.ValidCluster(rootCluster))
        rootCluster = FindRootCluster();
    if (rootCluster == 0) {
        // Nothing of the volume can be listed: the parse says so.
        rootCut = true;
        return true;
    }
    // The root keeps no length: its chain runs to its end mark. With the
    // drive formatted too: the root is the format's own, and the table the
    // format wrote holds its chain.
    const ClusterChain chain = ReadChain(m_table, rootCluster, largestDirectoryClusters(bytesPerCluster));
    HeldFolder folder = ReadDirectory(chain, kFolderWalkBudgetBytes);
    rootCut = folder.cut || chain.end != ChainEnd::EndMarker;
    m_rootDirectory = std::move(folder.bytes);
    if (DriveFormatted())
        NoteNamedFolders(ByteView(m_rootDirectory.data(), m_rootDirectory.size()));
    FindBitmap(m_rootDirectory);
    return true;
}

void Fat64Class::WalkRootDirectory()
{
    entries.clear();
    // One level per directory being walked: its entries' parent, its
    // stream, the slot reached, and the first clusters of the directories
    // found in it so far (two sets naming the same clusters give one
    // record, which takes the later name). The walk goes depth first, as
    // a recursion would, without one.
    struct Level {
        UINT32 parent = 0;
        std::vector<BYTE> stream;
        std::size_t slot = 0;
        std::unordered_map<UINT64, UINT32> directories;
    };
    std::vector<Level> levels;
    levels.push_back(Level{kRootRecord, std::move(m_rootDirectory), 0, {}});
    m_rootDirectory.clear();
    // The bytes of the streams the levels hold, within the walk's budget.
    UINT64 held = levels.back().stream.size();

    while (!levels.empty()) {
        Level& level = levels.back();
        const ByteView directory(level.stream.data(), level.stream.size());
        const std::size_t slots = directory.size() / exfat_slot::kBytes;
        while (level.slot < slots && !exfat_slot::IsFileEntry(directory.u8(level.slot * exfat_slot::kBytes)))
            ++level.slot;
        // Records are numbered in 32 bits.
        if (level.slot >= slots || entries.size() >= UINT32{0xFFFFFFFF}) {
            held -= std::min<UINT64>(held, level.stream.size());
            levels.pop_back();
            continue;
        }
        ExFatEntry record;
        const std::size_t fileSlot = level.slot;
        // Every decoded set moves the walk on by at least one slot.
        level.slot = DecodeEntrySet(directory, fileSlot, record);
        if (entries.empty()) {
            // The root record takes the file entry of the first set found.
            entries.push_back(RootRecordFrom(record));
        }
        record.parent = level.parent;
        record.self = static_cast<UINT32>(entries.size());
        if (!IsExFatDirectory(record.attributes)) {
            entries.push_back(std::move(record));
            continue;
        }
        if (m_table.ValidCluster(record.firstCluster)) {
            const auto [known, added] = level.directories.emplace(record.firstCluster, record.self);
            if (!added) {
                entries[known->second].name = record.name;
                continue;
            }
        }
        entries.push_back(std::move(record));
        // A directory whose clusters end before its size, or past the
        // walk's budget, is listed as far as it was read, and marked so that
        // the parse and a save of it say so.
        HeldFolder folder = ReadFolder(entries.back(), kFolderWalkBudgetBytes - held);
        entries.back().cut = folder.cut;
        std::vector<BYTE> stream = std::move(folder.bytes);
        const UINT32 self = entries.back().self;
        held += stream.size();
        if (DriveFormatted())
            NoteNamedFolders(ByteView(stream.data(), stream.size()));
        // `level` is not used past this point: the push may move it.
        if (!stream.empty())
            levels.push_back(Level{self, std::move(stream), 0, {}});
    }
    ReturnFreedHeapPages();
}
