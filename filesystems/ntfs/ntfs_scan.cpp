// Finding the MFT: from the boot sector, by scanning the volume for the
// $MFT record when the boot sector is damaged, in deep mode by taking
// every MFT record found anywhere on the volume, and in advanced mode by
// listing every MFT the volume still holds for the user to choose from.
#include "ntfs.h"

#include "boot_sector.h"

#include "filesystems/common/status_throttle.h"
#include "imaging/edition_identity.h"
#include "imaging/volume_info.h"

#include <algorithm>
#include <cwchar>
#include <new>

namespace {

// The scans read the volume in units of this size and test every 512-byte
// slot in memory.
constexpr std::size_t kScanChunkBytes = 10u << 20;

bool looksLikeRecord(const BYTE* slot, bool attributesInFirstSector, bool updateSequenceInFirstSector)
{
    const ByteView view(slot, ntfs_layout::kSectorBytes);
    if (!view.equals(0, "FILE", 4))
        return false;
    if (attributesInFirstSector && view.le16(20) >= 512)
        return false;
    // The update sequence's count is never tested, and its place only where
    // asked: one that makes no sense only leaves the sector ends as they
    // are, and the record is read all the same.
    return !updateSequenceInFirstSector || view.le16(4) < 512;
}

// The record size is taken from the headers of at most this many records.
constexpr std::size_t kMostRecordVotes = 64;

// The $Boot record is record 7 of an MFT, $MFT record 0.
constexpr std::size_t kBootRecordDistance = 7;

bool startsWith(const CString& name, const wchar_t* prefix)
{
    const int length = static_cast<int>(std::wcslen(prefix));
    return name.GetLength() >= length && name.Left(length) == prefix;
}

// "$MFT", not "$MFTMirr": the mirror's runs hold only its four records.
bool isMftName(const CString& name)
{
    return startsWith(name, L"$MFT") && (name.GetLength() < 5 || name.GetAt(4) != L'M');
}

} // namespace

CString ntfs::DeepScanStatusText(UINT64 entriesFound)
{
    CString text;
    if (IsBrunsolt())
        text.Format(L"MFT ENTRY %d Found.Parsing it ..", static_cast<int>(entriesFound));
    else
        text.Format(L"MFT ENTRY %I64u Found.Parsing it ..", entriesFound);
    return text;
}

void ntfs::RememberScannedRecord(UINT64 recordPosition, const BYTE* raw)
{
    // Only extension records are looked up by number, each by its own
    // number and its base record's: a lookup costs the records that claim
    // both, not every record that claims the number.
    const ByteView view(raw, ntfs_layout::kSectorBytes);
    if (view.le16(4) >= 48 && view.le64(32) != 0)
        m_scannedExtensions[ScannedExtensionKey{view.le32(44), view.le64(32) & ntfs_layout::kRecordNumberMask}]
            .push_back(recordPosition);
}

bool ntfs::IsRecordSlot(const BYTE* slot, SlotTest test)
{
    return looksLikeRecord(slot, test != SlotTest::Signature, test == SlotTest::HeaderInFirstSector);
}

void ntfs::VoteRecordBytes(const std::vector<BYTE>& chunk, std::size_t slot, SlotTest test)
{
    // Headers of records that follow one another in the chunk; a record
    // is never smaller than a slot, so each slot is tested.
    std::array<std::size_t, ntfs_layout::kMaxRecordBytes / ntfs_layout::kRecordBytes - 1> votes{};
    std::size_t cast = 0;
    for (std::size_t at = slot; at + ntfs_layout::kSectorBytes <= chunk.size() && cast < kMostRecordVotes;
         at += ntfs_layout::kSectorBytes) {
        if (!IsRecordSlot(chunk.data() + at, test))
            continue;
        const std::size_t bytes = RecordBytesFromHeader(chunk.data() + at);
        if (bytes == 0)
            continue;
        // 1024, 2048 or 4096.
        std::size_t order = 0;
        while ((ntfs_layout::kRecordBytes << order) < bytes)
            ++order;
        ++votes[order];
        ++cast;
    }
    if (cast == 0)
        return;
    std::size_t best = 0;
    for (std::size_t order = 1; order < votes.size(); ++order) {
        if (votes[order] > votes[best])
            best = order;
    }
    recordBytes = ntfs_layout::kRecordBytes << best;
    m_recordBytesSettled = true;
}

template <typename OnRecord, typename BeforeChunk>
void ntfs::ScanVolumeForRecords(SlotTest test, bool reportEveryChunk, OnRecord onRecord, BeforeChunk beforeChunk)
{
    const UINT64 total = volumeBytes > 0 ? static_cast<UINT64>(volumeBytes) : 0;
    ReportProgressRange(total / kScanChunkBytes);
    // Past the end of the disk there is nothing to find.
    const UINT64 end = std::min(total, m_volume.End());
    std::vector<BYTE> chunk;
    try {
        // A volume smaller than one unit is read in one piece of its size.
        chunk.resize(static_cast<std::size_t>(std::min<UINT64>(kScanChunkBytes, (end + 511) / 512 * 512)));
    } catch (const std::bad_alloc&) {
        return;
    }
    std::vector<BYTE> straddling(ntfs_layout::kMaxRecordBytes);
    UINT64 start = 0;
    while (start < end) {
        if (StopRequested())
            break;
        if (!beforeChunk())
            break;
        // What the image does not store reads as zeros and holds no
        // record: the scan goes on where it stores data again.
        const UINT64 stored = m_volume.SkipUnstored(start);
        const UINT64 resume = stored - stored % ntfs_layout::kSectorBytes;
        if (resume > start) {
            start = resume;
            continue;
        }
        const UINT64 number = start / kScanChunkBytes;
        if (reportEveryChunk || number % 100 == 0)
            ReportProgressPosition(number);
        // Unreadable parts read as zeros and hold no record.
        m_volume.Read(start, chunk.data(), chunk.size());
        std::size_t slot = 0;
        while (slot + ntfs_layout::kSectorBytes <= chunk.size()) {
            if (test != SlotTest::Signature && StopRequested())
                break;
            if (!IsRecordSlot(chunk.data() + slot, test)) {
                slot += ntfs_layout::kSectorBytes;
                continue;
            }
            const BYTE* raw = chunk.data() + slot;
            if (!m_recordBytesSettled && m_votedChunk != start) {
                m_votedChunk = start;
                VoteRecordBytes(chunk, slot, test);
            }
            const auto record = static_cast<std::size_t>(recordBytes);
            if (slot + record > chunk.size()) {
                m_volume.Read(start + slot, straddling.data(), record);
                raw = straddling.data();
            }
            if (!onRecord(start + slot, raw))
                return;
            slot += record;
        }
        start += chunk.size();
    }
    if (reportEveryChunk)
        ReportProgressPosition((std::min(start, end) + kScanChunkBytes - 1) / kScanChunkBytes);
}

bool ntfs::FindMftRun()
{
    AttachVolume();
    clusterBytes = BootClusterBytes();
    const NtfsBootSector boot = NtfsBootSector::Parse(ByteView(bootSector.data(), bootSector.size()));
    if (bootSectorRead && boot.isNtfs && m_bootLeadsToMft) {
        mftReady = 1;
        mftRuns.clear();
        UINT64 at = 0;
        if (__builtin_mul_overflow(boot.mftCluster, clusterBytes, &at) ||
            (volumeBytes > 0 && at >= static_cast<UINT64>(volumeBytes)))
            return true;
        position = at;
        if (!m_recordBytesSettled) {
            // The boot sector gives no record size: $MFT's own record may.
            std::array<BYTE, ntfs_layout::kSectorBytes> head{};
            if (m_volume.Read(position, head.data(), head.size()))
                LearnRecordBytes(head.data());
        }
        SetStatusText(L"boot sector is fine.Getting run of mft entry...");
        mftRuns = MftRunsFromRecord(position);
        SetStatusText(L"Got run...");
        needRunFromRecord0 = 0;
        return true;
    }

    // No boot sector, or one that does not lead to the MFT: the MFT is
    // looked for on the volume. A cluster size the boot sector's mirror
    // copy bore out stays; the $MFT record found may bear out another.
    if (!clusterBytesConfirmed)
        clusterBytes = 4096;
    SetStatusText(L"boot sector corrupt.Scanning for first mft entry...");
    StartRecordScan();
    bool found = false;
    ScanVolumeForRecords(SlotTest::Signature, false, [&](UINT64 recordPosition, const BYTE* raw) {
        RememberScannedRecord(recordPosition, raw);
        const INT64 index = AppendEntry(recordPosition);
        if (index < 0)
            return false;
        ParseRecordAt(recordPosition, index);
        // $MFTMirr also begins with "$MF", but its runs hold only the
        // mirror's four records.
        const CString& name = entries[static_cast<std::size_t>(index)].name;
        if (name.GetLength() < 3 || name.Left(3) != L"$MF" || (name.GetLength() > 4 && name.GetAt(4) == L'M'))
            return true;
        SetStatusText(L"found mft entry.getting its run ...");
        // Its runs are read with the cluster size that puts it in place:
        // the later extents of a fragmented MFT are found through them.
        if (!clusterBytesConfirmed)
            SettleScannedMftClusterBytes(recordPosition);
        mftRuns = MftRunsFromRecord(recordPosition);
        SetStatusText(L"got run ...");
        if (mftRuns.empty())
            return true;
        mftReady = 1;
        needRunFromRecord0 = 0;
        entries.clear();
        found = true;
        return false;
    });
    NoteUnconfirmedClusterBytes();
    if (found)
        return true;
    // No $MFT: the records found are the entries. They are parsed again
    // now that every record of the scan is known, so a name kept in a later
    // extension record is found too.
    for (NtfsEntry& entry : entries) {
        NtfsEntry fresh;
        fresh.recordPos = entry.recordPos;
        fresh.self = entry.self;
        entry = std::move(fresh);
        ParseRecordAt(entry.recordPos, entry.self);
    }
    return false;
}

// A scan of the volume starts without an MFT and without entries; the
// records it finds are looked up by number, not along the MFT's runs.
void ntfs::StartRecordScan()
{
    mftReady = 0;
    position = 0;
    entries.clear();
    m_entriesFollowMft = false;
    m_scannedExtensions.clear();
    m_mftFirstExtent.clear();
    m_votedChunk = ~UINT64{0};
    m_recordWindow.Clear();
    m_entryWindow.Clear();
}

bool ntfs::DeepScanRecords()
{
    AttachVolume();
    clusterBytes = BootClusterBytes();
    StartRecordScan();

    // First every record of the volume, then each is parsed: a record's
    // attribute list may name extension records found after it.
    // The status counts the records found while the scan runs, then the
    // named entries while they are parsed.
    std::vector<UINT64> found;
    StatusThrottle throttle;
    ScanVolumeForRecords(SlotTest::AttributesInFirstSector, true, [&](UINT64 recordPosition, const BYTE* raw) {
        RememberScannedRecord(recordPosition, raw);
        found.push_back(recordPosition);
        if (throttle.Due())
            SetStatusText(DeepScanStatusText(found.size()));
        return true;
    });

    // Index 0 means "none" in the links that place entries in the tree, so
    // it holds no record here: an unsigned, unnamed slot that nothing
    // shows, and the first record found ($MFT, often) stays reachable.
    entries.emplace_back();
    bool shown = false;
    for (UINT64 recordPosition : found) {
        if (StopRequested())
            break;
        const INT64 index = AppendEntry(recordPosition);
        if (index < 0)
            break;
        ParseRecordAt(recordPosition, index);
        NtfsEntry& entry = entries.back();
        if (!entry.named) {
            entries.pop_back();
            continue;
        }
        entry.orphan = 1;
        shown = throttle.Due();
        if (shown)
            SetStatusText(DeepScanStatusText(entries.size() - 1));
    }
    if (!shown)
        SetStatusText(DeepScanStatusText(entries.size() - 1));
    // The data of the entries is read with a cluster size the volume bears
    // out, where it does.
    ConfirmClusterBytesFromScan();
    return false;
}

CString ntfs::CandidateFoundText(UINT64 entriesFound)
{
    CString text;
    text.Format(L"MFT ENTRY %d Found.Parsing it ...", static_cast<int>(entriesFound));
    return text;
}

INT64 ntfs::FindMftCandidates(INT64 maxCandidates)
{
    clusterBytes = BootClusterBytes();
    StartRecordScan();
    candidates.clear();
    // The size the volume list gives, not the boot sector's: the boot
    // sector is what may be damaged.
    volumeBytes = VolumeSizeFromText(volume.sizeText);
    AttachVolume();
    if (volumeBytes <= 0)
        return 0;

    CString candidateText;
    StatusThrottle throttle;
    ScanVolumeForRecords(
        SlotTest::HeaderInFirstSector, true,
        [&](UINT64 recordPosition, const BYTE* raw) {
            RememberScannedRecord(recordPosition, raw);
            const INT64 index = AppendEntry(recordPosition);
            if (index < 0)
                return false;
            ParseRecordAt(recordPosition, index);
            const std::size_t at = static_cast<std::size_t>(index);
            // Only a record seven places further on in the scan can be
            // the $Boot of an MFT that starts at an earlier record.
            if (startsWith(entries[at].name, L"$Boot") && at >= kBootRecordDistance &&
                isMftName(entries[at - kBootRecordDistance].name)) {
                candidates.push_back(entries[at - kBootRecordDistance]);
                candidateText = CandidateFoundText(entries.size());
            }
            if (throttle.Due())
                SetStatusText(candidateText);
            return true;
        },
        [&] {
            const INT64 found = static_cast<INT64>(candidates.size());
            return found == 0 || (maxCandidates >= 0 && found < maxCandidates);
        });
    SetStatusText(candidateText);
    // A stop ends this search only.
    stopRequested = 0;
    return static_cast<INT64>(candidates.size());
}

bool ntfs::UseMftCandidate(INT64 index)
{
    mftReady = 0;
    if (index >= 0 && static_cast<UINT64>(index) < candidates.size()) {
        // Its extents are gathered as the boot sector's MFT's are: a
        // fragmented MFT keeps the later ones in extension records.
        mftRuns = MftRunsFromRecord(candidates[static_cast<std::size_t>(index)].recordPos);
    }
    if (!mftRuns.empty()) {
        mftReady = 1;
        needRunFromRecord0 = 0;
    }
    return mftReady != 0;
}
