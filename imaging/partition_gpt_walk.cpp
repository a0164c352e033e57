// The GPT walk: the entry array the header points to, and the first
// sector of every partition in it.
#include "partition.h"

#include "app_shared_state.h"
#include "boot_sector_probe.h"

#include <vector>

namespace {

// Each GPT entry is 128 bytes; 80 of them are read in one block.
constexpr std::size_t kEntryBytes = 128;
constexpr std::size_t kEntriesRead = 80;
// Of the 80 entries read, at most 72 are walked.
constexpr UINT32 kMaxEntriesTaken = 72;
constexpr std::size_t kNameOffset = 0x38;
// 36 UTF-16 units from 0x38 fill the entry exactly: 0x38 + 72 bytes = 0x80.
constexpr std::size_t kNameUnits = 36;

// The UTF-16 name of an entry, up to its terminating zero.
CString EntryName(const ByteView& entry)
{
    std::wstring name;
    for (std::size_t i = 0; i < kNameUnits; ++i) {
        const char32_t unit = entry.le16(kNameOffset + 2 * i);
        if (unit == 0)
            break;
        // A high surrogate followed by a low one forms one code point, e.g. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < kNameUnits) {
            const char32_t low = entry.le16(kNameOffset + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                name.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD.
        name.push_back(unit >= 0xD800 && unit <= 0xDFFF ? L'\uFFFD' : static_cast<wchar_t>(unit));
    }
    return CString(name);
}

} // namespace

UINT32 Partition::WalkGpt(readWriteInterface* reader, const BYTE* headerSector)
{
    const UINT64 diskSectors = AppState().g_diskSectorCount;
    // The GPT header keeps the entry array's first LBA at offset 0x48.
    const UINT64 arrayLba = ByteView(headerSector, kSectorBytes).le64(0x48);
    // An array that cannot be read (or lies outside the disk) stays zeros,
    // which ends the walk at its first entry.
    std::vector<BYTE> entries(kEntryBytes * kEntriesRead, 0);
    if (arrayLba < diskSectors)
        ReadSectorsAt(reader, arrayLba, entries.data(), static_cast<UINT32>(entries.size()));

    int number = 0;
    int ntfsCount = 0;
    for (UINT32 taken = 0; taken < kMaxEntriesTaken; ++taken) {
        const ByteView entry(entries.data() + taken * kEntryBytes, kEntryBytes);
        if (entry.u8(0) == '0' || entry.u8(1) == '0' || entry.u8(2) == '0' || entry.u8(3) == '0')
            break;
        const auto first = static_cast<INT64>(entry.le64(0x20));
        const auto last = static_cast<INT64>(entry.le64(0x28));
        // An unused entry (all zeros) has first = 0, so it ends the walk here, and no entry after
        // a gap is reached.
        if (first <= 2 || static_cast<UINT64>(first) >= diskSectors)
            break;
        const CString name = EntryName(entry);
        BYTE sector[kSectorBytes] = {};
        // The read comes before the reserved-name test, so a reserved partition whose sector
        // cannot be read is skipped rather than failing the walk.
        const bool read = ReadSectorsAt(reader, static_cast<UINT64>(first), sector, sizeof sector);
        if (name == L"Microsoft reserved partition")
            continue;
        if (!read)
            return LastReadError();

        const BootSectorProbe probe = ProbeBootSector(sector, ProbeRules::PartitionTable);
        // The size comes from the boot sector, not from the entry. The division truncates, so a
        // volume under 1 MiB gives 0 and is not recorded.
        const UINT64 sizeMiB = probe.sizeSectors / kSectorsPerMiB;
        VolumeInfo volume;
        volume.startSector = first;
        if (probe.kind == BootSectorKind::Ntfs) {
            volume.fileSystem = L"NTFS";
            // The number is used up even when the volume is too small to list.
            volume.indexText.Format(L"%d", number++);
            volume.sizeText.Format(L"%d   MB", static_cast<INT32>(static_cast<UINT32>(sizeMiB)));
            if (sizeMiB >= 1) {
                CString status;
                status.Format(L"found NTFS %d...", ++ntfsCount);
                ShowStatus(status);
                Record(volume);
            }
            // Stop is checked only after an NTFS or FAT-family boot sector, not after other
            // entries.
            if (stopRequested)
                break;
        } else if (probe.kind != BootSectorKind::Other) {
            // Unlike NTFS, a FAT-family volume too small to list shows its status but takes no
            // number.
            ShowStatus(FatFamilyStatus(probe.kind));
            if (sizeMiB >= 1) {
                volume.fileSystem = FatFamilyFileSystem(probe.kind);
                volume.indexText.Format(L"%d", number++);
                volume.sizeText.Format(L"%lld  MB", static_cast<long long>(sizeMiB));
                Record(volume);
            }
            if (stopRequested)
                break;
        } else {
            volume.indexText.Format(L"%d", number++);
            // An HFS+ header sits two sectors into its volume; without one, the entry's own name
            // serves as the file system.
            volume.fileSystem = IsHfsPlusAt(reader, first) ? CString(L"HFS+") : name;
            // This size comes from the entry's first and last LBA, computed unsigned, and is shown
            // with no unit.
            const auto span = static_cast<INT64>(static_cast<UINT64>(last) - static_cast<UINT64>(first));
            volume.sizeText.Format(L"%lld", static_cast<long long>(span / static_cast<INT64>(kSectorsPerMiB)));
            Record(volume);
        }
    }
    SendProgressPos(1000);
    // 0 also when the walk ended on a stop.
    return 0;
}
