/*
 * Collects, during a scan, the "." slots of folders and the files of a known type, then weighs or
 * proposes a data-area geometry (where cluster 2 lies and how large a cluster is) against them.
 * NoteSlot and NoteFile fill the two collections, and Clear empties both. Weigh counts the folders
 * that agree or disagree with one geometry and can add the signed files' verdict.
 * GuessesFromFolders turns the folders into one start per cluster size, and GuessesFromSignatures
 * leaves the work to the signed files.
 */
#include "fat_geometry_evidence.h"

#include "fat_directory_slot.h"

#include <algorithm>
#include <cstring>

namespace {

// A "." slot is kept only at a multiple of this, the sector size used throughout.
constexpr UINT64 kSector = 512;
// Folders kept: 12 bytes each.
constexpr std::size_t kMostFolders = std::size_t{1} << 16;
// Starts the signatures name that are taken, at most.
constexpr std::size_t kMostSignatureGuesses = 4;

// The 11 name bytes of a slot are these.
bool NameIs(const ByteView& slot, const char (&name)[12])
{
    // Only kNameBytes are compared, so the literal's terminating zero is never compared.
    return std::memcmp(slot.data() + fat_slot::kName, name, fat_slot::kNameBytes) == 0;
}

} // namespace

void FatGeometryEvidence::Clear()
{
    m_folders.clear();
    m_files.Clear();
}

void FatGeometryEvidence::NoteSlot(const ByteView& area, std::size_t at, UINT64 position, FatWidth width)
{
    using namespace fat_slot;
    // A folder's first cluster begins on a sector.
    if (position % kSector != 0 || !area.has(at, 2 * kBytes) || m_folders.size() >= kMostFolders)
        return;
    // The ".." slot must follow the "." slot directly, one slot further on.
    const ByteView dot = area.sub(at, kBytes);
    const ByteView dotDot = area.sub(at + kBytes, kBytes);
    if (!NameIs(dot, ".          ") || !NameIs(dotDot, "..         ") ||
        !IsFatDirectoryAttribute(dot.u8(kAttributes)) || !IsFatDirectoryAttribute(dotDot.u8(kAttributes)))
        return;
    // FAT16 keeps no high half of a cluster number.
    const UINT32 high = width == FatWidth::Fat32 ? dot.le16(kClusterHigh) : 0;
    // For example, a FAT32 high half of 0x0001 and a low half of 0x0005 give cluster 0x10005
    // (65541).
    const UINT32 cluster = high << 16 | dot.le16(kClusterLow);
    // Clusters 0 and 1 are not data clusters, and cluster minus 2 is what places a folder, so they
    // cannot be located.
    if (cluster >= 2)
        m_folders.push_back({cluster, position});
}

void FatGeometryEvidence::NoteFile(UINT32 firstCluster, const std::wstring& name)
{
    m_files.Note(firstCluster, SignedFiles::ExtensionOf(name));
}

DataStartWeight FatGeometryEvidence::Weigh(VolumeRangeReader& volume, UINT64 start, UINT64 clusterBytes,
                                           bool files) const
{
    DataStartWeight weight;
    // A zero cluster size gives an empty weight, with neither agreeing nor disagreeing folders.
    if (clusterBytes == 0)
        return weight;
    const UINT64 end = volume.End();
    for (const FolderStart& folder : m_folders) {
        // A folder agrees when the position computed for its cluster is exactly where its "." slot
        // was met.
        if (ClusterPosition(folder.cluster, start, clusterBytes, end) == folder.position)
            ++weight.foldersAgreeing;
        else
            ++weight.foldersDisagreeing;
    }
    if (files)
        m_files.Weigh(volume, start, clusterBytes, weight);
    return weight;
}

bool FatGeometryEvidence::FolderTellsClusterSize(UINT64 start, UINT64 clusterBytes, UINT64 end) const
{
    // Cluster 2 is left out: it lies at the start for every size, so it cannot tell one size from
    // another.
    return std::any_of(m_folders.begin(), m_folders.end(), [&](const FolderStart& folder) {
        return folder.cluster > 2 && ClusterPosition(folder.cluster, start, clusterBytes, end) == folder.position;
    });
}

std::vector<DataStartGuess> FatGeometryEvidence::GuessesFromFolders(const std::vector<UINT64>& clusterSizes,
                                                                    UINT64 lowest, UINT64 end) const
{
    std::vector<DataStartGuess> guesses;
    // A single folder always names a start of its own, so it cannot show agreement.
    if (m_folders.size() < 2)
        return guesses;
    std::vector<UINT64> starts;
    for (const UINT64 clusterBytes : clusterSizes) {
        if (clusterBytes == 0)
            continue;
        // Each folder names one start for each cluster size.
        starts.clear();
        for (const FolderStart& folder : m_folders) {
            // For example, cluster 10 met at 1,048,576 with 4096-byte clusters gives 8 × 4096 =
            // 32,768 before it, so it names the start 1,015,808.
            const UINT64 before = UINT64{folder.cluster - 2} * clusterBytes;
            // The first test keeps the subtraction from wrapping below zero; starts outside
            // [lowest, end) are dropped.
            if (folder.position >= before && folder.position - before >= lowest && folder.position - before < end)
                starts.push_back(folder.position - before);
        }
        // The first ranked start becomes this size's guess; when no start is ranked, this size
        // adds no guess.
        const auto named = RankNamedStarts(starts);
        if (!named.empty())
            guesses.push_back({named.front().second, clusterBytes});
    }
    return guesses;
}

std::vector<DataStartGuess> FatGeometryEvidence::GuessesFromSignatures(VolumeRangeReader& volume,
                                                                       const std::vector<UINT64>& clusterSizes,
                                                                       UINT64 lowest,
                                                                       const std::function<bool()>& keepGoing) const
{
    // At most kMostSignatureGuesses starts are taken from the signatures.
    return m_files.StartsFromSignatures(volume, clusterSizes, kMostSignatureGuesses, lowest, keepGoing);
}
