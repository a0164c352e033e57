// The carving engine with the default types over a disk held in memory:
// the input's first four bytes choose the read window (a whole number of
// sectors up to 64 KiB), how many sectors the disk claims beyond what the
// reader stores, a range of sectors whose reads fail and whether the
// volume ends inside a sector; the rest is the disk.
#include "carving/default_file_settings.h"
#include "carving/my_jpg.h"
#include "platform/win32/message_box.h"
#include "tests/support/memory_disk_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        SetMessageBoxHandler([](const MessageBoxRequest& box) { return DefaultMessageBoxAnswer(box.type); });
        return true;
    }();
    (void)quiet;
    static const std::vector<SettingsRecord> records = DefaultSettingsRecords();
    if (size < 4)
        return 0;

    const UINT32 window = (1u + data[0] % 128u) * 512u;
    const std::uint64_t claimedBeyond = data[1] % 64u * 512u;
    MemoryDiskReader reader(data + 4, size - 4, (size - 4) + claimedBeyond);
    reader.Open(L"");
    if (data[2] != 0) {
        reader.failStart = static_cast<std::uint64_t>(data[2]) * 512;
        reader.failEnd = reader.failStart + 512 * (1u + data[3] % 8u);
    }

    myJpg engine;
    for (const SettingsRecord& record : records)
        engine.AddSettingsRecord(record);
    engine.reader = &reader;
    // A volume that ends inside a sector: only its whole sectors are read.
    engine.diskBytes = static_cast<INT64>(size - 4 + claimedBeyond + data[3] % 2u * 100u);
    engine.windowSize = window;
    engine.RunRawScan();
    engine.reader = nullptr;
    return 0;
}
