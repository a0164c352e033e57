// The scan-mode page's disk-image save: the whole virtual disk into a raw
// image file, on a worker thread, with progress, status texts and Stop.
#include "drive_parsing_modes.h"

#include "edition_profile.h"

#include "imaging/app_shared_state.h"
#include "imaging/raw_image_save.h"
#include "platform/win32/file_api.h"
#include "platform/win32/last_error.h"

#include <climits>

using namespace res::scan_mode_page;

namespace {

constexpr UINT64 kMiB = 1u << 20;
constexpr double kBytesPerGiB = 1073741824.0;
// The progress bar moves every 10 MiB.
constexpr UINT64 kProgressStep = 10 * kMiB;

// An image is written under its name plus ".part" until it is whole, so a
// name is taken while either exists.
bool nameTaken(const CString& name) { return _waccess(name, 0) == 0 || _waccess(PartialImagePath(name), 0) == 0; }

} // namespace

CString DiskImageFileName(const CString& folder, const CString& imagePath)
{
    CString name;
    const int slash = imagePath.ReverseFind(L'/');
    if (slash >= 0) {
        const CString image = imagePath.Mid(slash + 1);
        name.Format(L"%s%s%s", folder.GetString(), image.GetString(), L".img");
        for (int n = 1; nameTaken(name) && n < INT_MAX; ++n)
            name.Format(L"%s%d%s%s", folder.GetString(), n, image.GetString(), L".img");
    } else {
        name.Format(L"%s%s", folder.GetString(), L"Recovered_diskimg.img");
        for (int n = 1; nameTaken(name) && n < INT_MAX; ++n)
            name.Format(L"%s%d%s", folder.GetString(), n, L"Recovered_diskimg.img");
    }
    return name;
}

void DriveParsingModes::OnSaveImage()
{
    Report(L"Make sure you have sufficient disk space at saving location of Image File");
    CoInitialize(nullptr);
    BROWSEINFOW browse;
    browse.hwndOwner = m_hWnd;
    browse.lpszTitle = L"Please choose a folder.";
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    wchar_t folder[MAX_PATH] = {};
    bool chosen = false;
    if (PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&browse)) {
        chosen = SHGetPathFromIDListW(list, folder) != FALSE;
        CoTaskMemFree(list);
    }
    CoUninitialize();
    if (!chosen)
        return;

    m_saveFolder = folder;
    if (m_saveFolder.Right(1) != L"/")
        m_saveFolder += L"/";
    savePath = DiskImageFileName(m_saveFolder, imagePath);
    m_savePathEdit.SetWindowText(savePath);
    // A Yes to Stop that came after the last save ended must not end this one.
    stopSave = 0;
    AfxBeginThread(SaveImageThread, this);
}

void DriveParsingModes::OnStopSave()
{
    if (Ask(L"Are you sure to stop the running process?"))
        stopSave = 1;
}

UINT DriveParsingModes::SaveImageThread(LPVOID page)
{
    static_cast<DriveParsingModes*>(page)->saveImage();
    return 0;
}

void DriveParsingModes::enableSaveAndPaging(BOOL enable)
{
    m_next.EnableWindow(enable);
    m_saveImage.EnableWindow(enable);
    m_saveDiskImage.EnableWindow(enable);
    // Back last: once it can be pressed, the save no longer uses the page,
    // whose object a later Next of the image page may delete.
    m_back.EnableWindow(enable);
}

void DriveParsingModes::saveImage()
{
    AppSharedState& state = AppState();
    const EditionProfile& edition = ActiveEdition();
    if (!edition.saveNeedsImagePageChoice || state.g_imagePageId == res::kImagePage) {
        delete state.g_imageReader;
        state.g_imageReader = edition.newImageReader();
    }
    readWriteInterface* reader = state.g_imageReader;
    if (reader == nullptr) {
        Report(edition.informationLostText);
        return;
    }
    enableSaveAndPaging(FALSE);

    // Shows the progress on the page as the save goes.
    class Progress : public RawImageSaveObserver {
    public:
        explicit Progress(DriveParsingModes& page) : m_page(page) {}

        void Begin(UINT64 total) override
        {
            m_page.m_progress.ShowWindow(SW_SHOW);
            m_page.m_stop.ShowWindow(SW_SHOW);
            m_totalMiB.Format(L"%I64u", total / kMiB);
            m_totalGiB.Format(L"%f", static_cast<double>(total) / kBytesPerGiB);
            // The bar counts sectors, in larger units where they exceed its range.
            while (total / m_unit > static_cast<UINT64>(INT_MAX))
                m_unit *= 2;
            m_page.m_progress.SetRange32(0, static_cast<int>(total / m_unit));
            m_page.m_progress.SetPos(0);
        }

        bool StopRequested() override { return m_page.stopSave.exchange(0) != 0; }

        void ChunkSaved(UINT64 saved) override
        {
            // Each 10 MiB step reached moves the bar; a save passing over
            // what the image does not store may reach one between them.
            if (saved / kProgressStep != m_lastStep) {
                m_lastStep = saved / kProgressStep;
                m_page.m_progress.SetPos(static_cast<int>(saved / m_unit));
            }
            CString text;
            text.Format(L"%I64u MB of %s MB or %f GB of %s GB Saved", saved / kMiB, m_totalMiB.GetString(),
                        static_cast<double>(saved) / kBytesPerGiB, m_totalGiB.GetString());
            m_page.m_status.SetWindowText(text);
        }

    private:
        DriveParsingModes& m_page;
        CString m_totalMiB;
        CString m_totalGiB;
        UINT64 m_unit = 512;
        UINT64 m_lastStep = 0;
    };

    if (reader->Open(imagePath)) {
        const UINT64 total = RawDiskImageSize(*reader);
        Progress progress(*this);
        // The name chosen with the folder first; the next free one each
        // time a file takes it before the save can.
        bool chosen = true;
        const RawImageNameChooser chooseName = [&]() {
            if (!chosen) {
                savePath = DiskImageFileName(m_saveFolder, imagePath);
                m_savePathEdit.SetWindowText(savePath);
            }
            chosen = false;
            return savePath;
        };
        const RawImageSaveResult result = SaveRawDiskImage(*reader, total, chooseName, progress);
        switch (result.end) {
        case RawImageSaveEnd::NameTaken:
        case RawImageSaveEnd::NotCreated:
            Report(L"File cannot be Created");
            break;
        case RawImageSaveEnd::DiskFull:
            Report(L"Insufficient Disk Space in saving Location");
            break;
        case RawImageSaveEnd::WriteFailed:
            if (result.error == ERROR_DISK_FULL) {
                Report(L"Insufficient Disk Space in saving Location");
            } else {
                CString text;
                text.Format(L"Error %d while writing in File", static_cast<int>(result.error));
                Report(text);
            }
            break;
        case RawImageSaveEnd::ReadFailed:
        case RawImageSaveEnd::Stopped:
            break;
        case RawImageSaveEnd::Complete:
            m_status.SetWindowText(edition.imageSavedText);
            break;
        }
        const bool incomplete = result.end == RawImageSaveEnd::WriteFailed || result.end == RawImageSaveEnd::ReadFailed ||
                                result.end == RawImageSaveEnd::Stopped;
        if (incomplete && result.path.IsEmpty()) {
            m_status.SetWindowText(L"Image not saved, nothing was kept.");
        } else if (incomplete) {
            CString text;
            text.Format(L"Image not saved completely, the partial image file is kept: %s", result.path.GetString());
            m_status.SetWindowText(text);
        }
    }

    delete reader;
    state.g_imageReader = nullptr;
    state.g_diskSectorCount = 0;
    m_progress.ShowWindow(SW_HIDE);
    m_stop.ShowWindow(SW_HIDE);
    enableSaveAndPaging(TRUE);
}
