// One entry after the parse: its details, its size text, and its data
// written to a file with its times.
#include "fat64_class.h"

#include "exfat_timestamp.h"

#include "filesystems/common/output_file.h"
#include "filesystems/common/size_text.h"

FileDetails Fat64Class::GetFileDetails(const ExFatEntry& entry) const
{
    FileDetails details;
    details.creationTime = ExFatTimestampText(entry.created);
    details.lastAccessTime = ExFatTimestampText(entry.accessed);
    details.lastModificationTime = ExFatTimestampText(entry.modified);
    // Each attribute bit found adds its letters in table order, so attributes 0x21 give "-R-A";
    // bits not in the table, such as 0x10, add nothing.
    static const struct {
        UINT16 bit;
        const wchar_t* letters;
    } kLetters[] = {{0x01, L"-R"}, {0x02, L"-H"}, {0x04, L"-S"}, {0x20, L"-A"}};
    for (const auto& letter : kLetters) {
        if ((entry.attributes & letter.bit) != 0)
            details.attributes += letter.letters;
    }
    return details;
}

CString Fat64Class::GetSizeText(const ExFatEntry& entry) const
{
    const UINT64 size = entry.Size();
    // Sizes above INT64_MAX are capped there, so the cast for FormatSizeText never turns negative.
    return FormatSizeText(size > static_cast<UINT64>(INT64_MAX) ? INT64_MAX : static_cast<INT64>(size));
}

SavedFileTimes Fat64Class::GetFileTimes(const ExFatEntry& entry) const
{
    SavedFileTimes times;
    // A flag stays false when its timestamp does not convert, and SaveFile then passes nullptr for
    // that time.
    times.hasCreation = ExFatTimestampToFileTime(entry.created, times.creation);
    times.hasAccess = ExFatTimestampToFileTime(entry.accessed, times.access);
    times.hasWrite = ExFatTimestampToFileTime(entry.modified, times.write);
    return times;
}

bool Fat64Class::SaveFile(const CString& path, const ExFatEntry& entry)
{
    AttachVolume();
    OutputFile out;
    if (!out.Open(path, outputNames))
        return false;
    bool whole = true;
    // DataRuns clears whole when the clusters end before the valid data length or the size exceeds
    // the heap, yet the runs it returns are still written.
    const std::vector<MappedRun> runs = DataRuns(entry, whole);
    RunFileLayout layout;
    layout.unitBytes = bytesPerCluster;
    layout.origin = heapOffset;
    layout.dataSize = entry.Size();
    // Bytes from initializedSize up to dataSize come out as zeros.
    layout.initializedSize = entry.validDataLength;
    // Without the volume's geometry there is nothing to read.
    const bool read = bytesPerCluster == 0 || m_writer.Write(layout, runs, out);
    const SavedFileTimes times = GetFileTimes(entry);
    out.SetTimes(times.hasCreation ? &times.creation : nullptr, times.hasAccess ? &times.access : nullptr,
                 times.hasWrite ? &times.write : nullptr);
    out.Close();
    // A file with valid data reports false under an unconfirmed heap start even when fully
    // written, since its bytes may be another file's.
    return read && whole && out.WrittenWhole() && !(heapUnconfirmed && entry.validDataLength != 0);
}
