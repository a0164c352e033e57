// One parser seen from the pages: what the results page and the parse tool
// ask of whichever parser reads the volume. Each parser keeps its own
// operations and records; its adaptor here runs its parse steps in the
// parse thread's order and answers for the records behind tree items.
#pragma once

#include "parser_choice.h"

#include "filesystems/common/file_details.h"
#include "filesystems/common/parser_frame.h"
#include "filesystems/common/scan_mode.h"

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <functional>
#include <memory>
#include <vector>

class CWnd;
class readWriteInterface;

enum class ParseOutcome {
    // The steps ran (to their end, or until one ended the parse); the
    // completion follows.
    Completed,
    // The volume is not of the parser's file system: the refusal follows.
    Refused,
    // The mode starts no parse for this file system.
    NotStarted,
};

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::NotStarted;
    // The completion box, or the refusal box; empty: no box.
    CString boxText;
    // Whether recycle-bin names are restored before the completion box.
    bool restoreRecycleBinNames = false;
};

// What the listing and the save read of one entry.
struct EntryFacts {
    bool folder = false;
    bool deleted = false;
    // The size in bytes the parser reports for the entry.
    UINT64 size = 0;
    CString name;
};

// A child about to be inserted under a folder item.
struct ChildItem {
    LPARAM data = 0;
    CString name;
    bool folder = false;
    bool hasChildren = false;
    // Drawn red when the fill marks deleted entries.
    bool red = false;
};

// How a parser's folders are filled by the results page's triggers
// (expanding, a click on the label, a double click).
struct FillOptions {
    // New items take the folder item's check state.
    bool copyCheck = false;
    // Deleted children (by the parser's rule) are drawn red.
    bool red = false;
    // The listing ends at the first child without a name.
    bool endAtEmptyName = false;
    // Only a folder item without any child item (a placeholder counts)
    // is filled.
    bool onlyWithoutChildren = false;
    // Expanding or collapsing a folder that has child items empties the
    // file list.
    bool emptiesFileList = false;
};

// What the page hands a parser before its thread starts.
struct ParserWiring {
    CCheckTreeCtrl* tree = nullptr;
    HWND ownerWindow = nullptr;
    readWriteInterface* reader = nullptr;
    CWnd* statusLine = nullptr;
    VolumeInfo volume;
};

class VolumeParser {
public:
    VolumeParser() = default;
    VolumeParser(const VolumeParser&) = delete;
    VolumeParser& operator=(const VolumeParser&) = delete;
    virtual ~VolumeParser() = default;

    virtual ParserFrame& Frame() = 0;
    void Wire(const ParserWiring& wiring);

    // Whether the mode starts a parse of this file system at all.
    virtual bool StartsParse(ScanMode mode) const = 0;
    // The parse thread's steps for the mode, with their status texts; run
    // on the parse thread.
    virtual ParseResult Parse(ScanMode mode) = 0;

    // The record behind a tree item's data. Items whose data leads to no
    // record (the root item, placeholders) are passed over by everything
    // below.
    virtual bool Counts(LPARAM data) const = 0;
    virtual bool IsFolder(LPARAM data) const = 0;
    virtual bool HasChildren(LPARAM data) const = 0;
    virtual EntryFacts Facts(LPARAM data) = 0;
    // The same into `facts`, whose storage is taken again: for walks that
    // read every entry.
    virtual void ReadFacts(LPARAM data, EntryFacts& facts) { facts = Facts(data); }
    // The folder's children in link order, up to a link that leads nowhere
    // (and, with endAtEmptyName, up to the first child without a name).
    virtual std::vector<ChildItem> Children(LPARAM data, bool endAtEmptyName) = 0;
    // The same children handed to `visit` one by one (each lives for the
    // call), without a list of their own; for folders filled by the
    // thousand.
    virtual void ForEachChild(LPARAM data, bool endAtEmptyName, const std::function<void(const ChildItem&)>& visit);
    virtual FillOptions ExpansionFill() const = 0;
    virtual FillOptions LabelClickFill() const = 0;
    virtual FillOptions DoubleClickFill() const = 0;

    // A file for the file list, a label click and a double click.
    virtual bool IsListedFile(LPARAM data) const { return Counts(data) && !IsFolder(data); }
    // The file list's columns of an entry.
    virtual FileDetails Details(LPARAM data) = 0;
    virtual CString SizeText(LPARAM data) = 0;

    // Writes the entry's data to a file named after it inside `folder`,
    // under the name the current save gives it (Frame().outputNames).
    // False when it could not be written; `savedPath` gets the path used.
    virtual bool SaveFile(LPARAM data, const CString& folder, CString* savedPath) = 0;

    // The save of a folder's files: the size shown after "File size: "
    // while a file is written, a folder the save does not enter, a file it
    // counts but does not write, the question before it and the message
    // after it.
    virtual CString SaveSizeText(LPARAM data) = 0;
    virtual bool SaveEntersFolder(LPARAM /*data*/) { return true; }
    virtual bool SaveWritesFile(LPARAM /*data*/) { return true; }
    virtual CString SaveQuestion(INT64 files) const = 0;
    virtual CString SaveDoneText() const = 0;

    // Recycle-bin names. The folders below a recycle-bin folder whose
    // direct children are "$I" and "$R" entries (none: the parser keeps
    // no such names), whether a child's name is the "$R" name given, and
    // giving an entry the name its "$I" companion recorded.
    virtual std::vector<LPARAM> RecycleFolders(LPARAM /*bin*/) { return {}; }
    virtual bool HasRecycleName(LPARAM /*data*/, const CString& /*name*/) const { return false; }
    virtual void Rename(LPARAM /*data*/, const CString& /*name*/) {}
};

// The parser of a kind, or nullptr when it is not built in.
std::unique_ptr<VolumeParser> CreateVolumeParser(ParserKind kind);

// The results page's dispatch for a volume: the parser chosen by its
// file-system text, or why none runs.
enum class DispatchAction {
    // `parser` is made: wire it and start the parse.
    Start,
    // No image reader: kRestartProgramText, nothing else.
    NoReader,
    // No parser reads this file system: NotValidDriveText(), then Back is
    // enabled and the status line reads kNotValidDriveStatus.
    NotValidDrive,
};

struct DispatchDecision {
    DispatchAction action = DispatchAction::NotValidDrive;
    ParserChoice choice;
    std::unique_ptr<VolumeParser> parser;
};

DispatchDecision DispatchVolume(const VolumeInfo& volume, const readWriteInterface* reader);
