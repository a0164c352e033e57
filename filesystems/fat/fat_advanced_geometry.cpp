// Which geometry the advanced rebuild reads the old entries with: the one
// the volume's own bytes confirm (fat_geometry_evidence.h), over the one
// the user's cluster value and the candidate table give; when nothing
// confirms any, the user's stays and every file with data is reported.
#include "fat_directory_slot.h"
#include "fat_parser.h"

#include <algorithm>

namespace {

constexpr UINT64 kSector = 512;
// Cluster 2 lies past the boot sector and a sector of table at least.
constexpr UINT64 kLowestDataStart = 2 * kSector;
// A FAT16 root directory of 512 entries, as every format of a volume of
// more than a few MiB makes it, lies right before cluster 2.
constexpr UINT16 kRootEntries16 = 512;

// Every cluster size a FAT volume of 512-byte sectors may have.
std::vector<UINT64> ClusterSizes()
{
    std::vector<UINT64> sizes;
    for (UINT64 sectors = 1; sectors <= 128; sectors *= 2)
        sizes.push_back(sectors * kSector);
    return sizes;
}

// Whether a slot the scan accepted lies in [from, to).
bool ScannedSlotWithin(const ScannedSlotList& slots, UINT64 from, UINT64 to)
{
    std::size_t low = 0;
    std::size_t high = slots.Size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (slots.At(middle) < from)
            low = middle + 1;
        else
            high = middle;
    }
    return low < slots.Size() && slots.At(low) < to;
}

bool SameGeometry(const DataStartGuess& a, const DataStartGuess& b)
{
    return a.start == b.start && a.clusterBytes == b.clusterBytes;
}

} // namespace

void FatParser::ApplyAdvancedGeometry(const DataStartGuess& guess)
{
    const UINT64 end = m_volume.End();
    const bool fat16 = Width() == FatWidth::Fat16;
    boot.clusterBytes = static_cast<UINT32>(guess.clusterBytes);
    boot.sectorsPerCluster = static_cast<BYTE>(guess.clusterBytes / kSector);
    sectorsPerCluster = boot.sectorsPerCluster;
    // The clusters that fit between the data start and the volume's end: a
    // number past them names no cluster of this volume.
    const UINT64 clusters = end > guess.start ? (end - guess.start) / guess.clusterBytes : 0;
    boot.clusterCount = static_cast<UINT32>(std::min<UINT64>(clusters, 0x0FFFFFF5));
    boot.dataOffset = guess.start;
    if (fat16 && m_volumeBoot.Valid() && guess.start == m_volumeBoot.dataOffset) {
        boot.rootEntries = m_volumeBoot.rootEntries;
        boot.rootDirOffset = m_volumeBoot.rootDirOffset;
        boot.rootDirBytes = m_volumeBoot.rootDirBytes;
    } else if (fat16) {
        boot.rootEntries = kRootEntries16;
        boot.rootDirBytes = UINT64{kRootEntries16} * fat_boot::kRootEntryBytes;
        boot.rootDirOffset = guess.start >= boot.rootDirBytes ? guess.start - boot.rootDirBytes : 0;
    }
    rootStart = fat16 ? boot.rootDirOffset : guess.start;
    boot.fatBytes = (UINT64{boot.clusterCount} + 2) * (fat16 ? 2 : 4);
    if (m_tableAttached) {
        const AllocationTableFormat format = fat16 ? AllocationTableFormat::Fat16() : AllocationTableFormat::Fat32();
        m_table = AllocationTable(m_volume, boot.fatOffset, boot.fatBytes, boot.clusterCount, format);
    }
}

DataStartWeight FatParser::WeighGeometry(const DataStartGuess& guess, bool files)
{
    DataStartWeight weight = m_geometryEvidence.Weigh(m_volume, guess.start, guess.clusterBytes, files);
    // The boot sector's root directory speaks for the boot sector's own
    // geometry only: a format over leaves its new root empty.
    if (m_volumeBoot.Valid() && guess.start == m_volumeBoot.dataOffset &&
        guess.clusterBytes == m_volumeBoot.clusterBytes) {
        const bool fat16 = Width() == FatWidth::Fat16;
        const UINT64 root = fat16 ? m_volumeBoot.rootDirOffset : m_volumeBoot.ClusterOffset(m_volumeBoot.rootCluster);
        const UINT64 bytes = fat16 ? m_volumeBoot.rootDirBytes : m_volumeBoot.clusterBytes;
        weight.rootHoldsEntries = bytes != 0 && ScannedSlotWithin(scannedSlots, root, root + bytes);
    }
    return weight;
}

bool FatParser::TakeBestGeometry(std::vector<DataStartGuess> guesses, bool files)
{
    const UINT64 end = m_volume.End();
    // Of as many witnesses, the geometry in use, then the boot sector's.
    std::size_t claimed = 0;
    if (m_volumeBoot.Valid()) {
        guesses.insert(guesses.begin(), {m_volumeBoot.dataOffset, m_volumeBoot.clusterBytes});
        ++claimed;
    }
    if (boot.dataOffset != 0) {
        guesses.insert(guesses.begin(), {boot.dataOffset, boot.clusterBytes});
        ++claimed;
    }
    const DataStartGuess* best = nullptr;
    std::size_t bestScore = 0;
    for (std::size_t i = 0; i < guesses.size(); ++i) {
        const DataStartGuess& guess = guesses[i];
        // The advanced geometry counts clusters in 512-byte sectors, at
        // most 255 of them (a boot sector of larger sectors may name more).
        if (guess.clusterBytes == 0 || guess.clusterBytes % kSector != 0 || guess.clusterBytes / kSector > 0xFF ||
            guess.start >= end)
            continue;
        const DataStartWeight weight = WeighGeometry(guess, files);
        // A "." slot holds its own cluster number: one that lies where a
        // geometry named apart from the folders (by a boot sector, the
        // candidate or the user) puts it, with none against, confirms it.
        // A guess fitted to the folders needs two.
        const bool confirmed =
            weight.Confirmed() || (i < claimed && weight.foldersDisagreeing == 0 &&
                                   m_geometryEvidence.FolderTellsClusterSize(guess.start, guess.clusterBytes, end));
        if (confirmed && (best == nullptr || weight.Score() > bestScore)) {
            best = &guess;
            bestScore = weight.Score();
        }
    }
    if (best == nullptr)
        return false;
    if (!SameGeometry(*best, {boot.dataOffset, boot.clusterBytes}))
        ApplyAdvancedGeometry(*best);
    return true;
}

bool FatParser::SettleGeometryFromFolders()
{
    if (!boot.Valid())
        return false;
    return TakeBestGeometry(m_geometryEvidence.GuessesFromFolders(ClusterSizes(), kLowestDataStart, m_volume.End()),
                            false);
}

bool FatParser::SettleGeometryFromFiles(bool& moved)
{
    moved = false;
    if (!boot.Valid())
        return false;
    m_geometryEvidence.ClearFiles();
    // Records 0 and 1 are the root's and the orphans'.
    for (std::size_t i = 2; i < entries.size() && !m_geometryEvidence.SignedFilesFull(); ++i) {
        const FatEntry& entry = entries[i];
        if (!IsFatDirectoryAttribute(entry.attr) && entry.deleted == 0 && entry.size != 0)
            m_geometryEvidence.NoteFile(entry.FirstCluster(), entry.name.str());
    }
    if (!m_geometryEvidence.HasSignedFiles())
        return false;
    const DataStartGuess inUse{boot.dataOffset, boot.clusterBytes};
    if (inUse.start != 0 && WeighGeometry(inUse, true).Confirmed())
        return true;
    const std::vector<DataStartGuess> guesses = m_geometryEvidence.GuessesFromSignatures(
        m_volume, ClusterSizes(), kLowestDataStart, [this] { return !StopRequested(); });
    if (!TakeBestGeometry(guesses, true))
        return false;
    moved = !SameGeometry(inUse, {boot.dataOffset, boot.clusterBytes});
    return true;
}

void FatParser::NoteFormatStructures()
{
    m_formatStructures.clear();
    if (!m_volumeBoot.Valid() || !boot.Valid() ||
        SameGeometry({m_volumeBoot.dataOffset, m_volumeBoot.clusterBytes}, {boot.dataOffset, boot.clusterBytes}))
        return;
    // A format writes its tables whole and empties its root directory.
    m_formatStructures.emplace_back(0, m_volumeBoot.dataOffset);
    if (Width() == FatWidth::Fat32) {
        const UINT64 root = m_volumeBoot.ClusterOffset(m_volumeBoot.rootCluster);
        m_formatStructures.emplace_back(root, root + m_volumeBoot.clusterBytes);
    }
}

bool FatParser::ReadsFormatStructures(const std::vector<MappedRun>& runs, UINT64 size) const
{
    const UINT64 unit = boot.clusterBytes;
    if (m_formatStructures.empty() || unit == 0)
        return false;
    for (const MappedRun& run : runs) {
        if (run.sparse || run.vcn >= (size + unit - 1) / unit)
            continue;
        // The bytes of the run the file's size takes.
        const UINT64 bytes = std::min(run.count * unit, size - run.vcn * unit);
        const UINT64 from = boot.dataOffset + run.lcn * unit;
        for (const auto& [first, second] : m_formatStructures) {
            if (from < second && first < from + bytes)
                return true;
        }
    }
    return false;
}
