#include "vhd_input_dialog.h"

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
END_MESSAGE_MAP()

VhdInputDialog::VhdInputDialog(CWnd* parent) : WizardPage(res::kImagePage, parent) {}

void VhdInputDialog::DoDataExchange(CDataExchange* exchange)
{
    WizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kPathEdit, m_pathEdit);
    DDX_Control(exchange, kNext, m_nextButton);
}

BOOL VhdInputDialog::OnInitDialog()
{
    WizardPage::OnInitDialog();
    m_nextButton.SetWindowText(L"Next");
    SetUpImageButton(m_nextButton, L"Next", res::kNextImage);
    AppState().g_reopenImage = 0;
    m_pathEdit.EnableWindow(FALSE);
    ShowInformation(false);
    return TRUE;
}

void VhdInputDialog::ShowInformation(bool show)
{
    for (int id : kInformationStatics)
        GetDlgItem(id)->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void VhdInputDialog::OnBrowse()
{
    BeginWaitCursor();
    CoInitialize(nullptr);
    CFileDialog dialog(TRUE, nullptr, nullptr,
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST | OFN_ENABLESIZING,
                       L".VHDX Files (*.vhdx)|*vhdx||", this, 0, TRUE);
    const bool chosen = dialog.DoModal() == IDOK;
    const CString path = chosen ? dialog.GetPathName() : CString();
    if (chosen)
        m_pathEdit.SetWindowText(path);
    CoUninitialize();
    EndWaitCursor();
    imageType = 1;
    if (!chosen)
        return;

    AppSharedState& state = AppState();
    state.g_imagePageId = res::kImagePage;
    imagePath = path;
    // The header is read with a reader in place that is not opened; the
    // volume list page replaces it when the reading fails.
    delete state.g_imageReader;
    state.g_imageReader = new FileReadSeekVHDX;
    if (ReadVhdxInfo(this, imagePath)) {
        m_pathEdit.SetWindowText(imagePath);
        ShowInformation(true);
        delete state.g_imageReader;
        state.g_imageReader = nullptr;
    }
}

void VhdInputDialog::OnNext()
{
    CString path;
    m_pathEdit.GetWindowText(path);
    if (_waccess(path, 0) != 0) {
        Report(L"Please select valid path to continue the recovery process.");
        return;
    }
    if (CDialog* next = NewScanModePage())
        ShowNextPage(*next, res::kScanModePage);
}

CDialog* VhdInputDialog::NewScanModePage() { return nullptr; }

void VhdInputDialog::OnCloseBox()
{
    if (ConfirmCloseApplication())
        OnCancel();
}

bool ReadVhdxInfo(VhdInputDialog* page, const CString& path)
{
    if (path.GetLength() > 3 && path.Right(4).CompareNoCase(L"vhdx") != 0) {
        page->Report(L"Please select valid vhdx file to continue the recovery process.");
        return false;
    }
    AppSharedState& state = AppState();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) {
        // What the page showed belongs to an earlier image.
        page->ShowInformation(false);
        state.g_diskSectorCount = 0;
        return false;
    }
    const UINT64 fileLength = file.GetLength();
    if (state.g_imageReader != nullptr)
        state.g_imageReader->imageFileLength = fileLength;

    // Every header field is checked against the file as the reader does.
    const ImageByteSource source = [&file](UINT64 offset, void* buffer, std::size_t length) -> std::size_t {
        std::size_t done = 0;
        try {
            file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
            while (done < length) {
                const UINT got = file.Read(static_cast<BYTE*>(buffer) + done, static_cast<UINT>(length - done));
                if (got == 0)
                    break;
                done += got;
            }
        } catch (CFileException* error) {
            error->Delete();
        }
        return done;
    };
    VhdxLayout layout;
    const bool sound = ReadVhdxLayout(source, fileLength, layout);
    CString text;
    text.Format(L"%ld", static_cast<LONG>(layout.headerVersion));
    page->SetDlgItemText(kVersionValue, text);
    if (!sound) {
        page->Report(L"Region entry corrupt");
        return false;
    }
    state.g_diskSectorCount = layout.virtualDiskSize / 512;
    page->SetDlgItemText(kSectorsValue, L"N/A");
    page->SetDlgItemText(kHeadsValue, L"N/A");
    page->SetDlgItemText(kCylindersValue, L"N/A");
    text.Format(L"%I64u MB", static_cast<UINT64>(static_cast<double>(layout.virtualDiskSize) / 1048576.0));
    page->SetDlgItemText(kSizeValue, text);
    if (layout.HasParent())
        page->Report(L"This is a differencing VHDX.");
    file.Close();
    return true;
}
