// The results page's surroundings without the page, for the parse tool
// and the tests: this thread becomes the user-interface thread of a
// headless window model with an owner window (it receives the progress
// messages and the tree's notifications), a status control and the
// check-box tree set up as the results page sets it up. The parse runs on
// a worker thread as on the page; expanding folders and listing run here,
// so their tree calls are direct.
#pragma once

#include "filesystems/dispatch/volume_parser.h"

#include "platform/framework/afxwin.h"
#include "platform/win32/cstring.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCheckTreeCtrl;

namespace parse_tool {

// One tree item below the root item, in pre-order.
struct ListedItem {
    // 0 for the root item's children.
    int depth = 0;
    EntryFacts facts;
    LPARAM data = 0;
    HTREEITEM item = nullptr;
    // Item texts from below the root item down, joined with '/'.
    std::wstring path;
};

// Depth, D or F, 1 when deleted, size, name: tab-separated, one line per
// item; tab, newline and backslash in names escaped as \t, \n, \\, every
// other control character as \xNN.
std::string FormatListing(const std::vector<ListedItem>& items);
// One line of the listing, appended to `text`.
void AppendListingLine(std::string& text, const ListedItem& item);
// A name (or path) in UTF-8, escaped as the listing escapes names.
void AppendEscaped(std::string& text, std::wstring_view name);

struct SaveReport {
    // Files processed, and those not written whole with their paths.
    std::size_t files = 0;
    std::size_t failed = 0;
    std::vector<std::string> notWhole;
    // Folders the parse could not list whole (their files are saved as far
    // as they were listed), by their paths.
    std::vector<std::string> cutFolders;
    // Where each file entry written went, by its item data (when asked).
    std::map<LPARAM, std::string> pathOf;
};

// What the tool says on standard error after a save that was not whole:
// how many files could not be written whole and each one's path, then the
// folders that could not be listed whole and each one's path (escaped as
// names are); empty after a whole save.
std::string SaveWarnings(const SaveReport& report);

class ParseHost {
public:
    // Message boxes are answered with their default button and reported
    // to `boxReport` (nothing when null).
    explicit ParseHost(std::FILE* boxReport = stderr);
    ~ParseHost();
    ParseHost(const ParseHost&) = delete;
    ParseHost& operator=(const ParseHost&) = delete;

    CCheckTreeCtrl& Tree();
    HWND OwnerWindow() const;
    CWnd& StatusLine();

    // Whether status texts and progress messages are kept (for tests).
    void Record(bool on);
    std::vector<std::wstring> StatusTexts() const;
    // The progress messages the owner received: (message, wParam, lParam).
    struct Progress {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    std::vector<Progress> ProgressMessages() const;

    // Wires the parser to the tree, the owner window, the status control,
    // the reader and the volume; expansions of the tree fill from it.
    void Wire(VolumeParser& parser, readWriteInterface* reader, const VolumeInfo& volume);

    // The parse thread: the parser's steps on a worker thread, then the
    // steps of the page's end of the parse that touch the tree and its
    // records (placeholders, recycle-bin names) and its boxes (answered
    // and reported); this thread serves the tree meanwhile.
    ParseResult Parse(VolumeParser& parser, ScanMode mode);
    // Why the last Parse failed with an exception (the process could hold
    // no more); empty when it did not.
    const std::string& ParseFailure() const { return m_parseFailure; }

    // Every item below the root item in pre-order, each folder expanded
    // through the tree first as the page expands it.
    std::vector<ListedItem> ExpandAndList();
    // The same walk, handing each item to `visit` as it is reached (the
    // item lives for the call); `path` is left empty without `withPaths`.
    void ExpandAndWalk(const std::function<void(const ListedItem&)>& visit, bool withPaths);

    // What the tree could not show for want of memory, at its root level
    // after the last Parse and in the folders expanded since (the text the
    // page shows); empty when it showed every entry.
    CString TreeNote() const;

    // The number of entries below the root item, counted along the
    // parser's links without expanding the tree.
    std::size_t CountEntries();

    // Saves every entry below the root item into `folder`, in one save
    // (names made safe and unique): each folder item of the root level by
    // the folder save into a sub-folder of its name, each file item by the
    // parser's SaveFile.
    // `keepPaths`: fill the report's pathOf (tests look at it; a save of
    // 100,000 files need not keep them).
    SaveReport SaveAll(const std::string& folder, bool keepPaths = false);

private:
    struct Windows;
    std::unique_ptr<Windows> m_windows;
    VolumeParser* m_parser = nullptr;
    std::string m_parseFailure;
};

} // namespace parse_tool
