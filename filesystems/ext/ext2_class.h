// The ext2/ext3/ext4 parser (standard mode only). It finds the
// superblock, reads the group descriptors and every group's inode table
// into one record per inode, reads every directory to give the listed
// inodes their names and parents, keeps the named inodes in a map keyed by
// inode number - 1 with a synthetic "ROOT" record under key 2, links them
// into first-child/next-sibling chains and puts the root's children into
// the results tree. Deleted entries are not listed: only names still
// reachable in directory blocks are found.
//
// Calling order (the parse thread): InitVolume; volumeBytes from the size
// text; FindSuperblock; ReadGroupDescriptors; ParseGroups;
// ParseDirectories; BuildInodeMap; LinkEntries; FillTree. After the parse:
// GetFileDetails, GetSizeText, GetFileTimes and SaveFile for one record.
#pragma once

#include "block_ranges.h"
#include "ext_fault.h"
#include "file_map.h"
#include "inode.h"
#include "inode_map.h"
#include "inode_record.h"
#include "name_arena.h"
#include "superblock.h"
#include "volume_blocks.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/common/file_details.h"
#include "filesystems/common/mapped_run.h"
#include "filesystems/common/output_file.h"
#include "filesystems/common/parser_frame.h"
#include "filesystems/common/run_file_writer.h"
#include "filesystems/common/volume_range_reader.h"

#include <array>
#include <compare>
#include <memory>
#include <unordered_map>
#include <vector>

struct ExtDirectoryEntry;

struct ExtFileTimes {
    FILETIME creation{};
    FILETIME access{};
    FILETIME write{};
};

// What an inode's data is: bytes kept in the inode itself (inline data, a
// fast symlink's target) or runs of blocks, and the size to write.
struct ExtFileData {
    bool inInode = false;
    std::vector<BYTE> inodeBytes;
    std::vector<MappedRun> runs;
    UINT64 size = 0;
    // Part of the data could not be found (zeros stand in for it).
    bool damaged = false;
};

class ext2Class : public ParserFrame {
public:
    ext2Class();
    ~ext2Class() override;

    // Geometry, from the superblock accepted last.
    std::array<BYTE, ext_superblock::kBytes> superblock{};
    UINT64 superblockOffset = 0;
    UINT32 groupCount = 0;
    UINT32 inodeCount = 0;
    UINT32 inodesPerGroup = 0;
    UINT32 blocksPerGroup = 0;
    UINT32 blockBytes = 0;
    UINT64 bytesPerGroup = 0;
    UINT32 inodeBytes = 0;
    BYTE fileTypeFeature = 0;
    std::vector<BYTE> groupDescriptors;

    // The records of the inodes read that are in use (a mode other than
    // 0), in inode order: a free inode, or one of a table that is not read,
    // takes no room and shifts no other record; a directory that names one
    // gets a placeholder record for it. Emptied by BuildInodeMap.
    std::vector<InodeRecord> records;
    UINT32 nextInodeIndex = 0;
    // The named inodes by key (inode number - 1) and ROOT under key 2. A
    // tree item's data points to a record here (see InodeMap).
    InodeMap inodeMap;
    NameArena nameBuffers;
    // The runs of the inode read last.
    std::vector<MappedRun> blockList;

    // Where the volume's block 0 lies from the volume's start: 0, unless
    // the superblock was found at a shifted place.
    UINT64 volumeOrigin = 0;
    // Why the volume, or the last superblock candidate, was refused.
    ExtFault fault = ExtFault::None;

    // The parse.
    bool InitVolume(readWriteInterface* imageReader);
    bool FindSuperblock();
    bool ReadGroupDescriptors();
    bool ParseGroups();
    bool ReadInodeTable(UINT64 tableBlock, UINT32 inodesInUse);
    bool ParseDirectories();
    bool BuildInodeMap();
    bool LinkEntries();
    void FillTree();

    // One record, after the parse. SaveFile writes to `path` (the caller
    // made its name safe) and says whether all of the data was written.
    bool SaveFile(const CString& path, const InodeRecord* record);
    // SaveFile's reads of the record's data, added to `plan` (see
    // PlanRunReads), and the volume they go to.
    bool PlanSaveReads(const InodeRecord* record, ReadAheadPlan& plan);
    VolumeRangeReader& Volume() { return m_volume; }
    FileDetails GetFileDetails(const InodeRecord* record);
    CString GetSizeText(const InodeRecord* record);
    ExtFileTimes GetFileTimes(const InodeRecord* record);

    // The first block of a group's inode table as its descriptor gives it;
    // 0 for a group the table of descriptors does not hold.
    UINT64 TableBlockOfGroup(UINT32 group) const;
    // The record under a key of the map, or nullptr.
    const InodeRecord* MapRecord(INT32 key) const;
    // A record's name (NUL-terminated bytes), nullptr while unnamed.
    const char* NameOf(const InodeRecord& record) const
    {
        return record.name == kRootName ? "ROOT" : nameBuffers.Text(record.name);
    }
    // The inode behind a record, read from its table; false when the
    // record has none or it cannot be read.
    bool ReadInode(const InodeRecord& record, std::vector<BYTE>& inode);
    // What an inode's data is.
    ExtFileData FileDataOf(const ExtInode& inode);

    static constexpr INT32 kRootKey = 2;
    // ROOT's name: a reference the arena never gives.
    static constexpr NameArena::Ref kRootName = NameArena::kFirstReserved;

private:
    struct PendingDirectory {
        UINT32 index = 0;
        std::vector<BYTE> inode;
    };

    void attachVolume(UINT64 limit);
    // The blocks of a group's table that hold its inodes in use; 0 when
    // the table is not wholly on the volume.
    UINT64 tableBlocksOf(UINT64 tableBlock, UINT32 inodesInUse) const;
    // Whether a group descriptor names an inode table on the volume.
    bool saneDescriptor(const ByteView& bytes) const;
    // Takes, from the copy of descriptors at `block` (of groups [first,
    // first + count)), each sane one where the table holds none yet, and
    // marks it as from a copy when `copy` is set; says how many it took.
    UINT64 takeDescriptorCopy(UINT64 block, UINT64 first, UINT64 count, bool copy);
    // Records for inodes [from, to) of the table.
    void readInodes(UINT64 tableBlock, UINT32 from, UINT32 to);
    bool acceptSuperblock(const BYTE* bytes, UINT64 offset);
    InodeRecord* recordAt(UINT32 index);
    InodeRecord& recordFor(UINT32 index);
    void walkDirectory(const PendingDirectory& directory);
    // `folderStart`: the bytes are the folder's first block, where "." and
    // ".." lie.
    // Says whether every entry could be read.
    bool walkDirectoryBytes(const ByteView& bytes, INT32 current, bool folderStart);
    // Whether an entry found past a broken record names an inode in use of
    // the type the entry gives.
    bool plausibleEntry(const ExtDirectoryEntry& entry);
    UINT64 fileBlocksOf(UINT64 size, bool extents) const;

    VolumeRangeReader m_volume;
    VolumeBlocks m_blocks;
    UINT64 m_blockCount = 0;
    UINT64 m_clusterBytes = 0;
    bool m_descriptorsTrackUse = false;
    // Per group: its descriptor comes from a copy, whose record of the
    // inodes in use may be stale.
    std::vector<bool> m_descriptorFromCopy;
    std::vector<BYTE> m_descriptorCopy;
    // Copies of the descriptor table tried at most.
    static constexpr std::size_t kMaxDescriptorCopies = 64;
    UINT32 m_descriptorBytes = 0;
    // Directories met while the inode tables were read, in inode order.
    std::vector<PendingDirectory> m_directories;
    // Where the directory pass found the record it looked up last.
    std::size_t m_lastRecord = 0;
    // Records of inodes that no table read gave, made when a directory
    // names them.
    std::unordered_map<UINT32, InodeRecord> m_placeholders;
    // Directory blocks walked so far: a block that a second directory
    // claims is not walked again, so the pass reads no block twice however
    // the directories' maps overlap.
    std::unique_ptr<BoundedWalk> m_walkedBlocks;
    // Inode table blocks read so far.
    BlockRanges m_tableBlocksRead;
    // A directory keeps the first entry that names it; a later entry naming
    // it is kept aside, and used only when the first one hangs off no
    // folder reachable from ROOT (a link back from below it), so that no
    // folder and nothing below it drops out of the tree.
    struct FolderLink {
        UINT32 child = 0;
        INT32 parent = 0;
        NameArena::Ref name = NameArena::kNoName;
        BYTE fileType = 0;
    };
    // The directories walked (their indices, sorted).
    std::vector<UINT32> m_walkedFolders;
    // Which of them are reached from ROOT (by position), once the walk is
    // done.
    std::vector<bool> m_reachedFolders;
    std::vector<FolderLink> m_laterFolderLinks;
    // The folder a directory in use names by its "..", by that folder's
    // key; ".." of the directory walked last.
    struct FolderParent {
        INT32 parent = 0;
        UINT32 folder = 0;
        auto operator<=>(const FolderParent&) const = default;
    };
    std::vector<FolderParent> m_folderParents;
    UINT32 m_dotDot = 0;
    // Keys of the folders whose listing was cut short (a directory block
    // or map that could not be read, an entry chain that broke, an entry
    // that could not be read, a directory inode that could not be read):
    // those in the tree are noted in the frame once the map is built.
    std::vector<INT32> m_cutKeys;
    // A file keeps the first entry that names it; each later one (another
    // hard link) becomes a record of its own once the walk is done, with
    // the file's inode and its own name and folder.
    struct OtherName {
        UINT32 index = 0;
        INT32 parent = 0;
        NameArena::Ref name = NameArena::kNoName;
    };
    std::vector<OtherName> m_otherNames;
    // The key of the first further name: past every inode's and ROOT's.
    INT32 firstOtherNameKey() const;
    bool isWalkedFolder(UINT32 index) const;
    void setListedType(InodeRecord& record, BYTE fileType);
    void attachCutOffFolders();
    // Whether a folder key is ROOT's or a walked folder's reached from it.
    bool reachedKey(INT32 key) const;
    void collectUnreadFolders(const std::vector<InodeRecord>& named);
    void noteCutFolders();
    // Directory blocks pass through here.
    std::vector<BYTE> m_ioBuffer;
    // Stretches of the inode tables pass through here (see readInodes).
    std::unique_ptr<BYTE[]> m_tableStretch;
    std::size_t m_tableStretchBytes = 0;
    // Inodes read after the parse come from chunks of their tables.
    static constexpr std::size_t kInodeChunkBytes = 64 * 1024;
    ReadAheadWindow m_inodeWindow{kInodeChunkBytes};
    RunFileWriter m_writer{m_volume};
};
