// The FAT16 and FAT32 parsers behind the pages: their parse thread's steps
// and the answers for the FatEntry records behind tree items.
#pragma once

#include "volume_parser.h"

#include "filesystems/fat/fat_parser.h"

#include <memory>

// Whether the boot sector's sectors per cluster leads the advanced-options
// page's cluster list: 1, or above 0 and even.
bool OffersBootSectorsPerCluster(int sectorsPerCluster);

class FatVolumeParser : public VolumeParser {
public:
    explicit FatVolumeParser(FatWidth width);

    FatParser& Parser() { return *m_parser; }
    ParserFrame& Frame() override { return *m_parser; }
    ParseResult Parse(ScanMode mode) override;
    CandidateSearchResult SearchCandidates(INT64 maxFind, const std::atomic<BYTE>& stopAll) override;

    bool Counts(LPARAM data) const override;
    bool IsFolder(LPARAM data) const override;
    bool HasChildren(LPARAM data) const override;
    EntryFacts Facts(LPARAM data) override;
    std::vector<ChildItem> Children(LPARAM data, bool endAtEmptyName) override;
    void ForEachChild(LPARAM data, bool endAtEmptyName, const std::function<void(const ChildItem&)>& visit) override;
    FileDetails Details(LPARAM data) override;
    CString SizeText(LPARAM data) override;
    bool SaveFile(LPARAM data, const CString& folder, CString* savedPath) override;

    SaveRole SaveRoleOf(LPARAM data) override;
    INT64 SaveSizeBytes(LPARAM data) override;
    CString SaveFolderName(const ChildItem& child) override;
    CString SaveFileName(const ChildItem& child) override;
    bool SaveFolderWhole(LPARAM data) override;

    std::vector<LPARAM> RecycleFolders(LPARAM bin) override;
    bool HasRecycleName(LPARAM data, const CString& name) const override;
    void Rename(LPARAM data, const CString& name) override;

    // The entry behind an item's data, or nullptr.
    const FatEntry* EntryOf(LPARAM data) const;

private:
    std::unique_ptr<FatParser> m_parser;
};
