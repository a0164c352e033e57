// A stand-in for a file system's parser whose records the test lays out
// (item data = record number). It answers only what a record says about
// itself and leaves every other answer to the seam's defaults, which come
// from the file system's row: so it shows what the seam says for a file
// system before (and after) its real parser is wired.
#pragma once

#include "filesystems/common/output_file.h"
#include "filesystems/dispatch/volume_parser.h"

#include <map>
#include <string>
#include <vector>

struct StandInRecord {
    std::wstring name;
    bool folder = false;
    // A regular file of its file system (ext mode 0x8000, HFS+ type 2).
    bool regular = true;
    bool deleted = false;
    // What the folder save takes it for (FAT16 and HFS+ differ from the
    // listing here).
    SaveRole saveRole = SaveRole::File;
    std::vector<LPARAM> children;
    // What SaveFile writes.
    std::string content;
};

// The frame's tree calls, for the stand-in's parse.
class StandInFrame : public ParserFrame {
public:
    using ParserFrame::InsertRootTreeItem;
    using ParserFrame::InsertTreeItem;
};

class StandInParser : public VolumeParser {
public:
    explicit StandInParser(ParserKind kind) : VolumeParser(kind) {}

    std::map<LPARAM, StandInRecord> records;
    // What the parse puts under the root item, as FillTree does.
    std::vector<LPARAM> rootLevel;
    ParseOutcome outcome = ParseOutcome::Completed;
    // What the parse notes it could not list whole.
    std::vector<LPARAM> unlisted;
    bool rootUnlisted = false;

    ParserFrame& Frame() override { return m_frame; }
    ParseResult Parse(ScanMode mode) override
    {
        if (!StartsParse(mode))
            return {};
        if (m_frame.tree != nullptr && outcome != ParseOutcome::Refused) {
            const HTREEITEM root = m_frame.InsertRootTreeItem();
            for (const LPARAM data : rootLevel) {
                const StandInRecord& record = records.at(data);
                m_frame.InsertTreeItem(record.name.c_str(), record.folder, root, data, record.deleted);
            }
        }
        for (const LPARAM data : unlisted)
            m_frame.NoteFolderNotListedWhole(data);
        if (rootUnlisted)
            m_frame.NoteRootNotListedWhole();
        return CompletedParse(outcome);
    }
    bool Counts(LPARAM data) const override { return records.count(data) != 0; }
    bool IsFolder(LPARAM data) const override { return Counts(data) && records.at(data).folder; }
    bool HasChildren(LPARAM data) const override { return IsFolder(data) && !records.at(data).children.empty(); }
    bool IsRegularFile(LPARAM data) const override { return Counts(data) && records.at(data).regular; }
    EntryFacts Facts(LPARAM data) override
    {
        EntryFacts facts;
        if (!Counts(data))
            return facts;
        facts.folder = IsFolder(data);
        facts.deleted = records.at(data).deleted;
        facts.name = records.at(data).name;
        facts.size = 4096;
        return facts;
    }
    std::vector<ChildItem> Children(LPARAM data, bool) override
    {
        std::vector<ChildItem> children;
        if (!Counts(data))
            return children;
        for (LPARAM child : records.at(data).children) {
            ChildItem item;
            item.data = child;
            if (Counts(child)) {
                item.name = records.at(child).name;
                item.folder = records.at(child).folder;
                item.hasChildren = HasChildren(child);
                item.red = records.at(child).deleted;
            }
            children.push_back(item);
        }
        return children;
    }
    SaveRole SaveRoleOf(LPARAM data) override { return Counts(data) ? records.at(data).saveRole : SaveRole::Neither; }
    FileDetails Details(LPARAM) override { return {}; }
    CString SizeText(LPARAM) override { return L"4 KB"; }
    bool SaveFile(LPARAM data, const CString& folder, CString* savedPath) override
    {
        const CString path = folder + L"/" + m_frame.outputNames.Claim(folder + L"/", records.at(data).name);
        if (savedPath != nullptr)
            *savedPath = path;
        OutputFile out;
        if (!out.Open(path, m_frame.outputNames))
            return false;
        const std::string& content = records.at(data).content;
        out.Append(content.data(), content.size());
        return true;
    }
    // As FAT32 and exFAT: the pairs lie in the bin itself, a "$R" name
    // matches with trailing blanks removed.
    std::vector<LPARAM> RecycleFolders(LPARAM bin) override { return {bin}; }
    bool HasRecycleName(LPARAM data, const CString& name) const override
    {
        if (!Counts(data))
            return false;
        CString own = records.at(data).name.c_str();
        own.TrimRight();
        return !own.IsEmpty() && own == name;
    }
    void Rename(LPARAM data, const CString& name) override
    {
        if (Counts(data))
            records.at(data).name = name.str();
    }

private:
    StandInFrame m_frame;
};
