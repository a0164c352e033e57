#include "parse_host.h"

#include "filesystems/dispatch/folder_save.h"
#include "filesystems/dispatch/recycle_bin_names.h"
#include "filesystems/dispatch/tree_expansion.h"
#include "imaging/app_shared_state.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/ui/theme_library.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"
#include "platform/win32/file_api.h"
#include "platform/win32/text_encoding.h"
#include "wizard/app_globals.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/controls/shell_file_info.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <atomic>
#include <exception>
#include <new>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace parse_tool {

namespace {

constexpr int kTreeId = 1042;
constexpr int kStatusId = 1033;
constexpr UINT kProgressPosition = WM_USER + 1;
constexpr UINT kProgressRange = WM_USER + 2;

// What the owner and the status control received, kept while recording.
struct Log {
    std::mutex lock;
    bool on = false;
    std::vector<std::wstring> texts;
    std::vector<ParseHost::Progress> progress;
};

// The status control: keeps what is written into it.
class StatusControl : public CWnd {
public:
    explicit StatusControl(Log& log) : m_log(log) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SETTEXT && lParam != 0) {
            std::lock_guard<std::mutex> guard(m_log.lock);
            if (m_log.on)
                m_log.texts.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    Log& m_log;
};

// The owner window in the page's place: progress messages and the tree's
// expansion notifications.
class OwnerControl : public CWnd {
public:
    OwnerControl(Log& log, CCheckTreeCtrl& tree) : m_log(log), m_tree(tree) {}
    VolumeParser* parser = nullptr;
    // The entries the expansions put into the tree, and those they left
    // out for want of memory.
    UINT64 shown = 0;
    UINT64 leftOut = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kProgressPosition || message == kProgressRange) {
            std::lock_guard<std::mutex> guard(m_log.lock);
            if (m_log.on)
                m_log.progress.push_back(ParseHost::Progress{message, wParam, lParam});
            return 0;
        }
        if (message == WM_NOTIFY && lParam != 0 && parser != nullptr) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code == TVN_ITEMEXPANDINGW && header->idFrom == static_cast<UINT_PTR>(kTreeId)) {
                const FolderFill fill =
                    OnTreeItemExpanding(m_tree, *parser, reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemNew.hItem);
                shown += fill.inserted.size();
                leftOut += fill.leftOut;
                return 0;
            }
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    Log& m_log;
    CCheckTreeCtrl& m_tree;
};

} // namespace

struct ParseHost::Windows {
    explicit Windows(std::FILE* boxReport)
        : backend(headless::HeadlessBackend::Mode::Unattended, boxReport), status(log), owner(log, tree)
    {
    }
    headless::HeadlessBackend backend;
    Log log;
    CCheckTreeCtrl tree;
    StatusControl status;
    OwnerControl owner;
};

ParseHost::ParseHost(std::FILE* boxReport) : m_windows(std::make_unique<Windows>(boxReport))
{
    RegisterCheckTreeMessages();
    if (g_hThemeDll == nullptr)
        LoadThemeLibrary();
    // As the application object sets it.
    AppState().g_rootItemText = L"ROOT";
    ui::Initialize(m_windows->backend);
    Windows& w = *m_windows;
    const HWND owner =
        CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    w.owner.SubclassWindow(owner);
    const HWND status = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 10, 560, 780, 20, owner,
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kStatusId)), nullptr, nullptr);
    w.status.SubclassWindow(status);
    const HWND tree = CreateWindowExW(0, L"SysTreeView32", L"",
                                      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | TVS_HASBUTTONS | TVS_HASLINES |
                                          TVS_CHECKBOXES,
                                      10, 10, 380, 540, owner,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTreeId)), nullptr, nullptr);
    w.tree.SubclassWindow(tree);
    // The results page's set-up of its tree.
    w.tree.Initialize();
    w.tree.checkPropagation = TRUE;
    w.tree.showImages = TRUE;
    w.tree.readOnly = FALSE;
    CImageList system;
    system.Attach(CShellFileInfo::GetSystemImageList());
    w.tree.SetImageList(&system, TVSIL_NORMAL);
    system.Detach();
    w.tree.toolTips = FALSE;
}

ParseHost::~ParseHost()
{
    Windows& w = *m_windows;
    w.owner.parser = nullptr;
    w.tree.DeleteAllItems();
    w.tree.UnsubclassWindow();
    w.status.UnsubclassWindow();
    const HWND owner = w.owner.UnsubclassWindow();
    DestroyWindow(owner);
    ui::Shutdown();
}

CCheckTreeCtrl& ParseHost::Tree() { return m_windows->tree; }
HWND ParseHost::OwnerWindow() const { return m_windows->owner.GetSafeHwnd(); }
CWnd& ParseHost::StatusLine() { return m_windows->status; }

void ParseHost::Record(bool on)
{
    std::lock_guard<std::mutex> guard(m_windows->log.lock);
    m_windows->log.on = on;
}

std::vector<std::wstring> ParseHost::StatusTexts() const
{
    std::lock_guard<std::mutex> guard(m_windows->log.lock);
    return m_windows->log.texts;
}

std::vector<ParseHost::Progress> ParseHost::ProgressMessages() const
{
    std::lock_guard<std::mutex> guard(m_windows->log.lock);
    return m_windows->log.progress;
}

void ParseHost::Wire(VolumeParser& parser, readWriteInterface* reader, const VolumeInfo& volume)
{
    ParserWiring wiring;
    wiring.tree = &m_windows->tree;
    wiring.ownerWindow = OwnerWindow();
    wiring.reader = reader;
    wiring.statusLine = &m_windows->status;
    wiring.volume = volume;
    parser.Wire(wiring);
    m_parser = &parser;
    m_windows->owner.parser = &parser;
}

ParseResult ParseHost::Parse(VolumeParser& parser, ScanMode mode)
{
    ParseResult result;
    std::atomic<bool> done{false};
    m_parseFailure.clear();
    m_windows->owner.shown = 0;
    m_windows->owner.leftOut = 0;
    parser.Frame().ForgetFoldersNotListedWhole();
    std::thread worker([&] {
        // No exception leaves the worker: it would end the tool.
        try {
            result = parser.Parse(mode);
        } catch (const std::bad_alloc&) {
            m_parseFailure = "not enough memory to go on: the parse ended";
        } catch (const std::exception& failure) {
            m_parseFailure = std::string("the parse ended on an error: ") + failure.what();
        }
        if (!m_parseFailure.empty()) {
            done = true;
            PostMessageW(OwnerWindow(), WM_NULL, 0, 0);
            return;
        }
        // The page's end of the parse: the tool has no status line, no
        // buttons and no flags to set, but the same tree, names and boxes.
        std::map<CString, CString> names;
        for (const ParseEndAction& action : parser.EndActions(mode, result.outcome)) {
            switch (action.step) {
            case ParseEndStep::AddPlaceholders: AddExpandPlaceholders(m_windows->tree, parser); break;
            case ParseEndStep::RestoreRecycleBinNames:
                RestoreRecycleBinNames(m_windows->tree, parser, CShellFileInfo::GetFolderIconIndex(), names);
                break;
            case ParseEndStep::Box:
                MessageBoxW(OwnerWindow(), action.text, kProductCaption, MB_OK | MB_ICONINFORMATION);
                break;
            default: break;
            }
        }
        done = true;
        // Wakes the loop below.
        PostMessageW(OwnerWindow(), WM_NULL, 0, 0);
    });
    ui::RunModalLoop([&] { return done.load(); });
    worker.join();
    // The root level counts with what expansions show later.
    m_windows->owner.shown += parser.Frame().rootLevelShown;
    m_windows->owner.leftOut += parser.Frame().rootLevelLeftOut;
    return result;
}

CString ParseHost::TreeNote() const
{
    const OwnerControl& owner = m_windows->owner;
    return owner.leftOut == 0 ? CString() : TreeShortOfMemoryNote(owner.shown, owner.shown + owner.leftOut);
}

std::vector<ListedItem> ParseHost::ExpandAndList()
{
    std::vector<ListedItem> items;
    ExpandAndWalk([&](const ListedItem& item) { items.push_back(item); }, true);
    return items;
}

void ParseHost::ExpandAndWalk(const std::function<void(const ListedItem&)>& visit, bool withPaths)
{
    CCheckTreeCtrl& tree = m_windows->tree;
    const HTREEITEM root = tree.GetRootItem();
    if (root == nullptr || m_parser == nullptr)
        return;
    struct Pending {
        HTREEITEM item;
        int depth;
        // Into `prefixes`: the path of the folder the item is in.
        std::size_t prefix;
    };
    std::vector<std::wstring> prefixes{std::wstring()};
    // Pre-order with an explicit stack that holds, per level, the next
    // item to visit there: an item's next sibling waits below its first
    // child, so a folder of millions takes one place, not one per child.
    std::vector<Pending> stack;
    if (const HTREEITEM first = tree.GetChildItem(root))
        stack.push_back(Pending{first, 0, 0});
    ListedItem listed;
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        if (const HTREEITEM next = tree.GetNextSiblingItem(at.item))
            stack.push_back(Pending{next, at.depth, at.prefix});
        const LPARAM data = static_cast<LPARAM>(tree.GetItemData(at.item));
        if (!m_parser->Counts(data))
            continue;
        listed.depth = at.depth;
        listed.data = data;
        listed.item = at.item;
        m_parser->ReadFacts(data, listed.facts);
        // The item text is the record's name.
        if (withPaths)
            listed.path = prefixes[at.prefix] + listed.facts.name.str();
        if (listed.facts.folder) {
            // As a click on the expand button: the page fills the folder.
            tree.Expand(at.item, TVE_EXPAND);
            std::size_t prefix = 0;
            if (withPaths) {
                prefix = prefixes.size();
                prefixes.push_back(listed.path + L"/");
            }
            if (const HTREEITEM child = tree.GetChildItem(at.item))
                stack.push_back(Pending{child, at.depth + 1, prefix});
        }
        visit(listed);
    }
}

std::size_t ParseHost::CountEntries()
{
    std::size_t count = 0;
    CCheckTreeCtrl& tree = m_windows->tree;
    const HTREEITEM root = tree.GetRootItem();
    if (root == nullptr || m_parser == nullptr)
        return count;
    std::unordered_set<LPARAM> seen;
    std::vector<LPARAM> stack;
    for (HTREEITEM child = tree.GetChildItem(root); child != nullptr; child = tree.GetNextSiblingItem(child))
        stack.push_back(static_cast<LPARAM>(tree.GetItemData(child)));
    while (!stack.empty()) {
        const LPARAM data = stack.back();
        stack.pop_back();
        if (!m_parser->Counts(data) || !seen.insert(data).second)
            continue;
        ++count;
        // The children one at a time: a folder of millions is not held
        // as a list of items with their names.
        if (m_parser->IsFolder(data))
            m_parser->ForEachChild(data, false, [&](const ChildItem& child) { stack.push_back(child.data); });
    }
    return count;
}

SaveReport ParseHost::SaveAll(const std::string& folder, bool keepPaths)
{
    SaveReport report;
    CCheckTreeCtrl& tree = m_windows->tree;
    const HTREEITEM root = tree.GetRootItem();
    if (root == nullptr || m_parser == nullptr)
        return report;
    VolumeParser& parser = *m_parser;
    OutputNameRegistry& names = parser.Frame().outputNames;
    const CString top(Utf8ToWide(folder));
    std::map<LPARAM, CString> written;
    // One save for the whole root level: each folder item as the page's
    // Save of that folder writes it, into a sub-folder of its name, and
    // each file item on its own; live items name theirs first, as in
    // every folder the save writes.
    std::vector<ChildItem> items = ItemChildren(tree, parser, root);
    PutLiveEntriesFirst(items);
    names.BeginSave(top);
    // A root the parse could not list whole is the folder chosen here.
    if (!parser.Frame().RootListedWhole())
        report.cutFolders.push_back(folder);
    for (const ChildItem& item : items) {
        const LPARAM data = item.data;
        if (parser.IsFolder(data)) {
            const CString name = parser.SaveFolderName(item);
            const CString into = name.IsEmpty() ? top : names.MakeSubfolder(top, name);
            const FolderSaveCounts counts = DumpFolder(parser, data, into, nullptr, keepPaths ? &written : nullptr);
            report.files += static_cast<std::size_t>(counts.saved);
            report.failed += static_cast<std::size_t>(counts.failed) - counts.cutFolders.size();
            // The cut folders come among the files, in order.
            std::size_t cutAt = 0;
            for (const CString& path : counts.notWhole) {
                if (cutAt < counts.cutFolders.size() && path == counts.cutFolders[cutAt]) {
                    report.cutFolders.push_back(WideToUtf8(path.str()));
                    ++cutAt;
                } else {
                    report.notWhole.push_back(WideToUtf8(path.str()));
                }
            }
            continue;
        }
        ++report.files;
        CString saved;
        if (!parser.SaveFile(data, top, &saved)) {
            ++report.failed;
            report.notWhole.push_back(WideToUtf8(saved.str()));
        }
        if (keepPaths)
            written[data] = saved;
    }
    names.EndSave();
    for (const auto& [data, path] : written)
        report.pathOf[data] = WideToUtf8(path.str());
    return report;
}

std::string SaveWarnings(const SaveReport& report)
{
    std::string text;
    auto list = [&](const char* prefix, const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            text += prefix;
            AppendEscaped(text, Utf8ToWide(path));
            text += '\n';
        }
    };
    char line[128];
    if (report.failed != 0) {
        std::snprintf(line, sizeof(line), "warning: %zu of %zu files could not be written whole\n", report.failed,
                      report.files);
        text += line;
        list("not written whole: ", report.notWhole);
    }
    if (!report.cutFolders.empty()) {
        std::snprintf(line, sizeof(line), "warning: %zu folders could not be listed whole\n",
                      report.cutFolders.size());
        text += line;
        list("not listed whole: ", report.cutFolders);
    }
    return text;
}

std::string FormatListing(const std::vector<ListedItem>& items)
{
    std::string text;
    for (const ListedItem& item : items)
        AppendListingLine(text, item);
    return text;
}

void AppendEscaped(std::string& text, std::wstring_view name)
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t ch = name[i];
        // Tab, newline and backslash by name; every other control
        // character as \xNN, so no name can break a line or steer a
        // terminal.
        const bool control = ch < 0x20 || ch == 0x7F;
        if (!control && ch != L'\\')
            continue;
        AppendUtf8(text, name.substr(from, i - from));
        if (ch == L'\t') {
            text += "\\t";
        } else if (ch == L'\n') {
            text += "\\n";
        } else if (ch == L'\\') {
            text += "\\\\";
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            text += "\\x";
            text += kHex[(ch >> 4) & 0xF];
            text += kHex[ch & 0xF];
        }
        from = i + 1;
    }
    AppendUtf8(text, name.substr(from));
}

void AppendListingLine(std::string& text, const ListedItem& item)
{
    char number[24];
    auto appendNumber = [&](auto value) {
        const auto written = std::to_chars(number, number + sizeof(number), value);
        text.append(number, written.ptr);
    };
    appendNumber(item.depth);
    text += '\t';
    text += item.facts.folder ? 'D' : 'F';
    text += '\t';
    text += item.facts.deleted ? '1' : '0';
    text += '\t';
    appendNumber(item.facts.size);
    text += '\t';
    // The name, escaped, straight into the line.
    AppendEscaped(text, item.facts.name.str());
    text += '\n';
}

} // namespace parse_tool
