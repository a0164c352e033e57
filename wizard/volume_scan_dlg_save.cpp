// The results page's Save: the folder chooser, then every file below the
// selected folder written into the chosen folder, on the user-interface
// thread, while the page shows which file is being written.
#include "volume_scan_dlg.h"

#include "imaging/edition_identity.h"
#include "resources/product_info.h"

#include <new>

void VolumeScanDlg::OnSaveButton()
{
    // The records are not complete, nor to be read, while the worker runs.
    if (workerRunning()) {
        Report(L"Please wait for the running process.");
        return;
    }
    OnBrowseOutputFolder();
    OnSaveSelected();
}

void VolumeScanDlg::OnBrowseOutputFolder()
{
    CoInitialize(nullptr);
    BROWSEINFOW info;
    info.hwndOwner = m_hWnd;
    info.lpszTitle = L"Please choose a folder.";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    wchar_t path[MAX_PATH] = {};
    if (PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info)) {
        if (!SHGetPathFromIDListW(chosen, path))
            path[0] = L'\0';
        CoTaskMemFree(chosen);
    }
    CoUninitialize();
    outputFolderEdit.SetWindowText(path);
}

void VolumeScanDlg::OnSaveSelected()
{
    CString folder;
    outputFolderEdit.GetWindowText(folder);
    if (folder.IsEmpty()) {
        Report(selectOutputFolderText());
        return;
    }
    if (currentParser == nullptr)
        return;
    // Only a folder is saved; the root item carries no record.
    const HTREEITEM selected = tree.GetSelectedItem();
    const LPARAM data = selected != nullptr ? static_cast<LPARAM>(tree.GetItemData(selected)) : 0;
    if (!currentParser->SaveAcceptsFolder(data))
        return;

    // A folder of millions (the orphans of an advanced rebuild) may need
    // more than the process can still hold to be walked: the save then
    // ends with a word instead of ending the program.
    try {
        saveFolder(data, folder);
    } catch (const std::bad_alloc&) {
        currentParser->Frame().outputNames.EndSave();
        Report(L"Not enough memory to go on: the save ended before every file was written.");
    }
}

void VolumeScanDlg::saveFolder(LPARAM data, const CString& folder)
{
    const INT64 files = CountFolderFiles(*currentParser, data);
    progress.SetRange32(0, static_cast<int>(static_cast<UINT32>(files)));
    const CString question = currentParser->SaveQuestion(files);
    const bool yes = IsBrunsolt() ? MessageBox(question.GetString(), nullptr, MB_YESNO) == IDYES
                                  : MessageBox(question.GetString(), kProductCaption,
                                               MB_YESNO | MB_ICONINFORMATION) == IDYES;
    if (!yes)
        return;

    stopRequested = 0;
    OutputNameRegistry& names = currentParser->Frame().outputNames;
    names.BeginSave(folder);
    const FolderSaveCounts counts = DumpFolder(*currentParser, data, folder, this);
    names.EndSave();

    progress.SetPos(static_cast<int>(static_cast<UINT32>(files)));
    CString done = currentParser->SaveDoneText();
    if (counts.failed != 0)
        done.AppendFormat(L"\nFiles not written whole: %lld", counts.failed);
    Report(done.GetString());
}

bool VolumeScanDlg::StopRequested() { return stopRequested.load() != 0; }

void VolumeScanDlg::Position(INT64 saved) { progress.SetPos(static_cast<int>(static_cast<UINT32>(saved))); }

void VolumeScanDlg::Saving(const CString& target, const CString& sizeText)
{
    statusText.SetWindowText((L"saving File  " + target).GetString());
    fileSizeText.SetWindowText((L"File size: " + sizeText).GetString());
}

void VolumeScanDlg::Saved() { fileSizeText.SetWindowText(L""); }
