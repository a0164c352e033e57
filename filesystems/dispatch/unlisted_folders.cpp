/*
 * Names the folders the parser frame noted as not listed whole. UnlistedFolderPaths puts the
 * root's text first when the root was not listed whole. It then walks the tree's root level and
 * the parser's folder links depth first, building '/'-joined paths until every noted folder is
 * found or the limit is reached. A noted folder the walk never reaches falls back to its bare
 * name. UnlistedFoldersText turns the count and up to kPathsShown paths into the page's box text.
 */
#include "unlisted_folders.h"

#include "imaging/app_shared_state.h"
#include "wizard/controls/check_tree_ctrl.h"

#include <unordered_map>
#include <unordered_set>

namespace {

// The page names this many paths at most; the parse tool names them all.
constexpr std::size_t kPathsShown = 10;

} // namespace

CString RootFolderPath() { return AppState().g_rootItemText; }

std::vector<CString> UnlistedFolderPaths(CCheckTreeCtrl& tree, VolumeParser& parser, std::size_t atMost)
{
    std::vector<CString> paths;
    const ParserFrame& frame = parser.Frame();
    // The root is checked on its own through RootListedWhole and named by the root item's text.
    if (!frame.RootListedWhole() && paths.size() < atMost)
        paths.push_back(RootFolderPath());
    const std::vector<LPARAM>& noted = frame.FoldersNotListedWhole();
    if (noted.empty() || paths.size() >= atMost)
        return paths;
    // Each noted record maps to whether the walk has found it. Duplicates in the noted list
    // collapse into one entry, so left counts distinct folders.
    std::unordered_map<LPARAM, bool> wanted;
    for (const LPARAM data : noted)
        wanted.emplace(data, false);
    std::size_t left = wanted.size();
    // Depth first over the parser's links, each folder entered once: a
    // link read from a volume that leads back up ends there.
    struct Pending {
        LPARAM data;
        CString path;
    };
    std::vector<Pending> stack;
    std::unordered_set<LPARAM> entered;
    const HTREEITEM root = tree.GetRootItem();
    std::vector<Pending> level;
    for (HTREEITEM child = root != nullptr ? tree.GetChildItem(root) : nullptr; child != nullptr;
         child = tree.GetNextSiblingItem(child))
        level.push_back(Pending{static_cast<LPARAM>(tree.GetItemData(child)), tree.GetItemText(child)});
    // Pushing in reverse makes the first root-level item pop first, which keeps the tree's order.
    stack.insert(stack.end(), level.rbegin(), level.rend());
    while (!stack.empty() && left != 0 && paths.size() < atMost) {
        Pending at = std::move(stack.back());
        stack.pop_back();
        // The entered set keeps a folder reached twice over links from being walked again.
        if (!parser.Counts(at.data) || !parser.IsFolder(at.data) || !entered.insert(at.data).second)
            continue;
        const auto found = wanted.find(at.data);
        // A found folder is named once, by the first path the walk reaches it through.
        if (found != wanted.end() && !found->second) {
            found->second = true;
            --left;
            paths.push_back(at.path);
        }
        level.clear();
        parser.ForEachChild(at.data, false, [&](const ChildItem& child) {
            if (child.folder)
                level.push_back(Pending{child.data, at.path + L"/" + child.name});
        });
        stack.insert(stack.end(), level.rbegin(), level.rend());
    }
    for (const LPARAM data : noted) {
        if (paths.size() >= atMost)
            break;
        // Every noted record is already in wanted, so the lookup adds nothing. Unreached records
        // that the parser still counts are named by their bare name.
        if (!wanted[data] && parser.Counts(data))
            paths.push_back(parser.Facts(data).name);
    }
    return paths;
}

CString UnlistedFoldersText(CCheckTreeCtrl& tree, VolumeParser& parser)
{
    CString text;
    // The count can exceed the paths named, when the limit is hit or when unreached records the
    // parser does not count are skipped; the trailing "..." marks that.
    const std::size_t count = parser.Frame().CountNotListedWhole();
    if (count == 0)
        return text;
    text.Format(L"Folders not listed whole: %llu", static_cast<unsigned long long>(count));
    const std::vector<CString> paths = UnlistedFolderPaths(tree, parser, kPathsShown);
    for (const CString& path : paths)
        text += L"\n" + path;
    if (count > paths.size())
        text += L"\n...";
    return text;
}
