// The volume: boot sector, allocation table and root directory.
#include "fat_parser.h"

#include "fat_directory_slot.h"
#include "fat_names.h"

#include "imaging/app_shared_state.h"
#include "imaging/read_write_interface.h"

#include <algorithm>

// boot starts out faulted, so boot.Valid() is false and AttachVolume places no size bound until a
// boot sector is accepted.
FatParser::FatParser(FatWidth width) : m_width(width) { boot.fault = FatFault::TotalSectors; }

bool FatParser::DriveFormatted() const { return AppState().g_driveFormatted == 1; }

// Called again whenever boot changes, so the bound on reads follows the accepted geometry.
void FatParser::AttachVolume()
{
    // Reads are held to the volume's size once its own boot sector gave it.
    m_volume.Attach(reader, boot.Valid() ? boot.volumeBytes : 0);
}

bool FatParser::InitVolume(readWriteInterface* imageReader)
{
    reader = imageReader;
    if (reader != nullptr) {
        // The image reader is moved to the volume's first byte, its start sector times 512.
        reader->volumeOffset = volume.startSector * 512;
        reader->Seek(0, 0);
    }
    AttachVolume();
    if (tree != nullptr)
        rootItem = InsertRootTreeItem();
    return true;
}

bool FatParser::ReadBootSector()
{
    // Every result is reset first, so a refused or unreadable boot sector leaves no earlier
    // geometry, table or validity flag behind.
    bootSectorValid = false;
    bootSector.fill(0);
    boot = FatBootSector();
    boot.fault = FatFault::TotalSectors;
    m_tableAttached = false;
    if (reader == nullptr)
        return false;
    // The volume is attached unbounded here because boot was just reset.
    AttachVolume();
    m_volume.Read(0, bootSector.data(), bootSector.size());
    boot = FatBootSector::Parse(ByteView(bootSector.data(), bootSector.size()), m_width);
    if (!boot.Valid())
        return false;
    sectorsPerCluster = boot.sectorsPerCluster;
    bootSectorValid = true;
    // The volume is attached again, now held to the size this boot sector gives.
    AttachVolume();
    return true;
}

void FatParser::AttachTable()
{
    if (!boot.Valid())
        return;
    const AllocationTableFormat format =
        m_width == FatWidth::Fat16 ? AllocationTableFormat::Fat16() : AllocationTableFormat::Fat32();
    m_table = AllocationTable(m_volume, boot.fatOffset, boot.fatBytes, boot.clusterCount, format);
    m_tableAttached = true;
    // Emptied so that LinkedTo builds its map again from the new table.
    m_linkedTo = std::vector<bool>();
}

bool FatParser::ReadRootDirectory()
{
    rootDirBuffer.clear();
    m_rootClusters.clear();
    if (!boot.Valid())
        return false;
    if (m_width == FatWidth::Fat16) {
        rootDirBuffer.assign(static_cast<std::size_t>(boot.rootDirBytes), 0);
        m_volume.Read(boot.rootDirOffset, rootDirBuffer.data(), rootDirBuffer.size());
        return !rootDirBuffer.empty();
    }
    // FAT32's root directory is the chain from the boot sector's root
    // cluster, read whole whatever the formatted choice says.
    if (!m_tableAttached)
        AttachTable();
    // Cleared so the root walk starts with no cluster marked as walked.
    m_visitedClusters.Clear();
    // The root is live and has no "." slot, so it is not required to open with one.
    HeldDirectory root = ReadDirectoryClusters(boot.rootCluster, kFolderWalkBudgetBytes, true, true, false);
    m_rootClusters = std::move(root.clusters);
    if (root.cut)
        NoteRootNotListedWhole();
    rootDirBuffer = std::move(root.bytes);
    return !rootDirBuffer.empty();
}

bool FatParser::ParseStandard()
{
    InitVolume(reader);
    volumeBytes = VolumeSizeFromText(volume.sizeText);
    if (!ReadBootSector())
        return false;
    // The table is attached before ReadRootDirectory, which needs it on FAT32 to follow the root's
    // chain.
    AttachTable();
    ReadRootDirectory();
    SetStatusText(m_width == FatWidth::Fat16 ? L"Finding Fat16 File And Directory entries recursively...."
                                             : L"Finding Fat32 File And Directory entries recursively....");
    WalkRootDirectory();
    SetStatusText(L"maintaining tree Structure in vector...");
    LinkEntries();
    SetStatusText(L"Creating Tree Structure....");
    FillTree();
    SetStatusText(L"Tree Structure Created.");
    // Only FAT16 sets progress to 100 here.
    if (m_width == FatWidth::Fat16) {
        ReportProgressRange(100);
        ReportProgressPosition(100);
    }
    return true;
}

CString FatParser::MakeShortName(const CString& name) const
{
    // Trailing blanks and dots are trimmed only on FAT32.
    return MakeShortNameText(name, m_width == FatWidth::Fat32);
}

bool FatParser::TopLevelFolder(BYTE attr) const { return IsFatDirectoryAttribute(attr); }
