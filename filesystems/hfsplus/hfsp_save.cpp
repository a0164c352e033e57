// One entry after the parse: its details, its size text, its data fork
// written to a file with its dates.
#include "hfsp.h"

#include "hfs_date.h"

#include "filesystems/common/output_file.h"
#include "filesystems/common/size_text.h"
#include "filesystems/common/time_text.h"

#include <algorithm>
#include <cstring>

namespace {

// Data moves in pieces of this size.
constexpr std::size_t kIoBytes = 1u << 20;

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

bool HFSP::SaveFile(const CString& folder, const HfspEntry& entry, CString* savedPath)
{
    if (!HasData(entry))
        return false;
    CString name = entry.name;
    name.Trim();
    const CString path = folder + L"/" + outputNames.Claim(folder + L"/", name);
    if (savedPath != nullptr)
        *savedPath = path;
    OutputFile out;
    if (!out.Open(path))
        return false;
    // HFS+ keeps no holes: a fork larger than its volume is damage, and its
    // file ends where the volume does.
    const UINT64 size = std::min(entry.logicalSize, m_volume.End());
    out.SetSizeLimit(size);

    const ForkMap fork = DataFork(entry);
    bool ok = true;
    std::vector<BYTE> buffer;
    for (const ForkRun& run : fork.Runs()) {
        if (out.Full() || out.WriteFailed())
            break;
        // Blocks no extent maps on the volume are zeros in their place.
        const UINT64 runStart = run.fileBlock * blockSize;
        if (runStart >= size)
            break;
        if (runStart > out.Position()) {
            out.AppendZeros(runStart - out.Position());
            ok = false;
        }
        // Only the blocks up to the logical size are read.
        const UINT64 wanted = std::min(run.count * blockSize, size - runStart);
        for (UINT64 done = 0; done < wanted && !out.WriteFailed();) {
            const auto piece = static_cast<std::size_t>(std::min<UINT64>(wanted - done, kIoBytes));
            if (buffer.size() < piece)
                buffer.resize(piece);
            const UINT64 source = run.volumeBlock * blockSize + done;
            if (!m_volume.Read(source, buffer.data(), piece)) {
                ok = false;
                // A block that cannot be read is zeros; the others keep
                // their data.
                for (std::size_t at = 0; at < piece; at += static_cast<std::size_t>(blockSize)) {
                    const auto length = static_cast<std::size_t>(std::min<UINT64>(blockSize, piece - at));
                    if (!m_volume.Read(source + at, buffer.data() + at, length))
                        std::memset(buffer.data() + at, 0, length);
                }
            }
            out.Append(buffer.data(), piece);
            done += piece;
        }
    }
    // The blocks found end before the logical size: the file ends short.
    if (out.Position() < entry.logicalSize)
        ok = false;
    const FileTimes times = GetFileTimes(entry);
    out.SetTimes(times.creation, times.lastAccess, times.lastWrite);
    out.Close();
    return ok && !out.WriteFailed();
}
