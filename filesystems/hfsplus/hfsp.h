// The HFS+ parser: reads the volume header, collects the nodes of the
// catalog B-tree (standard mode: walking the catalog file node by node,
// free nodes included; deep mode: taking every block of the volume that
// begins a plausible catalog leaf) and of the extents-overflow B-tree,
// turns every folder and file record into an HfspEntry kept by CNID, links
// them into first-child/next-sibling chains and puts the root folder's
// children into the results tree. Afterwards it answers for one entry: its
// details, its size text, its data fork written to a file with its dates.
//
// Calling order of a parse (the parse thread): InitVolume; ReadVolumeHeader;
// ReadCatalogTree (standard) or DeepScanCatalog (deep); ReadExtentsTree;
// ReadCatalogRecords; LinkEntries; FillTree.
//
// Nothing read from the volume is trusted: B-tree files are read through
// all their extents (the catalog's overflow extents included) and held to
// the volume's blocks, node counts to what the file maps, record offsets,
// keys and names to their node, and CNID links never form a cycle.
#pragma once

#include "btree_node.h"
#include "cnid_set.h"
#include "extents_record.h"
#include "fork_map.h"
#include "hfsp_entry.h"
#include "volume_header.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/common/file_details.h"
#include "filesystems/common/parser_frame.h"
#include "filesystems/common/run_file_writer.h"
#include "filesystems/common/volume_range_reader.h"

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

class HFSP : public ParserFrame {
public:
    // Which rule refused the volume.
    enum class Fault {
        None,
        // No image reader.
        NoReader,
        // Block size 0, or (walking the catalog) above 4096.
        BlockSize,
        // No node size for the catalog: its header record gives none a
        // node can have, and neither its header node nor its size shows
        // one.
        CatalogNodeSize,
        // The extents-overflow file's header node is of no known kind.
        ExtentsHeaderKind,
        // Deep mode: no blocks in the volume's size, or catalog nodes
        // smaller than a block.
        DeepGeometry,
    };

    static constexpr UINT32 kRootCNID = 2;

    HFSP() = default;
    ~HFSP() override = default;

    HfsVolumeHeader volumeHeader;
    UINT64 blockSize = 0;
    UINT64 catalogNodeSize = 0;
    UINT64 extentsNodeSize = 0;
    UINT64 catalogBlocksPerNode = 0;
    UINT64 extentsBlocksPerNode = 0;
    std::vector<HfspNode> catalogNodes;
    std::vector<HfspNode> extentsNodes;
    // Iterated in ascending CNID order. Tree items carry the CNID.
    HfspEntryMap entries;
    // The extents-overflow records: (fork, file, first file block) to the
    // record's eight extents.
    std::map<HfsExtentKey, HfsExtentRecord> extentIndex;
    BYTE deepMode = 0;
    UINT64 orphanCNID = 0;
    Fault fault = Fault::None;

    // The parse.
    bool InitVolume(readWriteInterface* imageReader);
    bool ReadVolumeHeader(INT64 offset);
    bool ReadCatalogTree();
    bool ReadExtentsTree();
    bool DeepScanCatalog();
    bool ReadCatalogRecords();
    bool LinkEntries();
    bool FillTree();

    // One entry, after the parse.
    FileDetails GetFileDetails(const HfspEntry& entry) const;
    CString GetSizeText(const HfspEntry& entry) const;
    struct FileTimes {
        FILETIME creation;
        FILETIME lastAccess;
        FILETIME lastWrite;
    };
    FileTimes GetFileTimes(const HfspEntry& entry) const;
    // Whether SaveFile writes anything for the entry: it has extents and a
    // size.
    static bool HasData(const HfspEntry& entry) { return !entry.extents.empty() && entry.logicalSize != 0; }
    // Writes the entry's data fork into a file in `folder` named after the
    // entry (under the name the current save gives it), with its dates.
    // False when nothing was written (no data, the file could not be
    // created) or when the file could not be written whole. `savedPath`
    // gets the path, also for an entry without data (no file is made).
    bool SaveFile(const CString& folder, const HfspEntry& entry, CString* savedPath = nullptr);
    // Adds to `plan` the stretches of the volume SaveFile reads for the
    // entry; false, adding nothing, when they would pass its budget.
    bool PlanSaveReads(const HfspEntry& entry, ReadAheadPlan& plan) const;
    VolumeRangeReader& Volume() { return m_volume; }

    // The tree's order without the tree: the entries FillTree puts under
    // the root item, and an entry's children in link order.
    std::vector<UINT32> RootLevelEntries() const;
    std::vector<UINT32> ChildEntries(UINT32 cnid) const;
    const HfspEntry* Find(UINT32 cnid) const;
    // The chain from the entry's first child, bounded, as ChildEntries
    // gives it: `visit` takes each child until it returns false.
    template <typename Visit>
    void ForEachChildOf(const HfspEntry& folder, Visit visit) const
    {
        BoundedWalk walk(entries.size());
        for (UINT32 cnid = folder.firstChild; IsLinkedCnid(cnid);) {
            const HfspEntry* child = Find(cnid);
            if (child == nullptr || !walk.Visit(cnid) || !visit(*child))
                break;
            cnid = child->nextSibling;
        }
    }

    // Where the data fork's blocks lie: its extents, then those of its
    // overflow records.
    ForkMap DataFork(const HfspEntry& entry) const;

private:
    // The walks read their files through windows of this size.
    static constexpr std::size_t kWindowBytes = 4u << 20;
    // What a B-tree file's header record is read from.
    static constexpr std::size_t kHeaderNodeBytes = 512;
    // The clock is asked once per this many units of a loop.
    static constexpr UINT64 kUnitsPerClockCheck = 64;

    // The volume's blocks as the reads are held to them.
    UINT64 VolumeBlocks() const;
    void AttachVolume(UINT64 bytes);
    ForkMap SpecialFileFork(const HfsForkData& fork);
    // The folder and file records of the leaves the catalog walk read,
    // decoded as it read them, so the record step need not read the
    // catalog a second time: the first record of each CNID, in node order.
    struct WalkRecords {
        std::vector<HfspEntry> entries;
        // Per node of catalogNodes: where its records end in `entries`.
        std::vector<std::size_t> ends;
        // While the walk runs.
        std::unique_ptr<CnidSet> taken;
    };
    // Reads node 0's header record, then every node of the file; keeps
    // those of a known kind that hold records, and, given `records`, the
    // records of the leaves.
    void WalkBTree(const ForkMap& fork, UINT64 nodeSize, UINT64 totalNodes, std::vector<HfspNode>& out,
                   WalkRecords* records = nullptr);
    // Adds to `out` the folder and file records of a leaf that lies at
    // `nodeOffset` of the volume, but those of a CNID `taken` holds.
    void DecodeLeafRecords(const ByteView& node, UINT64 nodeOffset, const HfspNode& leaf,
                           std::vector<HfspEntry>& out, CnidSet& taken);
    bool IndexExtentsOverflow();
    // Which extents of an overflow record a fork takes: all of them (the
    // special files, like their header extents) or those whose start block
    // is not 0 (file data, like its record's extents).
    enum class OverflowExtents { All, Started };
    // Follows the fork of `fileId` on through its overflow records, from
    // the block its extents reach, until it describes `totalBlocks`.
    void AppendOverflowExtents(ForkMap& fork, UINT32 fileId, UINT32 totalBlocks, OverflowExtents which) const;
    void LinkStandard();
    void LinkDeep();

    // Reading learns where the disk ends, also for the const answers.
    mutable VolumeRangeReader m_volume;
    // Saves pass through its buffer, kept from file to file.
    RunFileWriter m_writer{m_volume};
    ForkMap m_catalogFork;
    // The entries' names and extent lists.
    HfspStore m_store;
    // Set by the catalog walk, taken by the record step.
    std::unique_ptr<WalkRecords> m_walkRecords;
    bool m_extentsIndexed = false;
    bool m_extentsResult = false;
};
