// Brunsolt until the wizard stands: opens a dynamic VHD image and prints the
// size of its virtual disk.
#include "imaging/app_shared_state.h"
#include "imaging/edition_identity.h"
#include "imaging/file_read_seek_vhd.h"
#include "platform/win32/message_box.h"
#include "platform/win32/text_encoding.h"

#include <cstdio>

int main(int argc, char** argv)
{
    SetCurrentEdition(Edition::Brunsolt);
    SetApplicationName(L"Brunsolt");
    SetMessageBoxHandler([](const MessageBoxRequest& box) {
        std::fprintf(stderr, "%s: %s\n", WideToUtf8(box.caption).c_str(), WideToUtf8(box.text).c_str());
        return DefaultMessageBoxAnswer(box.type);
    });
    if (argc < 2) {
        std::fprintf(stderr, "usage: brunsolt IMAGE.vhd\n");
        return 2;
    }
    FileReadSeekVHD reader;
    if (!reader.Open(CString(argv[1])))
        return 1;
    const unsigned long long sectors = AppState().g_diskSectorCount;
    std::printf("disk size: %llu sectors (%llu bytes)\n", sectors, sectors * 512ULL);
    return 0;
}
