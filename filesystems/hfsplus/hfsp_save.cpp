// One entry after the parse: its details, its size text, its data fork
// written to a file with its dates.
#include "hfsp.h"

#include "hfs_date.h"

#include "filesystems/common/output_file.h"
#include "filesystems/common/safe_output_name.h"
#include "filesystems/common/size_text.h"
#include "filesystems/common/time_text.h"

#include <algorithm>

namespace {

struct ModeToken {
    UINT16 bit;
    const wchar_t* text;
};

// The file list's permission letters, in their order.
constexpr ModeToken kModeTokens[] = {
    {0x40, L"-Owner:X"}, {0x80, L"-Owner:W"}, {0x100, L"-Owner:R"}, {0x1, L"-OX"}, {0x2, L"-OW"},
    {0x4, L"-OR"},       {0x8, L"-GX"},       {0x10, L"-GW"},       {0x20, L"-GR"},
};

} // namespace

FileDetails HFSP::GetFileDetails(const HfspEntry& entry) const
{
    FileDetails details;
    if (!entry.IsFile())
        return details;
    details.creationTime = FormatLocalTimeText(HfsDateToFileTime(entry.dates.create));
    details.lastAccessTime = FormatLocalTimeText(HfsDateToFileTime(entry.dates.access));
    details.lastModificationTime = FormatLocalTimeText(HfsDateToFileTime(entry.dates.contentModify));
    for (const ModeToken& token : kModeTokens) {
        if ((entry.fileMode & token.bit) != 0)
            details.attributes += token.text;
    }
    return details;
}

CString HFSP::GetSizeText(const HfspEntry& entry) const
{
    const UINT64 size = entry.logicalSize;
    return FormatSizeText(size > static_cast<UINT64>(INT64_MAX) ? INT64_MAX : static_cast<INT64>(size));
}

// Saved as the volume's UTC; the write time is the attribute-modification
// date.
HFSP::FileTimes HFSP::GetFileTimes(const HfspEntry& entry) const
{
    FileTimes times{};
    if (!entry.IsFile())
        return times;
    times.creation = HfsDateToFileTime(entry.dates.create);
    times.lastAccess = HfsDateToFileTime(entry.dates.access);
    times.lastWrite = HfsDateToFileTime(entry.dates.attributeModify);
    return times;
}

bool HFSP::PlanSaveReads(const HfspEntry& entry, ReadAheadPlan& plan) const
{
    if (!HasData(entry))
        return true;
    const ForkMap fork = DataFork(entry);
    RunFileLayout layout;
    layout.unitBytes = blockSize;
    layout.dataSize = std::min(entry.logicalSize, m_volume.End());
    return PlanRunReads(layout, fork.Runs(), plan);
}

bool HFSP::SaveFile(const CString& folder, const HfspEntry& entry, CString* savedPath)
{
    // The name as stored, white space included.
    CString name;
    entry.name.CopyTo(name);
    if (!HasData(entry)) {
        // No file is made, but the caller still learns where it would be.
        if (savedPath != nullptr)
            *savedPath = folder + L"/" + MakeSafeOutputName(name);
        return false;
    }
    const CString path = folder + L"/" + outputNames.Claim(folder + L"/", name);
    if (savedPath != nullptr)
        *savedPath = path;
    OutputFile out;
    if (!out.Open(path, outputNames))
        return false;

    const ForkMap fork = DataFork(entry);
    RunFileLayout layout;
    layout.unitBytes = blockSize;
    // HFS+ keeps no holes: a fork larger than its volume is damage, and its
    // file ends where the volume does.
    layout.dataSize = std::min(entry.logicalSize, m_volume.End());
    bool ok = m_writer.Write(layout, fork.Runs(), out);
    // Blocks the extents do not map on the volume (a gap, or the end
    // before the logical size) leave the file not whole.
    if (fork.MappedBytes() < entry.logicalSize || out.Position() < entry.logicalSize)
        ok = false;
    const FileTimes times = GetFileTimes(entry);
    out.SetTimes(times.creation, times.lastAccess, times.lastWrite);
    out.Close();
    return ok && out.WrittenWhole();
}
