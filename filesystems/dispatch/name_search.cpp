#include "name_search.h"

#include "folder_save.h"

#include "filesystems/common/bounded_walk.h"
#include "wizard/controls/check_tree_ctrl.h"

#include <algorithm>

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

NameMatch NamePattern::Test(const CString& name) const
{
    if (m_isLiteral) {
        const std::wstring& text = name.str();
        const auto same = [this](wchar_t c, wchar_t folded) { return m_traits.translate_nocase(c) == folded; };
        return std::search(text.begin(), text.end(), m_literal.begin(), m_literal.end(), same) != text.end()
                   ? NameMatch::Yes
                   : NameMatch::No;
    }
    try {
        return std::regex_search(name.str(), m_expression) ? NameMatch::Yes : NameMatch::No;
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
        switch (test.Test(*name)) {
        case NameMatch::Yes:
            sink.Hit(child.data, (rules.trimsPathBeforeFile ? trimmedRight(level.path) : level.path) + L"\\" + *name);
            break;
        case NameMatch::No: break;
        case NameMatch::Failed:
            if (rules.failureEndsFolder)
                level.next = level.count;
            break;
        }
    }
    return visited;
}

namespace {

void searchRootLevelFolder(CCheckTreeCtrl& tree, VolumeParser& parser, HTREEITEM item, CString path,
                           const NameTest& test, NameSearchSink& sink)
{
    sink.FolderBegins();
    path.Trim();
    const auto data = static_cast<LPARAM>(tree.GetItemData(item));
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

} // namespace

bool SearchTreeNames(CCheckTreeCtrl& tree, VolumeParser& parser, const NameTest& test, NameSearchSink& sink)
{
    const HTREEITEM root = tree.GetRootItem();
    if (root == nullptr)
        return true;
    const CString base = tree.GetItemText(root) + L"\\";
    for (HTREEITEM child = tree.GetChildItem(root); child != nullptr && !sink.Abandoned();
         child = tree.GetNextSiblingItem(child)) {
        if (tree.GetChildItem(child) != nullptr) {
            searchRootLevelFolder(tree, parser, child, base + tree.GetItemText(child), test, sink);
            continue;
        }
        // Whatever its record says, an item without child items is tested
        // as a file, by the record's own name.
        const auto data = static_cast<LPARAM>(tree.GetItemData(child));
        if (!parser.Counts(data))
            continue;
        const CString name = parser.Facts(data).name;
        switch (test.Test(name)) {
        case NameMatch::Yes: sink.Hit(data, base + name); break;
        case NameMatch::No: break;
        case NameMatch::Failed: return false;
        }
    }
    return true;
}
