#include "read_vhd_info.h"

#include "imaging/app_shared_state.h"
#include "imaging/byte_view.h"
#include "imaging/file_read_seek_vhd.h"
#include "platform/win32/cfile.h"
#include "resources/resource_ids.h"
#include "wizard/image_file_access.h"

#include <array>

namespace {

constexpr UINT32 kDynamicDiskType = 3;

} // namespace

bool ReadVhdInfo(const CString& path, VhdInputDialog* page)
{
    using namespace res::image_page;
    if (!HasVhdExtension(path)) {
        page->Report(L"Please select valid vhd file to continue the recovery process.");
        return false;
    }
    CFile file;
    if (!OpenImageFile(file, path))
        return true;

    std::array<BYTE, 512> footer{};
    const ByteView view(footer.data(), ReadFileAt(file, 0, footer.data(), footer.size()));
    // The dynamic disk header that follows is not used.
    std::array<BYTE, 1024> header{};
    ReadFileAt(file, footer.size(), header.data(), header.size());
    file.Close();

    // Only a dynamic VHD keeps a copy of its footer in its first sector;
    // numbers read from any other file's first sector would mean nothing.
    if (!view.equals(0, "conectix", 8) || view.be32(60) != kDynamicDiskType) {
        page->Report(L"Please select valid vhd file to continue the recovery process.");
        page->ShowInformation(false);
        return false;
    }
    CString text;
    text.Format(L"%ld", static_cast<LONG>(view.be32(12)));
    page->SetDlgItemText(kVersionValue, text);
    text.Format(L"%I64u MB", view.be64(40) / 1048576);
    page->SetDlgItemText(kSizeValue, text);
    text.Format(L"%d", static_cast<int>(view.be16(56)));
    page->SetDlgItemText(kCylindersValue, text);
    text.Format(L"%d", static_cast<int>(view.u8(58)));
    page->SetDlgItemText(kHeadsValue, text);
    text.Format(L"%d", static_cast<int>(view.u8(59)));
    page->SetDlgItemText(kSectorsValue, text);
    return true;
}

void ShowVhdInformation(VhdInputDialog& page)
{
    const bool vhdName = HasVhdExtension(page.imagePath);
    const bool shown = ReadVhdInfo(page.imagePath, &page);
    page.ShowPath(page.imagePath);
    // A file that is not a dynamic VHD shows no numbers; a name that is not
    // a VHD's leaves what was shown before.
    page.ShowInformation(shown || !vhdName);
    AppSharedState& state = AppState();
    delete state.g_imageReader;
    state.g_imageReader = nullptr;
}
