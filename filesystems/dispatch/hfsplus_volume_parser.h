// The HFS+ parser behind the pages: its parse thread's steps (the catalog
// walk in the standard mode, the deep catalog scan in any other) and the
// answers for the HfspEntry records behind tree items.
#pragma once

#include "volume_parser.h"

#include "filesystems/hfsplus/hfsp.h"

class HfsPlusVolumeParser : public VolumeParser {
public:
    // With its own parser, or with one that lives elsewhere.
    HfsPlusVolumeParser();
    explicit HfsPlusVolumeParser(HFSP& borrowed);

    HFSP& Parser() { return *m_parser; }
    ParserFrame& Frame() override { return *m_parser; }
    ParseResult Parse(ScanMode mode) override;

    bool Counts(LPARAM data) const override;
    bool IsFolder(LPARAM data) const override;
    bool HasChildren(LPARAM data) const override;
    EntryFacts Facts(LPARAM data) override;
    void ReadFacts(LPARAM data, EntryFacts& facts) override;
    std::vector<ChildItem> Children(LPARAM data, bool endAtEmptyName) override;
    void ForEachChild(LPARAM data, bool endAtEmptyName, const std::function<void(const ChildItem&)>& visit) override;
    bool IsRegularFile(LPARAM data) const override;
    FileDetails Details(LPARAM data) override;
    CString SizeText(LPARAM data) override;
    bool SaveFile(LPARAM data, const CString& folder, CString* savedPath) override;
    SaveRole SaveRoleOf(LPARAM data) override;
    bool SaveWritesFile(LPARAM data) override;
    // A folder's files list from the highest CNID down, against the order
    // their data was laid down in: their reads are told ahead.
    VolumeRangeReader* SaveReadVolume() override { return &m_parser->Volume(); }
    bool PlanSaveReads(LPARAM data, ReadAheadPlan& plan) override;

    // The record behind an item's data: the data is a CNID, looked up in
    // the parser's CNID map (a node-based map that does not change after
    // the parse); nullptr for the root item, placeholders and CNIDs the
    // map lacks.
    const HfspEntry* EntryOf(LPARAM data) const;

private:
    std::unique_ptr<HFSP> m_owned;
    HFSP* m_parser;
};
