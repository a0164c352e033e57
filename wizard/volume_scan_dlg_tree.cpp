// The results page's lazy tree and its file list: a folder gets its
// children when it is first expanded, its label clicked or double-clicked;
// a label click lists the folder's files with their times, sizes and
// attribute letters; a double click on a file saves it; a click on a row's
// check box checks the file's tree item. While the worker runs these
// handlers do nothing: the records are not complete before it ends.
#include "volume_scan_dlg.h"

#include "filesystems/dispatch/tree_expansion.h"
#include "imaging/edition_identity.h"
#include "platform/ui/list_view.h"

namespace {

LPARAM itemData(CCheckTreeCtrl& tree, HTREEITEM item) { return static_cast<LPARAM>(tree.GetItemData(item)); }

// The file list's six columns.
constexpr std::size_t kFileListColumns = 6;

} // namespace

void VolumeScanDlg::OnTreeItemExpanding(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (workerRunning() || currentParser == nullptr)
        return;
    const HTREEITEM item = reinterpret_cast<const NMTREEVIEWW*>(header)->itemNew.hItem;
    if (item == nullptr || !currentParser->IsFolder(itemData(tree, item)))
        return;
    const FolderFill fill = ::OnTreeItemExpanding(tree, *currentParser, item);
    tellLeftOutOfTree(fill.inserted.size(), fill.leftOut);
    if (currentParser->ExpansionFill().emptiesFileList && tree.ItemHasChildren(item))
        emptyFileList();
}

void VolumeScanDlg::tellLeftOutOfTree(UINT64 shown, UINT64 leftOut)
{
    if (m_tallyingFills) {
        m_fillsShown += shown;
        m_fillsLeftOut += leftOut;
        return;
    }
    if (leftOut != 0)
        Report(TreeShortOfMemoryNote(shown, shown + leftOut).GetString());
}

void VolumeScanDlg::tellLeftOutOfList(UINT64 listed, UINT64 leftOut)
{
    if (leftOut == 0)
        return;
    CString text;
    text.Format(L"Not enough memory to list every file: %llu of the %llu files are listed.",
                static_cast<unsigned long long>(listed), static_cast<unsigned long long>(listed + leftOut));
    Report(text.GetString());
}

void VolumeScanDlg::emptyFileList()
{
    fileList.DeleteAllItems();
    if (currentParser != nullptr)
        currentParser->Frame().viewRoom.Give(m_listRowBytes);
    m_listRowBytes = 0;
}

bool VolumeScanDlg::takeListRowBytes(const CString& name, const FileDetails& details, const CString& size)
{
    const UINT64 bytes = ui::ListViewRowBytes(
        kFileListColumns,
        {static_cast<std::size_t>(name.GetLength()), static_cast<std::size_t>(details.creationTime.GetLength()),
         static_cast<std::size_t>(details.lastAccessTime.GetLength()),
         static_cast<std::size_t>(details.lastModificationTime.GetLength()), static_cast<std::size_t>(size.GetLength()),
         static_cast<std::size_t>(details.attributes.GetLength())});
    if (!currentParser->Frame().viewRoom.Take(bytes))
        return false;
    m_listRowBytes += bytes;
    return true;
}

bool VolumeScanDlg::addFileRow(int row, HTREEITEM item, LPARAM data)
{
    const CString name = tree.GetItemText(item);
    const FileDetails details = currentParser->Details(data);
    const CString size = currentParser->SizeText(data);
    if (!takeListRowBytes(name, details, size))
        return false;
    const int index =
        fileList.InsertItem(LVIF_TEXT | LVIF_PARAM, row, name.GetString(), 0, 0, 0, reinterpret_cast<LPARAM>(item));
    if (index < 0)
        return true;
    fileList.SetItemText(index, 1, details.creationTime.GetString());
    fileList.SetItemText(index, 2, details.lastAccessTime.GetString());
    fileList.SetItemText(index, 3, details.lastModificationTime.GetString());
    fileList.SetItemText(index, 4, size.GetString());
    fileList.SetItemText(index, 5, details.attributes.GetString());
    return true;
}

bool VolumeScanDlg::addNameRow(int row, HTREEITEM item)
{
    const CString name = tree.GetItemText(item);
    // Its other columns stay empty.
    if (!takeListRowBytes(name, FileDetails(), CString()))
        return false;
    fileList.InsertItem(LVIF_TEXT | LVIF_PARAM, row, name.GetString(), 0, 0, 0, reinterpret_cast<LPARAM>(item));
    return true;
}

void VolumeScanDlg::listChildRows(HTREEITEM item, const std::function<bool(HTREEITEM child)>& listed,
                                  const std::function<bool(int row, HTREEITEM child)>& addRow)
{
    int row = 0;
    UINT64 leftOut = 0;
    for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        if (!listed(child))
            continue;
        // Once a row finds no room the rest are only counted.
        if (leftOut != 0 || !addRow(row, child))
            ++leftOut;
        else
            ++row;
    }
    tellLeftOutOfList(static_cast<UINT64>(row), leftOut);
}

LRESULT VolumeScanDlg::OnTreeLabelClicked(WPARAM /*flags*/, LPARAM raw)
{
    const auto item = reinterpret_cast<HTREEITEM>(raw);
    if (workerRunning() || currentParser == nullptr || item == nullptr)
        return 0;
    const LPARAM data = itemData(tree, item);
    if (currentParser->IsFolder(data)) {
        const FolderFill fill = FillFolderItem(tree, *currentParser, item, currentParser->LabelClickFill());
        tellLeftOutOfTree(fill.inserted.size(), fill.leftOut);
        // An empty folder leaves the list as it was.
        if (!tree.ItemHasChildren(item))
            return 0;
        emptyFileList();
        searchView = 0;
        listChildRows(
            item, [&](HTREEITEM child) { return currentParser->IsListedFile(itemData(tree, child)); },
            [&](int row, HTREEITEM child) { return addFileRow(row, child, itemData(tree, child)); });
    } else if (currentParser->IsShownAlone(data)) {
        emptyFileList();
        searchView = 0;
        tellLeftOutOfList(0, addFileRow(0, item, data) ? 0 : 1);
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
        // The folder and each sub-folder opened below are told as one.
        m_tallyingFills = true;
        m_fillsShown = 0;
        m_fillsLeftOut = 0;
        const FolderFill fill = FillFolderItem(tree, *currentParser, item, currentParser->DoubleClickFill());
        tellLeftOutOfTree(fill.inserted.size(), fill.leftOut);
        for (const HTREEITEM added : fill.inserted) {
            // A sub-folder with a placeholder is opened and closed at once,
            // so it holds its own children too.
            if (tree.ItemHasChildren(added)) {
                tree.Expand(added, TVE_EXPAND);
                tree.Expand(added, TVE_COLLAPSE);
            }
        }
        m_tallyingFills = false;
        tellLeftOutOfTree(m_fillsShown, m_fillsLeftOut);
        if (!tree.ItemHasChildren(item))
            return;
        emptyFileList();
        listChildRows(
            item,
            [&](HTREEITEM child) {
                int image = 0;
                int selected = 0;
                tree.GetItemImage(child, image, selected);
                return image != folderIconIndex;
            },
            [&](int row, HTREEITEM child) { return addNameRow(row, child); });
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
