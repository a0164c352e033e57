// The exFAT parser behind the pages: its parse thread's steps and the
// answers for the ExFatEntry records behind tree items.
#pragma once

#include "volume_parser.h"

#include "filesystems/exfat/fat64_class.h"

class ExFatVolumeParser : public VolumeParser {
public:
    // With its own parser, or with one that lives elsewhere.
    ExFatVolumeParser();
    explicit ExFatVolumeParser(Fat64Class& borrowed);

    Fat64Class& Parser() { return *m_parser; }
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

    bool SaveAcceptsFolder(LPARAM data) override;
    bool SaveFolderWhole(LPARAM data) override;

    std::vector<LPARAM> RecycleFolders(LPARAM bin) override;
    bool HasRecycleName(LPARAM data, const CString& name) const override;
    void Rename(LPARAM data, const CString& name) override;

    // The record behind an item's data, when it is one of the parser's.
    const ExFatEntry* EntryOf(LPARAM data) const;

private:
    void ParseFromCandidates();
    std::unique_ptr<Fat64Class> m_owned;
    Fat64Class* m_parser;
};
