// One entry's data written to a file, and its texts for the file list.
#include "fat_parser.h"

#include "filesystems/common/output_file.h"
#include "filesystems/common/size_text.h"
#include "filesystems/common/time_text.h"
#include "platform/win32/time_api.h"

std::vector<MappedRun> FatParser::DataRuns(const FatEntry& entry, bool* whole)
{
    std::vector<MappedRun> runs;
    bool complete = entry.size == 0;
    if (entry.size != 0 && boot.Valid() && m_tableAttached) {
        const UINT64 needed = (UINT64{entry.size} + boot.clusterBytes - 1) / boot.clusterBytes;
        const UINT32 first = entry.FirstCluster();
        // With the drive formatted the table says nothing of the old
        // files: their clusters are read one after another. Deleting a
        // file frees its chain, so a deleted file whose first cluster is
        // free again is read from the free clusters that follow it. A
        // first cluster taken again keeps the chain it now heads.
        ClusterChain chain;
        if (DriveFormatted())
            chain = ConsecutiveClusters(m_table, first, needed);
        else if (entry.deleted == 1 && m_table.Next(first).link == ChainLink::Free)
            chain = FreeClustersFrom(m_table, first, needed);
        else
            chain = ReadChain(m_table, first, needed);
        UINT64 vcn = 0;
        for (const ClusterRun& run : chain.runs) {
            AppendMappedRun(runs, MappedRun{vcn, UINT64{run.first} - 2, run.count, false});
            vcn += run.count;
        }
        // Old data the present format wrote its structures over is gone.
        complete = chain.clusters >= needed && !ReadsFormatStructures(runs, entry.size);
    }
    if (whole != nullptr)
        *whole = complete;
    return runs;
}

bool FatParser::SaveFile(const CString& path, const FatEntry& entry)
{
    AttachVolume();
    OutputFile out;
    if (!out.Open(path, outputNames))
        return false;
    bool whole = false;
    const std::vector<MappedRun> runs = DataRuns(entry, &whole);
    bool read = true;
    if (entry.size != 0 && boot.Valid()) {
        RunFileLayout layout;
        layout.unitBytes = boot.clusterBytes;
        layout.origin = boot.dataOffset;
        layout.dataSize = entry.size;
        read = m_writer.Write(layout, runs, out);
    }
    const SavedFileTimes times = FatTimesOf(entry);
    out.SetTimes(times.hasCreation ? &times.creation : nullptr, times.hasAccess ? &times.access : nullptr,
                 times.hasWrite ? &times.write : nullptr);
    out.Close();
    // Bytes read with a geometry nothing confirms may be any file's.
    return whole && read && out.WrittenWhole() && !(geometryUnconfirmed && entry.size != 0);
}

namespace {

// The DOS fields as they stand (year since 1980 in bits 9-15, month 5-8,
// day 0-4; hour 11-15, minute 5-10, two-second count 0-4), without any
// time-zone conversion.
SYSTEMTIME DosFields(UINT16 date, UINT16 time)
{
    SYSTEMTIME fields;
    fields.wYear = static_cast<WORD>(1980 + (date >> 9));
    fields.wMonth = static_cast<WORD>(date >> 5 & 0x0F);
    fields.wDay = static_cast<WORD>(date & 0x1F);
    fields.wHour = static_cast<WORD>(time >> 11);
    fields.wMinute = static_cast<WORD>(time >> 5 & 0x3F);
    fields.wSecond = static_cast<WORD>((time & 0x1F) * 2);
    return fields;
}

// The instant the volume's local clock time names in the machine's zone.
// False for fields that form no date and time of the calendar: a date of
// 0 (none recorded), a month 0, a 30th of February; such a time stays
// unset rather than becoming some other instant.
bool LocalDosTime(UINT16 date, UINT16 time, FILETIME& instant)
{
    instant = FILETIME{};
    SYSTEMTIME universalFields;
    const SYSTEMTIME local = DosFields(date, time);
    return TzSpecificLocalTimeToSystemTime(nullptr, &local, &universalFields) &&
           SystemTimeToFileTime(&universalFields, &instant);
}

// The fields form a date and time of the calendar.
bool ValidDosFields(UINT16 date, UINT16 time)
{
    const SYSTEMTIME fields = DosFields(date, time);
    FILETIME ignored;
    return SystemTimeToFileTime(&fields, &ignored);
}

} // namespace

SavedFileTimes FatTimesOf(const FatEntry& entry)
{
    SavedFileTimes times;
    times.hasCreation = LocalDosTime(entry.createDate, entry.createTime, times.creation);
    times.hasAccess = LocalDosTime(entry.accessDate, 0, times.access);
    times.hasWrite = LocalDosTime(entry.writeDate, entry.writeTime, times.write);
    return times;
}

FileDetails FatFileDetails(const FatEntry& entry)
{
    FileDetails details;
    // A time that is no date of the calendar is shown empty.
    if (ValidDosFields(entry.createDate, entry.createTime))
        details.creationTime = FormatTimeText(DosFields(entry.createDate, entry.createTime));
    if (ValidDosFields(entry.accessDate, 0)) {
        const SYSTEMTIME access = DosFields(entry.accessDate, 0);
        details.lastAccessTime.Format(L"%02d/%02d/%d ", access.wMonth, access.wDay, access.wYear);
    }
    if (ValidDosFields(entry.writeDate, entry.writeTime))
        details.lastModificationTime = FormatTimeText(DosFields(entry.writeDate, entry.writeTime));
    if (entry.attr & 0x01)
        details.attributes += L"-R";
    if (entry.attr & 0x02)
        details.attributes += L"-H";
    if (entry.attr & 0x04)
        details.attributes += L"-S";
    if (entry.attr & 0x20)
        details.attributes += L"-A";
    return details;
}

CString FatSizeText(const FatEntry& entry) { return FormatSizeText(static_cast<INT64>(entry.size)); }
