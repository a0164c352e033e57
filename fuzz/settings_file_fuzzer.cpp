// A settings file from anywhere: the input is the file, loaded as the
// default file and as a user's file; the records a loader takes then
// carve a small disk made of the input's own bytes, so hostile signatures,
// offsets and size fields meet data they may match.
#include "carving/my_jpg.h"
#include "carving/settings_record.h"
#include "platform/win32/message_box.h"
#include "tests/support/memory_disk_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void Carve(const std::vector<SettingsRecord>& records, const std::vector<std::uint8_t>& disk)
{
    MemoryDiskReader reader(disk);
    reader.Open(L"");
    myJpg engine;
    for (const SettingsRecord& record : records)
        engine.AddSettingsRecord(record);
    engine.reader = &reader;
    engine.diskBytes = static_cast<INT64>(disk.size());
    engine.windowSize = 4096;
    engine.RunRawScan();
    engine.reader = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        SetMessageBoxHandler([](const MessageBoxRequest& box) { return DefaultMessageBoxAnswer(box.type); });
        return true;
    }();
    (void)quiet;

    const std::vector<BYTE> bytes(data, data + size);
    // The disk: the input in whole sectors, at least a few of them.
    std::vector<std::uint8_t> disk(bytes);
    disk.resize(std::max<std::size_t>(disk.size() + 511, 8 * 512) / 512 * 512, 0);
    for (const SettingsFileKind kind : {SettingsFileKind::Default, SettingsFileKind::User}) {
        const SettingsFileContents contents = DecodeSettingsFile(bytes, kind);
        if (contents.fault == SettingsFileFault::None)
            Carve(contents.records, disk);
    }
    // The editor's signature text, from the input as UTF-16 units.
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size && text.size() < 256; i += 2)
        text.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));
    ParseSignatureText(text.c_str());
    return 0;
}
