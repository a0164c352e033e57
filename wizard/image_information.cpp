/*
 * Fills the image page's information statics from a VDI header or a VMDK descriptor. ReadVdiInfo
 * checks the extension, reads up to 472 header bytes through OpenImageFile and shows fields at
 * fixed offsets. ReadVmdkInfo checks the sparse header's magic, locates the descriptor with
 * LocateVmdkDescriptor, reads that text and lets ParseVmdkDescriptor supply the strings shown.
 * Sizes are shown in MB.
 */
#include "image_information.h"

#include "edition_profile.h"
#include "image_file_access.h"

#include "imaging/byte_view.h"
#include "imaging/vmdk_descriptor.h"
#include "platform/win32/cfile.h"
#include "resources/resource_ids.h"

#include <array>
#include <string>

using namespace res::image_page;

namespace {

constexpr UINT32 kVmdkSparseMagic = 0x564D444Bu;  // "KDMV"

void showSize(VhdInputDialog* page, UINT64 mebibytes)
{
    CString text;
    text.Format(L"%I64u MB", mebibytes);
    page->SetDlgItemText(kSizeValue, text);
}

void showNumber(VhdInputDialog* page, int id, UINT32 value)
{
    CString text;
    text.Format(L"%d", static_cast<int>(value));
    page->SetDlgItemText(id, text);
}

} // namespace

bool ReadVdiInfo(const CString& path, VhdInputDialog* page)
{
    // Only names longer than three characters are tested; Brunsolt reports through the page, and
    // the other edition shows a plain message box.
    if (path.GetLength() > 3 && path.Right(3).CompareNoCase(L"vdi") != 0) {
        if (ActiveEdition().edition == Edition::Brunsolt)
            page->Report(L"Please select valid vdi file to continue the recovery process.");
        else
            page->MessageBox(L"not a vdi file");
        return false;
    }
    CFile file;
    if (!OpenImageFile(file, path))
        return true;
    std::array<BYTE, 472> header{};
    // The view covers only the bytes actually read, so a short file gives a shorter view.
    const ByteView view(header.data(), ReadFileAt(file, 0, header.data(), header.size()));
    file.Close();

    CString text;
    text.Format(L"%ld", static_cast<LONG>(view.le32(0x44)));
    page->SetDlgItemText(kVersionValue, text);
    showNumber(page, kSectorsValue, view.le32(0x164));
    showNumber(page, kHeadsValue, view.le32(0x160));
    showNumber(page, kCylindersValue, view.le32(0x15C));
    // Bytes to MiB: e.g. 10737418240 bytes shows 10240 MB.
    showSize(page, view.le64(0x170) / 1048576);
    return true;
}

bool ReadVmdkInfo(const CString& path, VhdInputDialog* page)
{
    CFile file;
    // Opened directly, so unlike ReadVdiInfo this leaves the reader's imageFileLength unchanged.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return true;
    const UINT64 fileLength = file.GetLength();
    std::array<BYTE, 512> header{};
    const ByteView view(header.data(), ReadFileAt(file, 0, header.data(), header.size()));
    UINT64 descriptorAt = 0;
    UINT64 descriptorBytes = 0;
    // The descriptor is read only where the reader would read it.
    if (view.le32(0) != kVmdkSparseMagic ||
        !LocateVmdkDescriptor(view.le64(28), view.le64(36), view.le64(12), fileLength, descriptorAt, descriptorBytes))
        return false;
    std::string text(static_cast<std::size_t>(descriptorBytes), '\0');
    // A short read shrinks the text to what was read before it is parsed.
    text.resize(ReadFileAt(file, descriptorAt, text.data(), text.size()));
    file.Close();

    VmdkDescriptorInfo descriptor;
    if (!ParseVmdkDescriptor(text, descriptor))
        return false;
    page->SetDlgItemText(kVersionValue, descriptor.virtualHWVersion);
    page->SetDlgItemText(kSectorsValue, descriptor.sectors);
    page->SetDlgItemText(kHeadsValue, descriptor.heads);
    page->SetDlgItemText(kCylindersValue, descriptor.cylinders);
    // Sectors of 512 bytes, 2048 to the MiB.
    showSize(page, VmdkTotalSectors(descriptor) / 2048);
    return true;
}
