// Shared by the reader fuzz targets: the input becomes an image file with
// the reader's extension in the process's own folder, the reader opens it,
// a bounded walk reads positions spread over the disk it claims to have,
// and another walks the stretches it says it stores or not, as the scans
// and the disk-image save do over disks that claim more than they hold.
#pragma once

#include "private_folder.h"

#include "imaging/app_shared_state.h"
#include "imaging/read_write_interface.h"
#include "platform/win32/message_box.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

template <typename Reader>
int FuzzReader(const std::uint8_t* data, std::size_t size, const char* extension)
{
    static const std::string path = PrivateFolder() + "/image" + extension;
    static const bool quiet = [] {
        SetMessageBoxHandler([](const MessageBoxRequest& box) { return DefaultMessageBoxAnswer(box.type); });
        return true;
    }();
    (void)quiet;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    AppState().g_diskSectorCount = 0;
    Reader reader;
    if (reader.Open(CString(path.c_str()))) {
        const std::uint64_t diskBytes = AppState().g_diskSectorCount * 512;
        std::vector<std::uint8_t> buffer(65536 + 300);
        constexpr int kSteps = 24;
        for (int i = 0; i < kSteps; ++i) {
            const std::uint64_t at = diskBytes / kSteps * static_cast<std::uint64_t>(i);
            reader.Seek(static_cast<std::int64_t>(at & 0x7FFFFFFFFFFFFFFFULL), 0);
            reader.Read(buffer.data(), static_cast<std::uint32_t>(i % 2 == 0 ? 65536 : 65536 + 300));
        }
        // At most this many stretches: each takes at least one block.
        std::uint64_t at = 0;
        for (int stretches = 0; stretches < 4096 && at < diskBytes; ++stretches) {
            bool stored = false;
            const std::uint64_t end = reader.StretchEnd(at, diskBytes, stored);
            if (end <= at || reader.SkipUnstored(at, diskBytes) < at)
                __builtin_trap();
            at = end;
        }
        reader.volumeOffset = -1024;
        reader.Seek(512, 0);
        reader.Read(buffer.data(), 2048);
    }
    return 0;
}
