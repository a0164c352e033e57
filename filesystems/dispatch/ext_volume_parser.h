// The ext2/3/4 parser behind the pages: its parse thread's steps and the
// answers for the InodeRecord values behind tree items. Everything else
// comes from its row of the file-system table.
#pragma once

#include "volume_parser.h"

#include "filesystems/ext/ext2_class.h"

class ExtVolumeParser : public VolumeParser {
public:
    // With its own parser, or with one that lives elsewhere.
    ExtVolumeParser();
    explicit ExtVolumeParser(ext2Class& borrowed);

    ext2Class& Parser() { return *m_parser; }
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
    VolumeRangeReader* SaveReadVolume() override { return &m_parser->Volume(); }
    bool PlanSaveReads(LPARAM data, ReadAheadPlan& plan) override { return m_parser->PlanSaveReads(RecordOf(data), plan); }

    // The record behind an item's data: the data is a pointer to a value
    // of the inode map (which does not change after the parse), or 0.
    static const InodeRecord* RecordOf(LPARAM data) { return reinterpret_cast<const InodeRecord*>(data); }

private:
    std::unique_ptr<ext2Class> m_owned;
    ext2Class* m_parser;
};
