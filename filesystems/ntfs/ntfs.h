// The NTFS parser: reads one NTFS volume through the image reader without
// trusting any structure beyond the record it is reading, builds one entry
// per MFT record, links the entries into the tree (deleted entries
// included, orphans under ORPHAN_ENTRY), and answers the results page's
// questions about one entry: its details, its size text, its data.
//
// Calling order of a parse (the parse thread): the reader's volume offset
// set to the volume's start; InsertRootItem when there is a tree;
// ReadBootSector; scanMode; FindMftRun (standard) or DeepScanRecords
// (deep); ReadMftRecords; BuildTree.
#pragma once

#include "data_stream.h"
#include "file_record_set.h"
#include "lznt1.h"
#include "mft_record.h"
#include "ntfs_entry.h"
#include "run_list.h"

#include "filesystems/common/file_details.h"
#include "filesystems/common/output_file.h"
#include "filesystems/common/parser_frame.h"
#include "filesystems/common/run_file_writer.h"
#include "filesystems/common/scan_mode.h"
#include "filesystems/common/volume_range_reader.h"

#include <array>
#include <initializer_list>
#include <unordered_map>
#include <vector>

// The times and attribute letters of one record.
struct RecordTimes {
    FILETIME creation;
    FILETIME modification;
    FILETIME lastAccess;
    CString attributeLetters;
};

class ntfs : public ParserFrame {
public:
    ntfs();
    ~ntfs() override;

    // Volume and records.
    std::array<BYTE, 512> bootSector{};
    bool bootSectorRead = false;
    // The record read last, as read (before the fix-up): its first
    // recordBytes bytes.
    std::array<BYTE, ntfs_layout::kMaxRecordBytes> recordBuffer{};
    // Bytes per cluster; 0 until known (4096 where used).
    UINT64 clusterBytes = 0;
    // Whether clusterBytes is borne out by the volume itself: an MFT's
    // first record (or its copy in $MFTMirr) lies where its own runs put
    // the MFT. Without that, data outside the records may come from the
    // wrong place: it is still written, but reported as not written whole.
    bool clusterBytesConfirmed = false;
    // Bytes per MFT record: the boot sector's, else the size most of the
    // records found give themselves, else 1024.
    UINT64 recordBytes = ntfs_layout::kRecordBytes;
    UINT64 position = 0;
    UINT32 recordsPerCluster = 0;
    // Clusters covered by the attribute decoded last.
    UINT64 vcnCount = 0;
    std::vector<NtfsEntry> entries;
    std::vector<DataRun> mftRuns;
    // $MFT records found by the advanced candidate search.
    std::vector<NtfsEntry> candidates;
    BYTE needRunFromRecord0 = 1;
    BYTE mftReady = 0;
    INT64 orphanIndex = -1;
    INT64 rootIndex = 5;
    ScanMode scanMode = kScanModeStandard;

    // Saving: the caller sets outputPath to the target folder followed by
    // '/' before each SaveFile, which appends the entry's name to it.
    CString outputPath;
    CString entryName;

    // The parse.
    bool InsertRootItem();
    bool ReadBootSector();
    bool FindMftRun();
    bool DeepScanRecords();
    void ReadMftRecords();
    void BuildTree();
    int LinkOrphans();
    bool FillTree();
    void AddChildToParent(INT64 index, INT64 parentIndex);
    int FreeNames();

    // Advanced mode: every record on the volume, and as candidates the
    // $MFT records found seven records before a $Boot record, until at
    // least `maxCandidates` are found (tested before each 10 MiB chunk);
    // then the MFT from a chosen candidate's $DATA runs.
    INT64 FindMftCandidates(INT64 maxCandidates);
    // The cluster size for candidate `index`: the one at which it, or the
    // MFT its runs lead to, lies where its runs put the MFT; else the
    // chosen one (0: the one the parser has), unconfirmed. The note says
    // when it differs from the chosen one, or could not be confirmed.
    void SettleCandidateClusterBytes(INT64 index, UINT64 chosenClusterBytes);
    bool UseMftCandidate(INT64 index);
    static CString CandidateFoundText(UINT64 entriesFound);

    bool ParseRecordAt(UINT64 recordPosition, INT64 index);
    void ParseAttributes(INT64 index, const FileRecordSet& records);
    RecordTimes ReadTimesAndFlags(UINT64 recordPosition);
    // `past`: what becomes of a run that passes the attribute's VCNs.
    std::vector<DataRun> GetAttributeRuns(UINT64 recordPosition, UINT32 type,
                                          RunPastExtent past = RunPastExtent::EndsList);

    // One entry, after the parse.
    bool SaveFile(const wchar_t* indexText);
    CString GetSizeText(INT64 index);
    FileDetails GetFileDetails(const NtfsEntry* entry);
    int DecompressLznt1(Lznt1State& state);

    // The tree's order without the tree: what FillTree puts under the root
    // item (the root directory's children with ORPHAN_ENTRY last; in deep
    // mode ORPHAN_ENTRY alone; nothing without a root), and an entry's
    // children in link order.
    std::vector<INT64> RootLevelEntries() const;
    std::vector<INT64> ChildEntries(INT64 index) const;
    // The size GetSizeText shows, in bytes.
    UINT64 EntryDataSize(INT64 index);

    static CString DeepScanStatusText(UINT64 entriesFound);

private:
    // What a slot of a scanned chunk must show to be taken as a record.
    enum class SlotTest {
        // "FILE": the fallback scan for the MFT.
        Signature,
        // Also its attributes starting within the first sector: deep mode,
        // which reads every record it can.
        AttributesInFirstSector,
        // Also its update sequence there: the candidate search, whose
        // records in sequence tell where an MFT starts.
        HeaderInFirstSector,
    };
    static bool IsRecordSlot(const BYTE* slot, SlotTest test);

    UINT64 ClusterSize() const { return clusterBytes != 0 ? clusterBytes : 4096; }
    UINT64 BootClusterBytes() const;
    void AttachVolume();
    // Takes the record size from a record's own header when the boot
    // sector gave none.
    void LearnRecordBytes(const BYTE* raw);
    // The same from the records of a scanned chunk, from `slot` on: the
    // size most of their headers give (the smaller one on a tie), so a
    // few damaged headers do not decide it.
    void VoteRecordBytes(const std::vector<BYTE>& chunk, std::size_t slot, SlotTest test);

    // The geometry from the volume's own evidence.
    // The first cluster of the unnamed $DATA of the MFT record (not an
    // extension record) at `recordPosition`; false when it has none.
    bool MftRecordFirstLcn(UINT64 recordPosition, UINT64& lcn);
    // Whether, with clusters of `bytes`, the record at cluster `cluster` is
    // an MFT's first record (or a copy of it) whose data starts at `mftLcn`.
    bool MftRecordAt(UINT64 cluster, UINT64 mftLcn, UINT64 bytes);
    // The first cluster size, of `tryFirst` and then every other, at which
    // the record at cluster `mftLcn` (or, when given, at `mirrorLcn`) is
    // the first record of an MFT starting at `mftLcn`; 0 when none is.
    // `byTheMft` (when given) tells whether the MFT's own record bore it
    // out, not only its mirror copy.
    UINT64 ConfirmClusterBytes(UINT64 mftLcn, UINT64 mirrorLcn, std::initializer_list<UINT64> tryFirst,
                               bool* byTheMft);
    // Checks the boot sector's geometry against the MFT it leads to, and
    // mends a sector or cluster size that the MFT contradicts.
    void SettleBootGeometry();
    // Of two sector sizes, the one at which `totalSectors` make a volume
    // nearer the size the volume list gives, within the disk (the first
    // on a tie); `second` is a sector size, `first` may be none.
    UINT64 CloserVolumeSize(UINT64 totalSectors, UINT64 first, UINT64 second);
    // clusterBytes from an MFT record found away from the boot sector's
    // word, when some cluster size puts it (or the MFT its runs lead to)
    // in place.
    void SettleScannedMftClusterBytes(UINT64 recordPosition);
    // Deep mode, when the boot sector did not confirm the cluster size:
    // the $MFT records the scan found.
    void ConfirmClusterBytesFromScan();
    void NoteUnconfirmedClusterBytes();
    void AddNote(const CString& text);
    bool CheckedIndex(INT64 index) const { return index >= 0 && static_cast<UINT64>(index) < entries.size(); }

    // Records.
    bool LoadRecord(UINT64 recordPosition, MftRecord& record, ReadAheadWindow* window);
    bool LoadFileRecordSet(UINT64 recordPosition, INT64 index, FileRecordSet& records, ReadAheadWindow* window);
    bool ReadAttributeListValue(const MftRecord& record, const AttributeView& attribute, std::vector<BYTE>& value);
    // Where extension record `recordNumber` of base record `baseNumber`
    // may lie, in the order to try.
    std::vector<UINT64> ExtensionCandidates(UINT64 recordNumber, UINT64 baseNumber) const;
    bool FileRecordSetOf(INT64 index, FileRecordSet& records);
    static RecordTimes TimesFrom(const FileRecordSet& records);

    // The volume scans of the fallback and of deep mode.
    // onRecord(position, raw) returns false to end the scan;
    // beforeChunk() returns false to end it before the next chunk.
    template <typename OnRecord, typename BeforeChunk>
    void ScanVolumeForRecords(SlotTest test, bool reportEveryChunk, OnRecord onRecord, BeforeChunk beforeChunk);
    template <typename OnRecord>
    void ScanVolumeForRecords(SlotTest test, bool reportEveryChunk, OnRecord onRecord)
    {
        ScanVolumeForRecords(test, reportEveryChunk, onRecord, [] { return true; });
    }
    void StartRecordScan();
    void RememberScannedRecord(UINT64 recordPosition, const BYTE* raw);
    INT64 AppendEntry(UINT64 recordPosition);
    std::vector<DataRun> MftRunsFromRecord(UINT64 recordPosition);

    // The tree.
    // A root folder made up for one whose record is lost, when other
    // records still name it as their parent. `parsed`: the entries
    // parsed so far.
    void StandInForLostRoot(std::size_t parsed);
    void LinkParsedEntries();

    // Data.
    bool ReadClusters(UINT64 lcn, UINT64 count, BYTE* out);
    bool WriteDataStream(const DataStream& stream, OutputFile& out);
    bool WritePlainRuns(const DataStream& stream, OutputFile& out);
    bool WriteCompressedUnits(const DataStream& stream, OutputFile& out);

    VolumeRangeReader m_volume;
    // Plain data is written through here.
    RunFileWriter m_runWriter{m_volume};
    ReadAheadWindow m_recordWindow;
    // The records of the entry ParseRecordAt reads.
    FileRecordSet m_parsedRecords;
    // Around records read one by one after the parse.
    ReadAheadWindow m_entryWindow;
    // Entries follow the MFT: an index is a record number.
    bool m_entriesFollowMft = false;
    // Extension records found by a volume scan, by the number they give
    // themselves and their base record's, in the order found.
    struct ScannedExtensionKey {
        UINT64 number;
        UINT64 base;
        bool operator==(const ScannedExtensionKey& other) const { return number == other.number && base == other.base; }
    };
    struct ScannedExtensionHash {
        std::size_t operator()(const ScannedExtensionKey& key) const
        {
            return std::hash<UINT64>()(key.number * 0x9E3779B97F4A7C15ULL ^ key.base);
        }
    };
    std::unordered_map<ScannedExtensionKey, std::vector<UINT64>, ScannedExtensionHash> m_scannedExtensions;
    // While $MFT's own extents are gathered: its first extent, which
    // locates the records that hold the others.
    std::vector<DataRun> m_mftFirstExtent;
    // recordBytes is the boot sector's or was taken from the records.
    bool m_recordBytesSettled = false;
    // The chunk of the scan whose records voted on recordBytes last.
    UINT64 m_votedChunk = ~UINT64{0};
    // The volume's size is its boot sector's, which leads to the MFT.
    bool m_volumeSizeExact = false;
    // The record at the boot sector's MFT cluster is the MFT's first.
    bool m_bootLeadsToMft = false;
};
