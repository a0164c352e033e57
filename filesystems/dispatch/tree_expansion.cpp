/*
 * Fills the results tree lazily. ForEachRootLevelItem walks the root item's direct children.
 * AddExpandPlaceholders uses it after the parse to give each folder with children a placeholder
 * child, and FillFolderItem later swaps that placeholder for the real children. Tree changes go
 * through RunOnTreeThread. Every inserted item first pays its bytes from the parser frame's
 * viewRoom, so the tree stops growing once that budget is spent and the remaining children are
 * only counted.
 */
#include "tree_expansion.h"

#include "filesystems/common/parser_frame.h"
#include "filesystems/common/tree_thread.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/controls/shell_file_info.h"

namespace {

// A placeholder uses image 1 for both its normal and selected states.
void appendPlaceholder(CCheckTreeCtrl& tree, HTREEITEM folder) { tree.InsertItem(kPlaceholderText, 1, 1, folder); }

// The cost of one placeholder, taken from viewRoom before each one is inserted.
UINT64 placeholderBytes() { return CCheckTreeCtrl::ItemBytes(kPlaceholderText); }

} // namespace

void ForEachRootLevelItem(CCheckTreeCtrl& tree, const std::function<void(HTREEITEM item, int image)>& visit)
{
    const HTREEITEM root = tree.GetRootItem();
    if (root == nullptr)
        return;
    // Only direct children of the root item are visited; deeper items never reach the visitor.
    for (HTREEITEM child = tree.GetChildItem(root); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        int image = 0;
        int selected = 0;
        // The selected image is read but not passed on; only the normal image reaches the visitor.
        tree.GetItemImage(child, image, selected);
        visit(child, image);
    }
}

std::vector<ChildItem> ItemChildren(CCheckTreeCtrl& tree, VolumeParser& parser, HTREEITEM item)
{
    if (item == nullptr)
        return {};
    const auto data = static_cast<LPARAM>(tree.GetItemData(item));
    // An item below the root stands for a record, so its children come from the parser; a
    // non-folder gives an empty list.
    if (tree.GetParentItem(item) != nullptr)
        return parser.IsFolder(data) ? parser.Children(data, false) : std::vector<ChildItem>();
    // The root item stands for no record, so its children are built from the tree items
    // themselves, skipping any whose data the parser does not count.
    std::vector<ChildItem> children;
    // One EntryFacts is reused for every child; ReadFacts refills it each time.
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
            // Without room for its placeholder a folder shows no button;
            // a click on its label still fills it.
            if (image != 0 && parser.HasChildren(static_cast<LPARAM>(tree.GetItemData(child))) &&
                parser.Frame().viewRoom.Take(placeholderBytes()))
                appendPlaceholder(tree, child);
        });
    });
}

FolderFill FillFolderItem(CCheckTreeCtrl& tree, VolumeParser& parser, HTREEITEM item, const FillOptions& options)
{
    FolderFill fill;
    RunOnTreeThread([&] {
        const LPARAM data = static_cast<LPARAM>(tree.GetItemData(item));
        if (!parser.IsFolder(data))
            return;
        // With onlyWithoutChildren, any existing child stops the fill. Otherwise only a
        // placeholder first child is deleted before filling; any other first child means the
        // folder was filled before.
        if (const HTREEITEM first = tree.GetChildItem(item)) {
            if (options.onlyWithoutChildren || tree.GetItemText(first) != CString(kPlaceholderText))
                return;
            tree.DeleteItem(first);
        }
        // The folder's check state is read once, before any child goes in, and is used only when
        // copyCheck asks for it.
        const BOOL check = options.copyCheck ? tree.GetCheck(item) : FALSE;
        const int folderIcon = CShellFileInfo::GetFolderIconIndex();
        ViewRoom& room = parser.Frame().viewRoom;
        const UINT64 placeholder = placeholderBytes();
        parser.ForEachChild(data, options.endAtEmptyName, [&](const ChildItem& child) {
            // Once a child finds no room the rest are only counted: the
            // folder shows its first children, in order.
            if (fill.leftOut != 0) {
                ++fill.leftOut;
                return;
            }
            const bool withPlaceholder = child.folder && child.hasChildren;
            // The item, its place in the list of items inserted (which
            // may be growing to twice its size), and its placeholder.
            const UINT64 bytes = CCheckTreeCtrl::ItemBytes(child.name.str()) + 3 * sizeof(HTREEITEM) +
                                 (withPlaceholder ? placeholder : 0);
            // For example, a folder child with children costs its name's ItemBytes, plus three
            // handle sizes (24 bytes with 8-byte handles), plus one placeholder. When Take
            // refuses, that child starts the left-out count.
            if (!room.Take(bytes)) {
                ++fill.leftOut;
                return;
            }
            const int icon = child.folder ? folderIcon : CShellFileInfo::SmallFileIconIndex(child.name.str());
            // When ShownItemText gives an empty string, the raw name is shown instead.
            const std::wstring shown = ShownItemText(child.name.str());
            const HTREEITEM added = tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                                    shown.empty() ? child.name.GetString() : shown.c_str(), icon,
                                                    icon, 0, 0, child.data, item, TVI_LAST);
            // A failed insert leaves no trace in the result: it is neither in inserted nor counted
            // in leftOut.
            if (added == nullptr)
                return;
            if (withPlaceholder)
                appendPlaceholder(tree, added);
            // New items come unchecked; only a checked folder passes its
            // state on.
            if (check)
                tree.SetCheck(added, TRUE);
            // Red text needs both the option and the child's own red flag.
            if (options.red && child.red)
                tree.SetItemTextColor(added);
            fill.inserted.push_back(added);
        });
    });
    return fill;
}

FolderFill OnTreeItemExpanding(CCheckTreeCtrl& tree, VolumeParser& parser, HTREEITEM item)
{
    // Expanding and collapsing both come here; the first-child rule leaves an already filled
    // folder as it is.
    return FillFolderItem(tree, parser, item, parser.ExpansionFill());
}

CString TreeShortOfMemoryNote(UINT64 shown, UINT64 found)
{
    // Both counts are cast to unsigned long long to match %llu.
    CString text;
    text.Format(L"Not enough memory to show every entry: %llu of the %llu entries found are shown.",
                static_cast<unsigned long long>(shown), static_cast<unsigned long long>(found));
    return text;
}
