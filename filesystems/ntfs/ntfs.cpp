// The volume, the MFT and the parsing of one record into its entry.
#include "ntfs.h"

#include "attribute_values.h"
#include "boot_sector.h"
#include "mft_position.h"

#include "imaging/read_write_interface.h"
#include "imaging/volume_info.h"
#include "platform/win32/huge_pages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

namespace {

// Reads ahead this much of the MFT at a time while records are parsed one
// after another: reads of this size already stream the image, and a larger
// window only holds more memory during the parse.
constexpr std::size_t kRecordWindowBytes = 1u << 20;
// Reads this much around a record asked for by itself: the entries of one
// folder, listed or saved one after another, mostly lie close together in
// the MFT.
constexpr std::size_t kEntryWindowBytes = 64u << 10;
// Entries reserved ahead of reading the MFT at most; more grow as read.
constexpr UINT64 kReservedEntriesLimit = 1u << 20;
// An attribute list is at most this long (NTFS keeps it far smaller).
constexpr UINT64 kMaxAttributeListBytes = 1u << 20;
// Distinct extension records followed for one file.
constexpr std::size_t kMaxExtensionRecords = 4096;

} // namespace

ntfs::ntfs() : m_recordWindow(kRecordWindowBytes), m_entryWindow(kEntryWindowBytes) {}

ntfs::~ntfs() = default;

UINT64 ntfs::BootClusterBytes() const
{
    if (!bootSectorRead)
        return 4096;
    const UINT64 bytes = NtfsBootSector::Parse(ByteView(bootSector.data(), bootSector.size())).ClusterBytes();
    return bytes != 0 ? bytes : 4096;
}

void ntfs::AttachVolume()
{
    // Reads are held to the volume only when its exact size is known from
    // its own boot sector, and that boot sector leads to the MFT.
    m_volume.Attach(reader, m_volumeSizeExact && volumeBytes > 0 ? static_cast<UINT64>(volumeBytes) : 0);
}

bool ntfs::ReadBootSector()
{
    if (reader == nullptr)
        return false;
    bootSectorRead = false;
    memoryNote.Empty();
    m_volumeSizeExact = false;
    m_bootLeadsToMft = false;
    clusterBytesConfirmed = false;
    AttachVolume();
    m_volume.Read(0, bootSector.data(), bootSector.size());
    bootSectorRead = true;
    m_recordWindow.Clear();
    m_entryWindow.Clear();
    // The geometry is checked against the MFT it leads to (and mended
    // where the MFT contradicts it) before the volume's size is taken.
    SettleBootGeometry();
    const NtfsBootSector boot = NtfsBootSector::Parse(ByteView(bootSector.data(), bootSector.size()));
    const INT64 fromText = VolumeSizeFromText(volume.sizeText);
    // Sectors, and so the volume's size and its records, need not be
    // 512 bytes.
    const UINT64 sector = boot.SectorBytes();
    if (boot.isNtfs && boot.totalSectors <= static_cast<UINT64>(INT64_MAX) / sector) {
        volumeBytes = static_cast<INT64>(boot.totalSectors * sector);
        // A boot sector whose geometry leads nowhere may be wrong about
        // the size too: the volume list's size may be larger.
        m_volumeSizeExact = clusterBytesConfirmed;
        if (!clusterBytesConfirmed)
            volumeBytes = std::max(volumeBytes, fromText);
    } else {
        volumeBytes = fromText;
    }
    recordBytes = ntfs_layout::kRecordBytes;
    m_recordBytesSettled = false;
    if (boot.isNtfs && clusterBytesConfirmed && boot.RecordBytes() != 0) {
        recordBytes = boot.RecordBytes();
        m_recordBytesSettled = true;
    }
    AttachVolume();
    return volumeBytes != 0;
}

void ntfs::LearnRecordBytes(const BYTE* raw)
{
    if (m_recordBytesSettled)
        return;
    if (const std::size_t bytes = RecordBytesFromHeader(raw)) {
        recordBytes = bytes;
        m_recordBytesSettled = true;
    }
}

bool ntfs::LoadRecord(UINT64 recordPosition, MftRecord& record, ReadAheadWindow* window)
{
    const std::size_t bytes = static_cast<std::size_t>(std::min<UINT64>(recordBytes, recordBuffer.size()));
    if (window != nullptr) {
        const BYTE* raw = window->Get(m_volume, recordPosition, bytes);
        if (raw == nullptr) {
            std::memset(recordBuffer.data(), 0, bytes);
            record.Load(recordBuffer.data(), bytes);
            return false;
        }
        std::memcpy(recordBuffer.data(), raw, bytes);
    } else if (!m_volume.Read(recordPosition, recordBuffer.data(), bytes)) {
        record.Load(recordBuffer.data(), bytes);
        return false;
    }
    record.Load(recordBuffer.data(), bytes);
    return true;
}

std::vector<UINT64> ntfs::ExtensionCandidates(UINT64 recordNumber, UINT64 baseNumber) const
{
    std::vector<UINT64> positions;
    if (m_entriesFollowMft) {
        if (recordNumber < entries.size())
            positions.push_back(entries[static_cast<std::size_t>(recordNumber)].recordPos);
        return positions;
    }
    if (!m_mftFirstExtent.empty()) {
        UINT64 at = 0;
        if (MftRecordPosition(m_mftFirstExtent, ClusterSize(), recordNumber, at, recordBytes))
            positions.push_back(at);
        return positions;
    }
    const auto found = m_scannedExtensions.find(ScannedExtensionKey{recordNumber, baseNumber});
    if (found != m_scannedExtensions.end())
        positions = found->second;
    return positions;
}

bool ntfs::ReadAttributeListValue(const MftRecord& /*record*/, const AttributeView& attribute,
                                  std::vector<BYTE>& value)
{
    value.clear();
    if (!attribute.NonResident()) {
        const ByteView bytes = attribute.Value();
        value.assign(bytes.data(), bytes.data() + bytes.size());
        return true;
    }
    const UINT64 cluster = ClusterSize();
    const UINT64 size = std::min(attribute.RealSize(), kMaxAttributeListBytes);
    value.assign(static_cast<std::size_t>(size), 0);
    bool ok = true;
    UINT64 done = 0;
    for (const DataRun& run : DecodeRunList(attribute.RunList(), attribute.VcnCount())) {
        if (done >= size)
            break;
        const UINT64 left = size - done;
        const UINT64 want = run.count > (left + cluster - 1) / cluster ? left : std::min(left, run.count * cluster);
        UINT64 at = 0;
        if (!run.sparse && (__builtin_mul_overflow(run.lcn, cluster, &at) ||
                            !m_volume.Read(at, value.data() + done, static_cast<std::size_t>(want))))
            ok = false;
        done += want;
    }
    return ok;
}

bool ntfs::LoadFileRecordSet(UINT64 recordPosition, INT64 index, FileRecordSet& records, ReadAheadWindow* window)
{
    records.extensions.clear();
    records.list.clear();
    records.hasAttributeList = false;
    if (!LoadRecord(recordPosition, records.base, window))
        return false;
    const MftRecord& base = records.base;
    if (!base.HasFileSignature() || base.IsExtension())
        return true;

    std::vector<BYTE> listValue;
    ForEachAttribute(base, [&](const AttributeView& attribute) {
        if (attribute.Type() != ntfs_layout::kAttributeList)
            return true;
        records.hasAttributeList = true;
        ReadAttributeListValue(base, attribute, listValue);
        return false;
    });
    if (!records.hasAttributeList)
        return true;
    records.list = ParseAttributeList(ByteView(listValue.data(), listValue.size()));

    // The base record's own number: extension records must name it.
    UINT64 baseNumber = 0;
    if (m_entriesFollowMft && CheckedIndex(index))
        baseNumber = static_cast<UINT64>(index);
    else if (base.HasRecordNumber())
        baseNumber = base.RecordNumber();
    else
        return true;

    std::unordered_set<UINT64> followed;
    for (const AttributeListEntry& entry : records.list) {
        if (entry.recordNumber == baseNumber || followed.count(entry.recordNumber) != 0)
            continue;
        if (followed.size() >= kMaxExtensionRecords)
            break;
        followed.insert(entry.recordNumber);
        for (UINT64 candidate : ExtensionCandidates(entry.recordNumber, baseNumber)) {
            MftRecord extension;
            if (!LoadRecord(candidate, extension, nullptr) || !extension.HasFileSignature() ||
                !extension.IsExtension() || extension.BaseRecord() != baseNumber)
                continue;
            records.extensions.push_back(extension);
            break;
        }
    }
    return true;
}

bool ntfs::FileRecordSetOf(INT64 index, FileRecordSet& records)
{
    AttachVolume();
    if (!CheckedIndex(index))
        return false;
    return LoadFileRecordSet(entries[static_cast<std::size_t>(index)].recordPos, index, records, &m_entryWindow);
}

bool ntfs::ParseRecordAt(UINT64 recordPosition, INT64 index)
{
    if (!CheckedIndex(index))
        return false;
    position = recordPosition;
    // One set serves every record of the parse: its buffers stay.
    FileRecordSet& records = m_parsedRecords;
    if (!LoadFileRecordSet(recordPosition, index, records, &m_recordWindow))
        return false;
    NtfsEntry& entry = entries[static_cast<std::size_t>(index)];
    const MftRecord& base = records.base;
    // Along the MFT an index is a record number: a record there that gives
    // itself another number is a copy from elsewhere (the mirror's records
    // where damaged runs lead past the MFT's end, or stale data), not this
    // record, and the entry stays empty.
    if (m_entriesFollowMft && base.HasFileSignature() && base.HasRecordNumber() &&
        base.RecordNumber() != static_cast<UINT32>(index))
        return true;
    std::memcpy(entry.sig.data(), base.bytes.data(), 4);
    entry.recordFlags = base.Flags();
    entry.hasRecordNumber = base.HasRecordNumber();
    entry.recordNumber = base.RecordNumber();
    entry.extension = base.IsExtension();
    entry.baseRecord = base.BaseRecord();
    entry.dataSizeKnown = false;
    if (base.HasFileSignature()) {
        ParseAttributes(index, records);
        // The listing asks every entry for its size: keep it while the
        // record is at hand.
        const DataStream stream = UnnamedDataSizes(records, ClusterSize());
        // A size made up for missing extents depends on the cluster size,
        // which a deep parse may settle later: it is read when asked.
        if (!stream.extentsMissing) {
            entry.dataSizeKnown = true;
            entry.dataSize = stream.present ? stream.realSize : 0;
        }
    }
    return true;
}

void ntfs::ParseAttributes(INT64 index, const FileRecordSet& records)
{
    if (!CheckedIndex(index))
        return;
    NtfsEntry& entry = entries[static_cast<std::size_t>(index)];
    // An extension record only carries attributes of its base record.
    if (records.base.IsExtension())
        return;
    bool haveName = false;
    bool haveLongName = false;
    FileNameValue chosen;
    records.ForEachAttribute([&](const MftRecord&, const AttributeView& attribute, bool) {
        if (attribute.Type() != ntfs_layout::kFileName || attribute.NonResident())
            return true;
        FileNameValue value = DecodeFileName(attribute.Value());
        if (!value.valid)
            return true;
        if ((value.flags & ntfs_layout::kFileNameDirectory) != 0)
            entry.kind = 'D';
        // Name and parent come from the same $FILE_NAME: the last one that
        // is not a DOS-only name, or the last DOS name when there is no
        // other (a hard-linked file shows one of its names).
        const bool longName = value.nameSpace != ntfs_layout::kNamespaceDos;
        if (longName || !haveLongName) {
            chosen = std::move(value);
            haveName = true;
            haveLongName = haveLongName || longName;
        }
        return true;
    });
    if (!haveName)
        return;
    entry.name = CString(std::move(chosen.name));
    entry.named = true;
    entry.parent = chosen.parent;
    entry.allocSize = chosen.allocatedSize;
    entry.recordFlags = records.base.Flags();
}

RecordTimes ntfs::ReadTimesAndFlags(UINT64 recordPosition)
{
    AttachVolume();
    FileRecordSet records;
    if (!LoadFileRecordSet(recordPosition, -1, records, nullptr))
        return RecordTimes();
    return TimesFrom(records);
}

RecordTimes ntfs::TimesFrom(const FileRecordSet& records)
{
    RecordTimes times;
    bool haveTimes = false;
    UINT32 letterFlags = 0;
    bool haveFlags = false;
    records.ForEachAttribute([&](const MftRecord&, const AttributeView& attribute, bool) {
        if (attribute.Type() == ntfs_layout::kStandardInformation && !attribute.NonResident() && !haveTimes) {
            const StandardInformation info = DecodeStandardInformation(attribute.Value());
            if (info.present) {
                times.creation = info.creation;
                times.modification = info.modification;
                times.lastAccess = info.lastAccess;
                haveTimes = true;
            }
        } else if (attribute.Type() == ntfs_layout::kFileName && !attribute.NonResident()) {
            const FileNameValue value = DecodeFileName(attribute.Value());
            if (value.valid) {
                letterFlags = value.flags & 0xFFFFu;
                haveFlags = true;
            }
        }
        return true;
    });
    if (haveFlags) {
        static constexpr struct {
            UINT32 flag;
            const wchar_t* letters;
        } kLetters[] = {{0x0001, L"-R"}, {0x0002, L"-H"}, {0x0200, L"-S"},
                        {0x0020, L"-A"}, {0x0800, L"-C"}, {0x4000, L"-E"}};
        for (const auto& letter : kLetters) {
            if ((letterFlags & letter.flag) != 0)
                times.attributeLetters += letter.letters;
        }
    }
    return times;
}

std::vector<DataRun> ntfs::GetAttributeRuns(UINT64 recordPosition, UINT32 type, RunPastExtent past)
{
    AttachVolume();
    std::vector<DataRun> runs;
    MftRecord record;
    if (!LoadRecord(recordPosition, record, nullptr))
        return runs;
    ForEachAttribute(record, [&](const AttributeView& attribute) {
        if (attribute.Type() != type || !attribute.NonResident())
            return true;
        // Only the unnamed $DATA is a file's data.
        if (type == ntfs_layout::kData && attribute.NameLength() != 0)
            return true;
        vcnCount = attribute.VcnCount();
        runs = DecodeRunList(attribute.RunList(), vcnCount, past);
        return false;
    });
    return runs;
}

std::vector<DataRun> ntfs::MftRunsFromRecord(UINT64 recordPosition)
{
    // A run that claims more clusters than the MFT's VCNs cover is taken
    // as far as they reach: the VCNs agree with the MFT's sizes, and the
    // records there are still the MFT's.
    std::vector<DataRun> runs = GetAttributeRuns(recordPosition, ntfs_layout::kData, RunPastExtent::Clipped);
    MftRecord record;
    if (runs.empty() || !LoadRecord(recordPosition, record, nullptr))
        return runs;
    bool hasList = false;
    ForEachAttribute(record, [&](const AttributeView& attribute) {
        hasList = attribute.Type() == ntfs_layout::kAttributeList;
        return !hasList;
    });
    if (!hasList)
        return runs;
    // A fragmented MFT keeps further extents of its $DATA in extension
    // records, which its first extent locates.
    const UINT64 cluster = ClusterSize();
    m_mftFirstExtent = runs;
    const bool followed = m_entriesFollowMft;
    m_entriesFollowMft = false;
    FileRecordSet records;
    if (LoadFileRecordSet(recordPosition, -1, records, nullptr)) {
        const DataStream stream = CollectUnnamedData(records, cluster);
        if (!stream.resident && !stream.runs.empty()) {
            std::vector<DataRun> all;
            UINT64 vcn = 0;
            for (const MappedRun& run : stream.runs) {
                if (run.vcn > vcn)
                    all.push_back(DataRun{0, run.vcn - vcn, true});
                all.push_back(DataRun{run.lcn, run.count, run.sparse});
                vcn = run.vcn + run.count;
            }
            runs = std::move(all);
            vcnCount = stream.clusterCount;
        }
    }
    m_entriesFollowMft = followed;
    m_mftFirstExtent.clear();
    return runs;
}

INT64 ntfs::AppendEntry(UINT64 recordPosition)
{
    // One place stays for ORPHAN_ENTRY.
    if (entries.size() >= NtfsEntry::kMostEntries - 1)
        return -1;
    NtfsEntry entry;
    entry.recordPos = recordPosition;
    entry.self = static_cast<INT32>(entries.size());
    entries.push_back(std::move(entry));
    return entries.back().self;
}

void ntfs::ReadMftRecords()
{
    if (mftReady == 0 || StopRequested())
        return;
    AttachVolume();
    if (clusterBytes == 0)
        clusterBytes = 4096;
    entries.clear();
    m_recordWindow.Clear();
    m_entryWindow.Clear();
    m_entriesFollowMft = true;
    const UINT64 cluster = clusterBytes;
    const UINT64 record = recordBytes;
    // The runs come from the volume and may claim far more than there is:
    // the MFT cannot hold more records than the volume has room for, nor
    // more than the image stores bytes for.
    const UINT64 maxRecords = std::min<UINT64>(m_volume.StoredBytes() / record + 1, NtfsEntry::kMostEntries - 1);
    recordsPerCluster = cluster >= record ? static_cast<UINT32>(cluster / record) : 1;
    const UINT64 step = MftClustersPerStep(cluster, record);
    // Room for the records the runs promise, within reason.
    UINT64 planned = 0;
    for (const DataRun& run : mftRuns)
        planned += (run.count / step + 1) * recordsPerCluster;
    try {
        entries.reserve(static_cast<std::size_t>(std::min({planned, maxRecords, kReservedEntriesLimit})));
        // Filled from start to end, one entry a record.
        PrepareLargeArray(entries.data(), entries.capacity() * sizeof(NtfsEntry));
        for (const DataRun& run : mftRuns) {
            CString status;
            status.Format(L"parsing %d cluster of MFT run.", static_cast<int>(run.lcn));
            SetStatusText(status);
            if (StopRequested())
                break;
            for (UINT64 taken = 0; taken < run.count && !StopRequested(); taken += step) {
                // Every record keeps its place (index = record number),
                // also where its cluster cannot be read.
                UINT64 at = 0;
                if (__builtin_mul_overflow(run.lcn + taken, cluster, &at))
                    at = 0xFFFFFFFF00000000ULL;
                position = at;
                for (UINT32 r = 0; r < recordsPerCluster; ++r) {
                    if (entries.size() >= maxRecords)
                        return;
                    AppendEntry(at + record * r);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // The records read so far are the MFT, as after a stop.
    }
}
