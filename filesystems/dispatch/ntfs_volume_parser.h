// The NTFS parser behind the pages: its parse thread's steps and the
// answers for the NtfsEntry records behind tree items.
#pragma once

#include "volume_parser.h"

#include "filesystems/ntfs/ntfs.h"

class NtfsVolumeParser : public VolumeParser {
public:
    // With its own parser, or with one that lives elsewhere (the advanced
    // mode's, or one parsed before).
    NtfsVolumeParser();
    explicit NtfsVolumeParser(ntfs& borrowed);

    ntfs& Parser() { return *m_parser; }
    ParserFrame& Frame() override { return *m_parser; }
    ParseResult Parse(ScanMode mode) override;
    CandidateSearchResult SearchCandidates(INT64 maxFind, const std::atomic<BYTE>& stopAll) override;

    bool Counts(LPARAM data) const override;
    bool IsFolder(LPARAM data) const override;
    bool HasChildren(LPARAM data) const override;
    EntryFacts Facts(LPARAM data) override;
    void ReadFacts(LPARAM data, EntryFacts& facts) override;
    std::vector<ChildItem> Children(LPARAM data, bool endAtEmptyName) override;
    void ForEachChild(LPARAM data, bool endAtEmptyName, const std::function<void(const ChildItem&)>& visit) override;
    FileDetails Details(LPARAM data) override;
    CString SizeText(LPARAM data) override;
    bool SaveFile(LPARAM data, const CString& folder, CString* savedPath) override;

    INT64 SaveSizeBytes(LPARAM data) override;
    bool SaveEntersFolder(LPARAM data) override;
    bool SaveWritesFile(LPARAM data) override;

    std::vector<LPARAM> RecycleFolders(LPARAM bin) override;
    bool HasRecycleName(LPARAM data, const CString& name) const override;
    void Rename(LPARAM data, const CString& name) override;

    // The entry behind an item's data, when it counts.
    const NtfsEntry* EntryOf(LPARAM data) const;

private:
    // The parse from the chosen candidate, on the search's volume.
    void ParseFromCandidate();

    std::unique_ptr<ntfs> m_owned;
    ntfs* m_parser;
};
