// The results page's lazy tree and its file list: a folder gets its
// children when it is first expanded, its label clicked or double-clicked;
// a label click lists the folder's files with their times, sizes and
// attribute letters; a double click on a file saves it; a click on a row's
// check box checks the file's tree item. While the worker runs these
// handlers do nothing: the records are not complete before it ends.
#include "volume_scan_dlg.h"

#include "filesystems/dispatch/tree_expansion.h"
#include "imaging/edition_identity.h"

namespace {

LPARAM itemData(CCheckTreeCtrl& tree, HTREEITEM item) { return static_cast<LPARAM>(tree.GetItemData(item)); }

} // namespace

void VolumeScanDlg::OnTreeItemExpanding(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (workerRunning() || currentParser == nullptr)
        return;
    const HTREEITEM item = reinterpret_cast<const NMTREEVIEWW*>(header)->itemNew.hItem;
    if (item == nullptr || !currentParser->IsFolder(itemData(tree, item)))
        return;
    ::OnTreeItemExpanding(tree, *currentParser, item);
    if (currentParser->ExpansionFill().emptiesFileList && tree.ItemHasChildren(item))
        fileList.DeleteAllItems();
}

void VolumeScanDlg::addFileRow(int row, HTREEITEM item, LPARAM data)
{
    const int index = fileList.InsertItem(LVIF_TEXT | LVIF_PARAM, row, tree.GetItemText(item).GetString(), 0, 0, 0,
                                          reinterpret_cast<LPARAM>(item));
    if (index < 0)
        return;
    const FileDetails details = currentParser->Details(data);
    fileList.SetItemText(index, 1, details.creationTime.GetString());
    fileList.SetItemText(index, 2, details.lastAccessTime.GetString());
    fileList.SetItemText(index, 3, details.lastModificationTime.GetString());
    fileList.SetItemText(index, 4, currentParser->SizeText(data).GetString());
    fileList.SetItemText(index, 5, details.attributes.GetString());
}

void VolumeScanDlg::addNameRow(int row, HTREEITEM item)
{
    fileList.InsertItem(LVIF_TEXT | LVIF_PARAM, row, tree.GetItemText(item).GetString(), 0, 0, 0,
                        reinterpret_cast<LPARAM>(item));
}

LRESULT VolumeScanDlg::OnTreeLabelClicked(WPARAM /*flags*/, LPARAM raw)
{
    const auto item = reinterpret_cast<HTREEITEM>(raw);
    if (workerRunning() || currentParser == nullptr || item == nullptr)
        return 0;
    const LPARAM data = itemData(tree, item);
    if (currentParser->IsFolder(data)) {
        FillFolderItem(tree, *currentParser, item, currentParser->LabelClickFill());
        // An empty folder leaves the list as it was.
        if (!tree.ItemHasChildren(item))
            return 0;
        fileList.DeleteAllItems();
        searchView = 0;
        int row = 0;
        for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
            const LPARAM childData = itemData(tree, child);
            if (currentParser->IsListedFile(childData))
                addFileRow(row++, child, childData);
        }
    } else if (currentParser->IsShownAlone(data)) {
        fileList.DeleteAllItems();
        searchView = 0;
        addFileRow(0, item, data);
    }
    return 0;
}

void VolumeScanDlg::OnTreeDblClk(NMHDR* /*header*/, LRESULT* result)
{
    // The tree goes on to expand or collapse the item itself.
    *result = 0;
    if (workerRunning() || currentParser == nullptr)
        return;
    const HTREEITEM item = tree.GetSelectedItem();
    if (item == nullptr)
        return;
    const LPARAM data = itemData(tree, item);
    if (currentParser->IsFolder(data)) {
        for (const HTREEITEM added : FillFolderItem(tree, *currentParser, item, currentParser->DoubleClickFill())) {
            // A sub-folder with a placeholder is opened and closed at once,
            // so it holds its own children too.
            if (tree.ItemHasChildren(added)) {
                tree.Expand(added, TVE_EXPAND);
                tree.Expand(added, TVE_COLLAPSE);
            }
        }
        if (!tree.ItemHasChildren(item))
            return;
        fileList.DeleteAllItems();
        int row = 0;
        for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
            int image = 0;
            int selected = 0;
            tree.GetItemImage(child, image, selected);
            if (image != folderIconIndex)
                addNameRow(row++, child);
        }
    } else if (currentParser->IsSavedByDoubleClick(data)) {
        saveOneFile(item, data);
    }
}

const wchar_t* VolumeScanDlg::selectOutputFolderText() const
{
    return IsBrunsolt() ? L"Please select valid output folder" : L"Select output folder";
}

// A double-clicked file goes into the output folder the last Save chose,
// under the name a Save of its folder gives it.
void VolumeScanDlg::saveOneFile(HTREEITEM item, LPARAM data)
{
    CString folder;
    outputFolderEdit.GetWindowText(folder);
    if (folder.IsEmpty()) {
        Report(selectOutputFolderText());
        return;
    }
    CString path;
    // A file without data makes no file and loses nothing: not a failure.
    const bool writes = currentParser->SaveWritesFile(data);
    const std::vector<ChildItem> siblings = ItemChildren(tree, *currentParser, tree.GetParentItem(item));
    const bool saved = SaveFileAmong(*currentParser, data, siblings, folder, &path);
    CString text;
    if (writes && !saved) {
        // Never a silent loss, nor a loss told as a success.
        text.Format(kFileNotWrittenText, path.GetString());
        Report(text.GetString());
        return;
    }
    const SavedFileMessage message = currentParser->Row().doubleClickMessage;
    if (message == SavedFileMessage::None)
        return;
    text.Format(kFileDumpedText, path.GetString());
    if (message == SavedFileMessage::DefaultCaption)
        MessageBox(text.GetString(), nullptr, MB_OK);
    else
        Report(text.GetString());
}

void VolumeScanDlg::OnListClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (workerRunning() || searchView.load() != 0)
        return;
    LVHITTESTINFO hit;
    hit.pt = reinterpret_cast<const NMITEMACTIVATE*>(header)->ptAction;
    const int row = fileList.HitTest(&hit);
    if (row < 0 || (hit.flags & LVHT_ONITEMSTATEICON) == 0)
        return;
    const auto item = reinterpret_cast<HTREEITEM>(fileList.GetItemData(row));
    if (item == nullptr)
        return;
    // The row's box flips after this notification: the tree takes the
    // state the row is about to get.
    const UINT state = fileList.GetItemState(row, LVIS_STATEIMAGEMASK) >> 12;
    tree.SetCheck(item, state == 1 ? TRUE : FALSE);
}
