/*
 * Runs the image page. Browse lets the user choose an image file. Unless the edition offers a
 * disk-type choice and the fixed type is checked, it marks the image as browsed, installs a fresh
 * reader and asks the edition to show the image's information. ShowVhdxInformation and
 * ReadVhdxInfo do that step for VHDX: the header is checked and its size is published to
 * g_diskSectorCount, or the shown values and the count are cleared. Next requires a path that
 * exists and opens the scan-mode page, keeping only the newest such page in g_pDriveParsingModes.
 */
#include "vhd_input_dialog.h"

#include "drive_parsing_modes.h"
#include "edition_profile.h"
#include "image_file_access.h"
#include "page_pointers.h"

#include "imaging/app_shared_state.h"
#include "imaging/file_read_seek_vhdx.h"
#include "imaging/vhdx_layout.h"
#include "resources/resource_ids.h"

#include "platform/win32/cfile.h"
#include "platform/win32/file_api.h"

using namespace res::image_page;

BEGIN_MESSAGE_MAP(VhdInputDialog, WizardPage)
    ON_BN_CLICKED(kBrowse, &VhdInputDialog::OnBrowse)
    ON_BN_CLICKED(kNext, &VhdInputDialog::OnNext)
    ON_BN_CLICKED(res::kCloseBox, &VhdInputDialog::OnCloseBox)
    ON_BN_CLICKED(kDynamicDisk, &VhdInputDialog::OnDynamicDisk)
    ON_BN_CLICKED(kFixedDisk, &VhdInputDialog::OnFixedDisk)
END_MESSAGE_MAP()

VhdInputDialog::VhdInputDialog(CWnd* parent) : WizardPage(res::kImagePage, parent) {}

void VhdInputDialog::DoDataExchange(CDataExchange* exchange)
{
    WizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kPathEdit, m_pathEdit);
    DDX_Control(exchange, kNext, m_nextButton);
    DDX_Control(exchange, kDynamicDisk, m_dynamicDisk);
    DDX_Control(exchange, kFixedDisk, m_fixedDisk);
}

BOOL VhdInputDialog::OnInitDialog()
{
    WizardPage::OnInitDialog();
    m_nextButton.SetWindowText(L"Next");
    SetUpImageButton(m_nextButton, L"Next", res::kNextImage);
    AppState().g_reopenImage = 0;
    // The path edit is read-only to the user; only Browse and the disk-type buttons change it.
    m_pathEdit.EnableWindow(FALSE);
    ShowInformation(false);
    // Editions offering a disk-type choice start with the dynamic type checked and an empty path.
    if (ActiveEdition().templates->diskTypeChoice)
        OnDynamicDisk();
    return TRUE;
}

void VhdInputDialog::ShowInformation(bool show)
{
    for (int id : kInformationStatics)
        GetDlgItem(id)->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void VhdInputDialog::ShowPath(const CString& path) { m_pathEdit.SetWindowText(path); }

void VhdInputDialog::OnDynamicDisk()
{
    m_dynamicDisk.SetCheck(BST_CHECKED);
    m_fixedDisk.SetCheck(BST_UNCHECKED);
    // Switching type empties the path, so a file chosen for the other type cannot reach Next.
    m_pathEdit.SetWindowText(L"");
}

void VhdInputDialog::OnFixedDisk()
{
    m_pathEdit.SetWindowText(L"");
    m_dynamicDisk.SetCheck(BST_UNCHECKED);
    m_fixedDisk.SetCheck(BST_CHECKED);
    ShowInformation(false);
}

void VhdInputDialog::OnBrowse()
{
    const EditionProfile& edition = ActiveEdition();
    BeginWaitCursor();
    // COM is initialized only for the file dialog and released right after it.
    CoInitialize(nullptr);
    CFileDialog dialog(TRUE, nullptr, nullptr, edition.imageFileDialogFlags, edition.imageFileFilter, this, 0, TRUE);
    const bool chosen = dialog.DoModal() == IDOK;
    const CString path = chosen ? dialog.GetPathName() : CString();
    if (chosen)
        m_pathEdit.SetWindowText(path);
    CoUninitialize();
    EndWaitCursor();

    // Brunsolt reads dynamic VHDs only: a fixed disk's path is taken and
    // nothing is read, so the later pages have no reader for it.
    if (edition.templates->diskTypeChoice && m_fixedDisk.GetCheck() == BST_CHECKED) {
        if (chosen)
            imagePath = path;
        return;
    }
    // imageType is set to 1 even when the dialog was cancelled. It is what the volume list page's
    // applyReaderRule checks before replacing the reader.
    imageType = 1;
    if (!chosen)
        return;

    AppSharedState& state = AppState();
    // Together with imageType, this page id makes applyReaderRule build a new reader for the
    // volume list page.
    state.g_imagePageId = res::kImagePage;
    imagePath = path;
    // The header is read with an unopened reader in place.
    delete state.g_imageReader;
    state.g_imageReader = edition.newImageReader();
    edition.showImageInformation(*this);
}

void ShowVhdxInformation(VhdInputDialog& page)
{
    if (!ReadVhdxInfo(&page, page.imagePath))
        return;  // the volume list page replaces the reader
    // The path is shown only after the header passed every check.
    page.ShowPath(page.imagePath);
    page.ShowInformation(true);
    AppSharedState& state = AppState();
    // After a successful read the reader is removed. The volume list page builds its own, because
    // imageType and g_imagePageId were set in OnBrowse.
    delete state.g_imageReader;
    state.g_imageReader = nullptr;
}

void VhdInputDialog::OnNext()
{
    CString path;
    m_pathEdit.GetWindowText(path);
    // Mode 0 of _waccess tests only that the path exists. An empty path fails here.
    if (_waccess(path, 0) != 0) {
        Report(L"Please select valid path to continue the recovery process.");
        return;
    }
    DriveParsingModes* next = NewScanModePage();
    if (next == nullptr)
        return;
    // The page of an earlier Next lost its window to its Back; only the
    // newest is kept.
    if (g_pDriveParsingModes != next)
        delete g_pDriveParsingModes;
    g_pDriveParsingModes = next;
    // The scan-mode page is told it came from the image page before it is shown.
    next->prevPageId = res::kImagePage;
    ShowNextPage(*next, res::kScanModePage);
}

DriveParsingModes* VhdInputDialog::NewScanModePage() { return new DriveParsingModes; }

void VhdInputDialog::OnCloseBox()
{
    // Closing from this page cancels it after confirmation and calls no EndProgram.
    if (ConfirmCloseApplication())
        OnCancel();
}

namespace {

// A header that could not be read leaves nothing of an earlier image: not
// on the page, and not its disk size for the later pages.
void ForgetImageInformation(VhdInputDialog& page)
{
    page.ShowInformation(false);
    for (int id : {kVersionValue, kSizeValue, kSectorsValue, kHeadsValue, kCylindersValue})
        page.SetDlgItemText(id, L"");
    // A zero sector count means no image size is known to the later pages.
    AppState().g_diskSectorCount = 0;
}

} // namespace

bool ReadVhdxInfo(VhdInputDialog* page, const CString& path)
{
    // Example: "disk.vhd" ends in ".vhd" and is rejected. Paths of three characters or fewer pass
    // this check and go on to the open.
    if (path.GetLength() > 3 && path.Right(4).CompareNoCase(L"vhdx") != 0) {
        ForgetImageInformation(*page);
        page->Report(L"Please select valid vhdx file to continue the recovery process.");
        return false;
    }
    AppSharedState& state = AppState();
    CFile file;
    if (!OpenImageFile(file, path)) {
        ForgetImageInformation(*page);
        return false;
    }
    const UINT64 fileLength = file.GetLength();

    // Every header field is checked against the file as the reader does.
    const ImageByteSource source = [&file](UINT64 offset, void* buffer, std::size_t length) {
        return ReadFileAt(file, offset, buffer, length);
    };
    VhdxLayout layout;
    // The version field is shown even for a header that fails. ForgetImageInformation then clears
    // it again.
    const bool sound = ReadVhdxLayout(source, fileLength, layout);
    CString text;
    text.Format(L"%ld", static_cast<LONG>(layout.headerVersion));
    page->SetDlgItemText(kVersionValue, text);
    if (!sound) {
        ForgetImageInformation(*page);
        page->Report(L"Region entry corrupt");
        return false;
    }
    // Example: a 10737418240-byte virtual disk gives 20971520 sectors of 512 bytes.
    state.g_diskSectorCount = layout.virtualDiskSize / 512;
    page->SetDlgItemText(kSectorsValue, L"N/A");
    page->SetDlgItemText(kHeadsValue, L"N/A");
    page->SetDlgItemText(kCylindersValue, L"N/A");
    // The size is shown in whole mebibytes, truncated: 10737418240 bytes shows as 10240 MB.
    text.Format(L"%I64u MB", static_cast<UINT64>(static_cast<double>(layout.virtualDiskSize) / 1048576.0));
    page->SetDlgItemText(kSizeValue, text);
    if (layout.HasParent())
        page->Report(L"This is a differencing VHDX.");
    file.Close();
    return true;
}
