#include "tree_expansion.h"

#include "filesystems/common/parser_frame.h"
#include "filesystems/common/tree_thread.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/controls/shell_file_info.h"

namespace {

void appendPlaceholder(CCheckTreeCtrl& tree, HTREEITEM folder) { tree.InsertItem(kPlaceholderText, 1, 1, folder); }

} // namespace

void ForEachRootLevelItem(CCheckTreeCtrl& tree, const std::function<void(HTREEITEM item, int image)>& visit)
{
    const HTREEITEM root = tree.GetRootItem();
    if (root == nullptr)
        return;
    for (HTREEITEM child = tree.GetChildItem(root); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        int image = 0;
        int selected = 0;
        tree.GetItemImage(child, image, selected);
        visit(child, image);
    }
}

std::vector<ChildItem> ItemChildren(CCheckTreeCtrl& tree, VolumeParser& parser, HTREEITEM item)
{
    if (item == nullptr)
        return {};
    const auto data = static_cast<LPARAM>(tree.GetItemData(item));
    if (tree.GetParentItem(item) != nullptr)
        return parser.IsFolder(data) ? parser.Children(data, false) : std::vector<ChildItem>();
    std::vector<ChildItem> children;
    EntryFacts facts;
    for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        ChildItem entry;
        entry.data = static_cast<LPARAM>(tree.GetItemData(child));
        if (!parser.Counts(entry.data))
            continue;
        parser.ReadFacts(entry.data, facts);
        entry.name = facts.name;
        entry.folder = facts.folder;
        entry.deleted = facts.deleted;
        entry.hasChildren = parser.HasChildren(entry.data);
        children.push_back(std::move(entry));
    }
    return children;
}

void AddExpandPlaceholders(CCheckTreeCtrl& tree, VolumeParser& parser)
{
    RunOnTreeThread([&] {
        ForEachRootLevelItem(tree, [&](HTREEITEM child, int image) {
            if (image != 0 && parser.HasChildren(static_cast<LPARAM>(tree.GetItemData(child))))
                appendPlaceholder(tree, child);
        });
    });
}

std::vector<HTREEITEM> FillFolderItem(CCheckTreeCtrl& tree, VolumeParser& parser, HTREEITEM item,
                                      const FillOptions& options)
{
    std::vector<HTREEITEM> inserted;
    RunOnTreeThread([&] {
        const LPARAM data = static_cast<LPARAM>(tree.GetItemData(item));
        if (!parser.IsFolder(data))
            return;
        if (const HTREEITEM first = tree.GetChildItem(item)) {
            if (options.onlyWithoutChildren || tree.GetItemText(first) != CString(kPlaceholderText))
                return;
            tree.DeleteItem(first);
        }
        const BOOL check = options.copyCheck ? tree.GetCheck(item) : FALSE;
        const int folderIcon = CShellFileInfo::GetFolderIconIndex();
        parser.ForEachChild(data, options.endAtEmptyName, [&](const ChildItem& child) {
            const int icon = child.folder ? folderIcon : CShellFileInfo::SmallFileIconIndex(child.name.str());
            const std::wstring shown = ShownItemText(child.name.str());
            const HTREEITEM added = tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                                    shown.empty() ? child.name.GetString() : shown.c_str(), icon,
                                                    icon, 0, 0, child.data, item, TVI_LAST);
            if (added == nullptr)
                return;
            if (child.folder && child.hasChildren)
                appendPlaceholder(tree, added);
            // New items come unchecked; only a checked folder passes its
            // state on.
            if (check)
                tree.SetCheck(added, TRUE);
            if (options.red && child.red)
                tree.SetItemTextColor(added);
            inserted.push_back(added);
        });
    });
    return inserted;
}

void OnTreeItemExpanding(CCheckTreeCtrl& tree, VolumeParser& parser, HTREEITEM item)
{
    FillFolderItem(tree, parser, item, parser.ExpansionFill());
}
