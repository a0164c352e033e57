// The volume's geometry from its own evidence: the MFT's first record holds
// the runs of the MFT itself, so the cluster size that is right puts that
// record (or its copy in $MFTMirr) where its first run says the MFT starts.
// A boot sector, a chosen cluster value or the default one that does not
// do so would read every file's data from the wrong place.
#include "ntfs.h"

#include "boot_sector.h"
#include "mft_position.h"

#include "imaging/volume_info.h"

#include <algorithm>

namespace {

// Deep mode tries this many $MFT records found by its scan at most.
constexpr std::size_t kMostScannedMftRecords = 16;

} // namespace

void ntfs::AddNote(const CString& text)
{
    if (!memoryNote.IsEmpty())
        memoryNote += L"\n";
    memoryNote += text;
}

bool ntfs::MftRecordFirstLcn(UINT64 recordPosition, UINT64& lcn)
{
    std::array<BYTE, ntfs_layout::kMaxRecordBytes> raw{};
    if (!m_volume.Read(recordPosition, raw.data(), raw.size()) &&
        !m_volume.Read(recordPosition, raw.data(), ntfs_layout::kRecordBytes))
        return false;
    const std::size_t size = RecordBytesFromHeader(raw.data());
    MftRecord record;
    record.Load(raw.data(), size != 0 ? size : ntfs_layout::kRecordBytes);
    if (!record.HasFileSignature() || record.IsExtension())
        return false;
    bool found = false;
    ForEachAttribute(record, [&](const AttributeView& attribute) {
        if (attribute.Type() != ntfs_layout::kData || attribute.NameLength() != 0)
            return true;
        if (attribute.NonResident() && attribute.StartVcn() == 0) {
            // Only the first run counts here, whatever the extent claims.
            const std::vector<DataRun> runs = DecodeRunList(attribute.RunList(), ~UINT64{0});
            if (!runs.empty() && !runs.front().sparse) {
                lcn = runs.front().lcn;
                found = true;
            }
        }
        return false;
    });
    return found;
}

bool ntfs::MftRecordAt(UINT64 cluster, UINT64 mftLcn, UINT64 bytes)
{
    UINT64 at = 0;
    UINT64 lcn = 0;
    if (cluster == 0 || __builtin_mul_overflow(cluster, bytes, &at) || at >= m_volume.End())
        return false;
    return MftRecordFirstLcn(at, lcn) && lcn == mftLcn;
}

UINT64 ntfs::ConfirmClusterBytes(UINT64 mftLcn, UINT64 mirrorLcn, std::initializer_list<UINT64> tryFirst,
                                 bool* byTheMft)
{
    if (mftLcn == 0)
        return 0;
    auto fits = [&](UINT64 bytes) {
        const bool mft = MftRecordAt(mftLcn, mftLcn, bytes);
        if (byTheMft != nullptr)
            *byTheMft = mft;
        return mft || (mirrorLcn != 0 && MftRecordAt(mirrorLcn, mftLcn, bytes));
    };
    for (UINT64 bytes : tryFirst) {
        if (IsClusterSize(bytes) && fits(bytes))
            return bytes;
    }
    for (UINT64 bytes = kSmallestClusterBytes; bytes <= kLargestClusterBytes; bytes *= 2) {
        if (std::find(tryFirst.begin(), tryFirst.end(), bytes) == tryFirst.end() && fits(bytes))
            return bytes;
    }
    return 0;
}

UINT64 ntfs::CloserVolumeSize(UINT64 totalSectors, UINT64 first, UINT64 second)
{
    const UINT64 disk = m_volume.End();
    const auto listed = static_cast<UINT64>(std::max<INT64>(VolumeSizeFromText(volume.sizeText), 0));
    // How far the volume's size with this sector size is from the listed
    // one; no sector size at all, or a volume past the disk, is farthest.
    auto distance = [&](UINT64 sector) {
        UINT64 bytes = 0;
        if (!IsSectorSize(sector) || __builtin_mul_overflow(totalSectors, sector, &bytes) || bytes > disk)
            return ~UINT64{0};
        if (listed == 0)
            return UINT64{0};
        return bytes > listed ? bytes - listed : listed - bytes;
    };
    return !IsSectorSize(first) || distance(second) < distance(first) ? second : first;
}

void ntfs::SettleBootGeometry()
{
    m_bootLeadsToMft = false;
    clusterBytesConfirmed = false;
    NtfsBootSector boot = NtfsBootSector::Parse(ByteView(bootSector.data(), bootSector.size()));
    if (!boot.isNtfs)
        return;
    const UINT64 given = boot.ClusterBytes();
    bool byTheMft = false;
    const UINT64 found = ConfirmClusterBytes(boot.mftCluster, boot.mirrorCluster, {given}, &byTheMft);
    if (found == 0)
        return;
    m_bootLeadsToMft = byTheMft;
    clusterBytesConfirmed = true;
    if (found != given) {
        // The sector size or the sectors per cluster is wrong. Of the
        // sector sizes that make the cluster size found (the one that
        // keeps the sectors per cluster, the one given), the one that
        // gives the volume the size the volume list gives it, within the
        // disk, is taken.
        const UINT64 sectors = boot.SectorsPerCluster();
        const UINT64 keptSectors = sectors != 0 && found % sectors == 0 ? found / sectors : 0;
        const UINT64 givenSector = std::min(boot.SectorBytes(), found);
        const UINT64 sector = CloserVolumeSize(boot.totalSectors, keptSectors, givenSector);
        const UINT64 perCluster = found / sector;
        unsigned shift = 0;
        while ((UINT64{1} << shift) < perCluster)
            ++shift;
        bootSector[0x0B] = static_cast<BYTE>(sector);
        bootSector[0x0C] = static_cast<BYTE>(sector >> 8);
        bootSector[0x0D] = perCluster <= 0x80 ? static_cast<BYTE>(perCluster) : static_cast<BYTE>(256 - shift);
        boot = NtfsBootSector::Parse(ByteView(bootSector.data(), bootSector.size()));
        CString note;
        note.Format(L"The boot sector's geometry does not lead to the MFT: the volume was read with %I64u-byte "
                    L"sectors and %I64u-byte clusters, which do.",
                    boot.SectorBytes(), found);
        AddNote(note);
    }
}

void ntfs::SettleScannedMftClusterBytes(UINT64 recordPosition)
{
    UINT64 lcn = 0;
    UINT64 found = 0;
    if (MftRecordFirstLcn(recordPosition, lcn))
        found = ConfirmClusterBytes(lcn, 0, {ClusterBytesPlacing(recordPosition, lcn), clusterBytes}, nullptr);
    if (found != 0) {
        clusterBytes = found;
        clusterBytesConfirmed = true;
    }
}

void ntfs::ConfirmClusterBytesFromScan()
{
    if (clusterBytesConfirmed)
        return;
    std::size_t tried = 0;
    for (const NtfsEntry& entry : entries) {
        if (tried == kMostScannedMftRecords || clusterBytesConfirmed)
            break;
        if (!entry.HasFileSignature() || entry.extension || entry.name != L"$MFT")
            continue;
        ++tried;
        SettleScannedMftClusterBytes(entry.recordPos);
    }
    NoteUnconfirmedClusterBytes();
}

void ntfs::NoteUnconfirmedClusterBytes()
{
    if (clusterBytesConfirmed)
        return;
    CString note;
    note.Format(L"The volume's cluster size could not be confirmed from its MFT: files whose data lies outside "
                L"their records were read with %I64u-byte clusters and are reported as not written whole.",
                ClusterSize());
    AddNote(note);
}

void ntfs::SettleCandidateClusterBytes(INT64 index, UINT64 chosenClusterBytes)
{
    clusterBytesConfirmed = false;
    if (chosenClusterBytes != 0)
        clusterBytes = chosenClusterBytes;
    if (index < 0 || static_cast<UINT64>(index) >= candidates.size())
        return;
    const UINT64 recordPosition = candidates[static_cast<std::size_t>(index)].recordPos;
    const UINT64 given = ClusterSize();
    // A candidate without runs leads to no MFT, whatever the cluster size.
    UINT64 lcn = 0;
    if (!MftRecordFirstLcn(recordPosition, lcn))
        return;
    SettleScannedMftClusterBytes(recordPosition);
    if (!clusterBytesConfirmed) {
        clusterBytes = given;
        NoteUnconfirmedClusterBytes();
    } else if (clusterBytes != given && chosenClusterBytes != 0) {
        CString note;
        note.Format(L"The MFT chosen lies where its own record says only with %I64u-byte clusters: the volume was "
                    L"read with them, not with the %I64u-byte clusters chosen.",
                    clusterBytes, given);
        AddNote(note);
    }
}
