// One entry after the parse: its data written to a file with its times,
// its size text and its details for the file list.
#include "ntfs.h"

#include "filesystems/common/size_text.h"
#include "filesystems/common/time_text.h"
#include "imaging/edition_value.h"
#include "platform/win32/time_api.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace {

// What the two programs do differently when saving an entry.
// A back-reference that runs past its unit.
constexpr EditionValue<Lznt1Overflow> kLznt1Overflow{Lznt1Overflow::Fail, Lznt1Overflow::Clamp};
// The boxes for an entry that is no valid record, and for a directory with
// data (%s: its name); nullptr: none.
constexpr EditionText kNotValidEntryBox{nullptr, L"Not a valid entry..."};
constexpr EditionText kDirectoryBox{nullptr, L"This is  %s directory .Please specify file names "};

// Larger compression units are not LZNT1 as NTFS writes it (16 clusters of
// at most 4 KiB); their data is written as stored.
constexpr UINT64 kMaxCompressionUnitBytes = 4u << 20;

UINT64 clustersToBytes(UINT64 clusters, UINT64 clusterBytes)
{
    UINT64 bytes = 0;
    return __builtin_mul_overflow(clusters, clusterBytes, &bytes) ? ~UINT64{0} : bytes;
}

} // namespace

int ntfs::DecompressLznt1(Lznt1State& state)
{
    return DecodeLznt1(state, kLznt1Overflow.Get());
}

bool ntfs::ReadClusters(UINT64 lcn, UINT64 count, BYTE* out)
{
    const UINT64 cluster = ClusterSize();
    return m_runWriter.ReadUnits(lcn * cluster, count, cluster, out);
}

bool ntfs::WritePlainRuns(const DataStream& stream, OutputFile& out)
{
    RunFileLayout layout;
    layout.unitBytes = ClusterSize();
    layout.dataSize = stream.realSize;
    layout.initializedSize = stream.initSize;
    return m_runWriter.Write(layout, stream.runs, out);
}

bool ntfs::WriteCompressedUnits(const DataStream& stream, OutputFile& out)
{
    const UINT64 cluster = ClusterSize();
    const UINT64 unitClusters = UINT64{1} << stream.compressionUnit;
    const UINT64 unitBytes = unitClusters * cluster;
    const UINT64 units = stream.clusterCount / unitClusters + (stream.clusterCount % unitClusters != 0 ? 1 : 0);
    bool ok = true;

    // The clusters on disk, held to the volume: clusters past its end
    // cannot be read, count as failures and read as zeros.
    std::vector<MappedRun> allocated;
    const UINT64 volumeEnd = m_volume.End();
    const UINT64 volumeClusters = volumeEnd != 0 ? volumeEnd / cluster : ~UINT64{0};
    for (const MappedRun& run : stream.runs) {
        if (run.sparse)
            continue;
        if (run.lcn >= volumeClusters) {
            ok = false;
            continue;
        }
        MappedRun inside = run;
        if (inside.count > volumeClusters - inside.lcn) {
            inside.count = volumeClusters - inside.lcn;
            ok = false;
        }
        allocated.push_back(inside);
    }

    // No more clusters are read than the volume has: runs that map the
    // same clusters over and over end there.
    VolumeReadRoom room(m_volume);
    std::vector<BYTE> stored(static_cast<std::size_t>(unitBytes));
    std::vector<BYTE> decoded(static_cast<std::size_t>(unitBytes));
    // The LCN of each cluster of a unit; -1: not on disk.
    std::vector<INT64> lcns(static_cast<std::size_t>(unitClusters));
    std::size_t cursor = 0;
    UINT64 unit = 0;
    while (unit < units && !out.Full() && !out.WriteFailed()) {
        const UINT64 firstVcn = unit * unitClusters;
        while (cursor < allocated.size() && allocated[cursor].vcn + allocated[cursor].count <= firstVcn)
            ++cursor;
        if (cursor == allocated.size())
            break;
        // Units without clusters on disk are zeros: skip to the next
        // unit that has some.
        const UINT64 next = allocated[cursor].vcn / unitClusters;
        if (next > unit) {
            out.AppendZeros(clustersToBytes(next - unit, unitBytes));
            unit = next;
            continue;
        }
        std::size_t used = 0;
        std::size_t run = cursor;
        for (UINT64 j = 0; j < unitClusters; ++j) {
            const UINT64 vcn = firstVcn + j;
            while (run < allocated.size() && allocated[run].vcn + allocated[run].count <= vcn)
                ++run;
            INT64 lcn = -1;
            if (run < allocated.size() && allocated[run].vcn <= vcn)
                lcn = static_cast<INT64>(allocated[run].lcn + (vcn - allocated[run].vcn));
            lcns[static_cast<std::size_t>(j)] = lcn;
            if (lcn >= 0)
                used = static_cast<std::size_t>(j) + 1;
        }
        // Read the unit's clusters, a contiguous stretch at a time.
        std::memset(stored.data(), 0, stored.size());
        bool roomy = true;
        for (std::size_t j = 0; j < used && roomy;) {
            if (lcns[j] < 0) {
                ++j;
                continue;
            }
            std::size_t end = j + 1;
            while (end < used && lcns[end] == lcns[end - 1] + 1)
                ++end;
            const UINT64 lcn = static_cast<UINT64>(lcns[j]);
            roomy = room.TakeRange(lcn * cluster, (end - j) * cluster);
            if (roomy && !ReadClusters(lcn, end - j, stored.data() + j * cluster))
                ok = false;
            j = end;
        }
        if (!roomy) {
            ok = false;
            break;
        }
        BYTE* data = stored.data();
        if (used < unitClusters) {
            // Compressed in its first clusters. A unit keeps its place in
            // the file even when it decodes short.
            Lznt1State state;
            state.input = stored.data();
            state.inputLength = used * cluster;
            state.output = decoded.data();
            state.capacity = decoded.size();
            DecompressLznt1(state);
            std::memset(decoded.data() + state.produced, 0, decoded.size() - state.produced);
            data = decoded.data();
        }
        ZeroPastInitialized(stream.initSize, clustersToBytes(unit, unitBytes), data, static_cast<std::size_t>(unitBytes));
        out.Append(data, static_cast<std::size_t>(unitBytes));
        ++unit;
    }
    if (ok && unit < units)
        out.AppendZeros(clustersToBytes(units - unit, unitBytes));
    return ok;
}

bool ntfs::WriteDataStream(const DataStream& stream, OutputFile& out)
{
    out.SetSizeLimit(stream.realSize);
    if (stream.resident) {
        out.Append(stream.residentValue.data(), stream.residentValue.size());
        return true;
    }
    const UINT64 cluster = ClusterSize();
    const bool unitFits = stream.compressionUnit < 16 &&
                          (UINT64{1} << stream.compressionUnit) * cluster <= kMaxCompressionUnitBytes;
    // Encrypted data is written as stored.
    if (stream.Compressed() && stream.compressionUnit != 0 && unitFits)
        return WriteCompressedUnits(stream, out);
    return WritePlainRuns(stream, out);
}

bool ntfs::SaveFile(const wchar_t* indexText)
{
    AttachVolume();
    if (indexText == nullptr)
        return false;
    const long long index = std::wcstoll(indexText, nullptr, 10);
    if (!CheckedIndex(index))
        return false;
    const NtfsEntry& entry = entries[static_cast<std::size_t>(index)];
    // The name as stored: blanks at either end are part of it.
    entryName = entry.name;
    outputPath.TrimRight();
    // A record without a file name is no file to save; a name that is
    // empty is saved as "_", as every empty name is.
    if (!entry.named)
        return false;
    const CString folder = outputPath;
    outputPath += outputNames.Claim(folder, entryName);

    OutputFile out;
    if (!out.Open(outputPath, outputNames))
        return false;
    FileRecordSet records;
    if (!FileRecordSetOf(index, records) || !records.base.HasFileSignature()) {
        if (const wchar_t* box = kNotValidEntryBox.Get())
            ShowInformation(box);
        out.Close();
        return false;
    }
    bool ok = true;
    const DataStream stream = CollectUnnamedData(records, ClusterSize());
    if (stream.present) {
        if (entry.kind == 'D') {
            if (const wchar_t* box = kDirectoryBox.Get()) {
                CString text;
                text.Format(box, entry.name.GetString());
                ShowInformation(text);
            }
        } else {
            ok = WriteDataStream(stream, out);
        }
    }
    const RecordTimes times = TimesFrom(records);
    out.SetTimes(times.creation, times.lastAccess, times.modification);
    out.Close();
    // Short data (runs that end before the size, or none that decode) is
    // no file written whole.
    return ok && out.WrittenWhole();
}

UINT64 ntfs::EntryDataSize(INT64 index)
{
    if (CheckedIndex(index) && entries[static_cast<std::size_t>(index)].dataSizeKnown)
        return entries[static_cast<std::size_t>(index)].dataSize;
    FileRecordSet records;
    if (!FileRecordSetOf(index, records) || !records.base.HasFileSignature())
        return 0;
    const DataStream stream = CollectUnnamedData(records, ClusterSize());
    if (!stream.present)
        return 0;
    if (stream.inBase)
        return stream.realSize;
    // Data found only through the attribute list shows its allocated
    // size: every cluster of its extents.
    vcnCount = stream.clusterCount;
    return clustersToBytes(stream.clusterCount, ClusterSize());
}

CString ntfs::GetSizeText(INT64 index)
{
    const UINT64 size = EntryDataSize(index);
    return FormatSizeText(size > static_cast<UINT64>(INT64_MAX) ? INT64_MAX : static_cast<INT64>(size));
}

FileDetails ntfs::GetFileDetails(const NtfsEntry* entry)
{
    FileDetails details;
    if (entry == nullptr)
        return details;
    AttachVolume();
    INT64 index = -1;
    if (!entries.empty() && entry >= entries.data() && entry < entries.data() + entries.size())
        index = entry - entries.data();
    FileRecordSet records;
    RecordTimes times;
    if (LoadFileRecordSet(entry->recordPos, index, records, &m_entryWindow))
        times = TimesFrom(records);
    details.creationTime = FormatLocalTimeText(times.creation);
    details.lastAccessTime = FormatLocalTimeText(times.lastAccess);
    details.lastModificationTime = FormatLocalTimeText(times.modification);
    details.attributes = times.attributeLetters;
    return details;
}
