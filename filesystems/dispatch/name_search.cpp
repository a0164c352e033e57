#include "name_search.h"

#include "folder_save.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/common/tree_thread.h"
#include "wizard/controls/check_tree_ctrl.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// One folder being walked: the first `count` of `children` are its
// children, `next` the one to take. The levels stay for the whole walk, so
// the next folder at the same depth takes their storage (names included)
// again instead of allocating its own.
struct Level {
    std::vector<ChildItem> children;
    std::size_t count = 0;
    std::size_t next = 0;
    CString path;
};

void listChildren(VolumeParser& parser, LPARAM folder, Level& level)
{
    level.count = 0;
    level.next = 0;
    parser.ForEachChild(folder, false, [&level](const ChildItem& child) {
        if (level.count == level.children.size())
            level.children.push_back(child);
        else
            level.children[level.count] = child;
        ++level.count;
    });
}

// Counts the matcher's steps over one name and asks the stop check every
// few thousand of them; a yes is thrown out of the matcher, which holds
// its state in objects that clean up as the exception passes.
class MatchClock {
public:
    explicit MatchClock(const NameTestStop& stop) : m_stop(stop) {}
    void Tick()
    {
        if (--m_left != 0)
            return;
        m_left = kStepsBetweenChecks;
        if (m_stop())
            throw Stopped{};
    }
    struct Stopped {};

private:
    static constexpr unsigned kStepsBetweenChecks = 4096;
    const NameTestStop& m_stop;
    unsigned m_left = kStepsBetweenChecks;
};

// The name's characters for the matcher. Every path the matcher tries
// ends in comparing its position with the name's ends or reading the
// character there, so both tick the clock: however the pattern makes it
// go back and try again, the check keeps being asked.
class ClockedIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = wchar_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const wchar_t*;
    using reference = const wchar_t&;

    ClockedIterator() = default;
    ClockedIterator(const wchar_t* at, MatchClock* clock) : m_at(at), m_clock(clock) {}

    reference operator*() const
    {
        tick();
        return *m_at;
    }
    pointer operator->() const { return &**this; }
    ClockedIterator& operator++()
    {
        ++m_at;
        return *this;
    }
    ClockedIterator operator++(int)
    {
        ClockedIterator before = *this;
        ++m_at;
        return before;
    }
    ClockedIterator& operator--()
    {
        --m_at;
        return *this;
    }
    ClockedIterator operator--(int)
    {
        ClockedIterator before = *this;
        --m_at;
        return before;
    }
    friend bool operator==(const ClockedIterator& a, const ClockedIterator& b)
    {
        a.tick();
        return a.m_at == b.m_at;
    }

private:
    void tick() const
    {
        if (m_clock != nullptr)
            m_clock->Tick();
    }

    const wchar_t* m_at = nullptr;
    MatchClock* m_clock = nullptr;
};

// Stop and an abandoned search end even the test of one name.
NameTestStop stopOf(VolumeParser& parser, NameSearchSink& sink)
{
    return [&parser, &sink] { return parser.Frame().stopRequested.load() != 0 || sink.Abandoned(); };
}

CString trimmedRight(const CString& text)
{
    CString trimmed = text;
    trimmed.TrimRight();
    return trimmed;
}

} // namespace

bool NamePattern::Compile(const CString& text)
{
    const std::wstring& pattern = text.str();
    m_isLiteral = pattern.find_first_of(L"^$\\.*+?()[]{}|") == std::wstring::npos;
    if (m_isLiteral) {
        m_literal.resize(pattern.size());
        std::transform(pattern.begin(), pattern.end(), m_literal.begin(),
                       [this](wchar_t c) { return m_traits.translate_nocase(c); });
        return true;
    }
    try {
        m_expression.assign(pattern, std::regex_constants::ECMAScript | std::regex_constants::icase);
        return true;
    } catch (const std::exception&) {
        // A pattern such as *.jpg, whose repetition has nothing to repeat.
        return false;
    }
}

NameMatch NamePattern::Test(const CString& name, const NameTestStop& stop) const
{
    if (m_isLiteral) {
        const std::wstring& text = name.str();
        const auto same = [this](wchar_t c, wchar_t folded) { return m_traits.translate_nocase(c) == folded; };
        return std::search(text.begin(), text.end(), m_literal.begin(), m_literal.end(), same) != text.end()
                   ? NameMatch::Yes
                   : NameMatch::No;
    }
    const std::wstring& text = name.str();
    MatchClock clock(stop);
    MatchClock* const clocked = stop ? &clock : nullptr;
    try {
        return std::regex_search(ClockedIterator(text.data(), clocked),
                                 ClockedIterator(text.data() + text.size(), clocked), m_expression)
                   ? NameMatch::Yes
                   : NameMatch::No;
    } catch (const MatchClock::Stopped&) {
        return NameMatch::Stopped;
    } catch (const std::exception&) {
        return NameMatch::Failed;
    }
}

INT64 SearchFolderNames(VolumeParser& parser, LPARAM folder, const CString& path, const NameTest& test,
                        NameSearchSink& sink)
{
    INT64 visited = 0;
    if (!parser.SaveAcceptsFolder(folder))
        return visited;
    const SearchNameRules& rules = parser.Row().search;
    // Every entry entered or tested; the parser's lists are finite, so
    // only a link back can end the walk here.
    BoundedWalk entered(~std::uint64_t{0});
    entered.Visit(static_cast<std::uint64_t>(folder));
    const NameTestStop stop = stopOf(parser, sink);
    std::vector<Level> levels(1);
    std::size_t depth = 0;
    levels[0].path = path;
    listChildren(parser, folder, levels[0]);
    for (;;) {
        Level& level = levels[depth];
        if (level.next == level.count) {
            if (depth == 0)
                break;
            --depth;
            continue;
        }
        const ChildItem& child = level.children[level.next++];
        if (parser.Frame().stopRequested.load() != 0 || sink.Abandoned())
            break;
        sink.Position(visited);
        const SaveRole role = parser.SaveRoleOf(child.data);
        if (role == SaveRole::Neither || !entered.Visit(static_cast<std::uint64_t>(child.data)))
            continue;
        if (role == SaveRole::Folder) {
            if (!parser.SaveEntersFolder(child.data))
                continue;
            CString inside = trimmedRight(level.path);
            if (rules.trimsFolderName) {
                CString name = child.name;
                inside += L"\\" + name.Trim();
            } else if (!child.name.IsEmpty()) {
                inside += L"\\" + child.name;
            }
            const LPARAM entering = child.data;
            // `level` and `child` may move from here on.
            if (++depth == levels.size())
                levels.emplace_back();
            levels[depth].path = std::move(inside);
            listChildren(parser, entering, levels[depth]);
            continue;
        }
        ++visited;
        const CString* name = &child.name;
        CString trimmed;
        if (rules.trimsFileName) {
            trimmed = child.name;
            trimmed.Trim();
            if (trimmed != child.name)
                parser.Rename(child.data, trimmed);
            name = &trimmed;
        }
        switch (test.Test(*name, stop)) {
        case NameMatch::Yes:
            sink.Hit(child.data, (rules.trimsPathBeforeFile ? trimmedRight(level.path) : level.path) + L"\\" + *name);
            break;
        case NameMatch::No: break;
        case NameMatch::Failed:
            if (rules.failureEndsFolder)
                level.next = level.count;
            break;
        case NameMatch::Stopped: return visited;
        }
    }
    return visited;
}

namespace {

void searchRootLevelFolder(VolumeParser& parser, LPARAM data, CString path, const NameTest& test,
                           NameSearchSink& sink)
{
    sink.FolderBegins();
    path.Trim();
    if (parser.SaveAcceptsFolder(data)) {
        const INT64 files = CountFolderFiles(parser, data);
        sink.FolderCounted(files);
        SearchFolderNames(parser, data, path, test, sink);
        sink.FolderWalked(files);
    }
    // A Stop ends this folder only; the search goes on with the next.
    parser.Frame().stopRequested = 0;
    sink.FolderEnds();
}

// A root-level item as the search takes it.
struct RootLevelItem {
    LPARAM data = 0;
    bool hasChildItems = false;
    // Read for items with child items only: a folder's path starts with it.
    CString text;
};

// Up to a chunk of root-level items from `first` on, and the one after
// them (null at the end). The page searches on a worker, to which every
// tree call is a round trip to the user-interface thread, four per item:
// a chunk costs one.
constexpr std::size_t kRootLevelChunk = 512;

HTREEITEM readRootLevel(CCheckTreeCtrl& tree, HTREEITEM first, std::vector<RootLevelItem>& items)
{
    items.clear();
    HTREEITEM next = first;
    RunOnTreeThread([&] {
        for (; next != nullptr && items.size() < kRootLevelChunk; next = tree.GetNextSiblingItem(next)) {
            RootLevelItem& item = items.emplace_back();
            item.data = static_cast<LPARAM>(tree.GetItemData(next));
            item.hasChildItems = tree.GetChildItem(next) != nullptr;
            if (item.hasChildItems)
                item.text = tree.GetItemText(next);
        }
    });
    return next;
}

} // namespace

bool SearchTreeNames(CCheckTreeCtrl& tree, VolumeParser& parser, const NameTest& test, NameSearchSink& sink)
{
    HTREEITEM root = nullptr;
    HTREEITEM next = nullptr;
    CString base;
    RunOnTreeThread([&] {
        root = tree.GetRootItem();
        if (root != nullptr) {
            base = tree.GetItemText(root) + L"\\";
            next = tree.GetChildItem(root);
        }
    });
    if (root == nullptr)
        return true;
    const NameTestStop stop = stopOf(parser, sink);
    std::vector<RootLevelItem> items;
    while (next != nullptr) {
        next = readRootLevel(tree, next, items);
        for (const RootLevelItem& item : items) {
            if (sink.Abandoned())
                return true;
            if (item.hasChildItems) {
                searchRootLevelFolder(parser, item.data, base + item.text, test, sink);
                continue;
            }
            // Whatever its record says, an item without child items is
            // tested as a file, by the record's own name.
            if (!parser.Counts(item.data))
                continue;
            const CString name = parser.Facts(item.data).name;
            switch (test.Test(name, stop)) {
            case NameMatch::Yes: sink.Hit(item.data, base + name); break;
            // Root-level names are tested whatever Stop says, but a test
            // that Stop cut short has no answer: no hit.
            case NameMatch::No:
            case NameMatch::Stopped: break;
            case NameMatch::Failed: return false;
            }
        }
    }
    return true;
}
