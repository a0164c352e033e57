// What every file-system parser shares: the fields the owning page sets
// before the first operation, the root item of the results tree, the
// output-name registry of a save, and the few calls through which a parser
// reaches the page (tree items, progress messages, status texts, message
// boxes).
#pragma once

#include "safe_output_name.h"
#include "view_room.h"

#include "imaging/volume_info.h"
#include "platform/win32/cstring.h"
#include "platform/win32/thread_api.h"
#include "platform/win32/win_types.h"

#include <atomic>
#include <unordered_set>
#include <vector>

class CCheckTreeCtrl;
class CWnd;
class readWriteInterface;
struct TREEITEM;
using HTREEITEM = TREEITEM*;

// The text a tree item shows for `name`, where it differs from the name
// (empty where it does not): a name holding NULs has each shown as the
// sign for NUL (U+2400).
std::wstring ShownItemText(const std::wstring& name);

class ParserFrame {
public:
    ParserFrame() = default;
    ParserFrame(const ParserFrame&) = delete;
    ParserFrame& operator=(const ParserFrame&) = delete;
    virtual ~ParserFrame() = default;

    // Set by the page. With no tree the parser inserts no items; with no
    // owner window or status line it reports nothing.
    CCheckTreeCtrl* tree = nullptr;
    HWND ownerWindow = nullptr;
    readWriteInterface* reader = nullptr;
    CWnd* statusLine = nullptr;
    VolumeInfo volume;
    // Set to 1 by the pages' Stop buttons on the user-interface thread,
    // tested between units of work on the parse thread.
    std::atomic<BYTE> stopRequested{0};
    // Set once by a page that closes the program while the parser works:
    // every loop ends at its next test (a parser that clears stopRequested
    // cannot clear this), and the parser reaches the page no more: no
    // items, texts, progress or boxes.
    std::atomic<BYTE> abandoned{0};

    HTREEITEM rootItem = nullptr;
    INT64 volumeBytes = 0;
    // What the last parse left out because the process could hold no
    // more (how many entries it kept of those found); empty when nothing.
    // The page shows it, the parse tool prints it.
    CString memoryNote;
    // What the results tree (and the page's file list) may still hold,
    // renewed with each root item; the root-level entries the parse put
    // into the tree, and those it left out when that room was spent.
    ViewRoom viewRoom;
    UINT64 rootLevelShown = 0;
    UINT64 rootLevelLeftOut = 0;

    // Folders whose listing the parse had to cut short (a chain, block,
    // node or record of theirs that could not be read): each is listed as
    // far as it was read. The page names them at the parse's end, the
    // parse tool prints them and a save reports each, so a partial listing
    // never passes for a whole one. A parser notes a folder by the data its
    // tree items carry, the root folder (whose item carries none) by
    // NoteRootNotListedWhole; the dispatch empties the notes before a parse.
    void NoteFolderNotListedWhole(LPARAM data);
    void NoteRootNotListedWhole() { m_rootNotListedWhole = true; }
    bool FolderListedWhole(LPARAM data) const { return m_unlistedSet.count(data) == 0; }
    bool RootListedWhole() const { return !m_rootNotListedWhole; }
    // In the order noted, each once; the root is not among them.
    const std::vector<LPARAM>& FoldersNotListedWhole() const { return m_unlisted; }
    std::size_t CountNotListedWhole() const { return m_unlisted.size() + (m_rootNotListedWhole ? 1 : 0); }
    void ForgetFoldersNotListedWhole();

    // Names of the files and folders written by the current save. The save
    // of a folder calls BeginSave first, claims each sub-folder's name here
    // before creating it, and calls EndSave at its end; SaveFile claims the
    // file's name, so files and folders share the numbering.
    OutputNameRegistry outputNames;

    // The status line is the page's: the parse thread writes its own texts
    // between the parser's steps.
    void SetStatusText(const CString& text);

protected:
    // Every test of the flag is also where a paused parse holds: Pause
    // suspends the thread, which stops only at a call into the layer, and
    // the loops that test the flag between their units of work (a rebuild
    // from slots found, say) make no other for seconds.
    bool StopRequested() const
    {
        ThreadCheckpoint();
        return stopRequested.load(std::memory_order_relaxed) != 0 || Abandoned();
    }
    bool Abandoned() const { return abandoned.load(std::memory_order_relaxed) != 0; }

    // The page's side of the parse. Each does nothing while its target
    // (tree, ownerWindow, statusLine) is null. Items go into the check-box
    // tree with the shell's icons (the folder icon for a folder) as normal
    // and selected image, the entry as item data, deleted entries in red;
    // progress goes by SendMessageW (WM_USER+2 range, WM_USER+1 position),
    // status texts by SetWindowTextW. An item below the root that the
    // tree has no room for (viewRoom) is left out, and counted: nullptr.
    HTREEITEM InsertRootTreeItem();
    HTREEITEM InsertTreeItem(const CString& text, bool folder, HTREEITEM parent, LPARAM data, bool deleted);
    void ExpandTreeItem(HTREEITEM item);
    void ReportProgressRange(UINT64 units);
    void ReportProgressPosition(UINT64 index);

    // A box owned by the page, caption "Quillmoor", information icon.
    int ShowInformation(const CString& text);

private:
    // A root item begins a tree: its room is looked at afresh.
    void startTree();

    std::vector<LPARAM> m_unlisted;
    std::unordered_set<LPARAM> m_unlistedSet;
    bool m_rootNotListedWhole = false;
};
