/*
 * Picks a virtual-disk reader from the first 512 bytes of an image and opens it, and routes
 * message boxes to standard error for the command-line tools. DetectImageKind matches signatures,
 * OpenImage turns the kind into one of four reader classes and calls its Open, and ImageKindName
 * gives the format's name for messages. The tools install the box handler before opening an image,
 * so that boxes a reader raises are printed.
 */
#include "image_open.h"

#include "imaging/app_shared_state.h"
#include "imaging/byte_view.h"
#include "imaging/file_read_seek_vdi.h"
#include "imaging/file_read_seek_vhd.h"
#include "imaging/file_read_seek_vhdx.h"
#include "imaging/file_read_seek_vmdk.h"
#include "platform/win32/message_box.h"
#include "platform/win32/text_encoding.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace tools {

ImageKind DetectImageKind(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> head(512, 0);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // The view spans only the bytes actually read (gcount), not the whole zeroed buffer.
    const ByteView view(head.data(), static_cast<std::size_t>(in.gcount()));
    // The signatures are checked in this order, and the first match wins: three strings at offset
    // 0, then VDI's little-endian 32-bit value at offset 0x40.
    if (view.equals(0, "vhdxfile", 8))
        return ImageKind::Vhdx;
    if (view.equals(0, "conectix", 8))
        return ImageKind::Vhd;
    if (view.equals(0, "KDMV", 4))
        return ImageKind::Vmdk;
    if (view.le32(0x40) == 0xBEDA107Fu)
        return ImageKind::Vdi;
    return ImageKind::Unknown;
}

const char* ImageKindName(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Vhdx: return "VHDX";
    case ImageKind::Vhd: return "VHD";
    case ImageKind::Vdi: return "VDI";
    case ImageKind::Vmdk: return "VMDK";
    default: return "unknown";
    }
}

std::unique_ptr<readWriteInterface> OpenImage(const std::string& path)
{
    std::unique_ptr<readWriteInterface> reader;
    switch (DetectImageKind(path)) {
    case ImageKind::Vhdx: reader = std::make_unique<FileReadSeekVHDX>(); break;
    case ImageKind::Vhd: reader = std::make_unique<FileReadSeekVHD>(); break;
    case ImageKind::Vdi: reader = std::make_unique<FileReadSeekVdi>(); break;
    case ImageKind::Vmdk: reader = std::make_unique<FileReadSeekVmdk>(); break;
    default:
        std::fprintf(stderr, "%s: not a VHDX, dynamic VHD, VDI or VMDK image\n", path.c_str());
        return nullptr;
    }
    // When Open fails, the kind is detected again from the file just to name the format in the
    // message.
    if (!reader->Open(CString(path.c_str()))) {
        std::fprintf(stderr, "%s: the %s reader cannot open this image\n", path.c_str(),
                     ImageKindName(DetectImageKind(path)));
        return nullptr;
    }
    return reader;
}

void PrintMessageBoxesToStderr()
{
    // Each box is answered with its type's default button, so none waits for input. The caption
    // and text are converted from wide strings to UTF-8.
    SetMessageBoxHandler([](const MessageBoxRequest& box) {
        std::fprintf(stderr, "[%s] %s\n", WideToUtf8(box.caption).c_str(), WideToUtf8(box.text).c_str());
        return DefaultMessageBoxAnswer(box.type);
    });
}

} // namespace tools
