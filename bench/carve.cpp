// carve IMAGE [--scan] --volume N [--settings FILE]
// Runs the carving engine over volume N of the partition-table scan (of
// the sector scan with --scan), as the raw-recovery page scans it: from
// the volume's start for its size, with the default types (those of the
// generated FileSetting.txt) or, with --settings, the types of FILE
// loaded as the page loads a user's file. Prints one line per found file
// in the order the engine lists them: category, extension, start byte
// offset within the volume, size in bytes, tab-separated; then
// "found <count>" and "seconds <s>".
#include "image_open.h"
#include "volume_choice.h"

#include "carving/default_file_settings.h"
#include "carving/my_jpg.h"
#include "carving/raw_scan_range.h"
#include "imaging/app_shared_state.h"
#include "platform/win32/text_encoding.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: carve IMAGE [--scan] --volume N [--settings FILE]\n");
    return 2;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "carve: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string image;
    std::string settings;
    bool scan = false;
    bool haveVolume = false;
    std::size_t volumeIndex = 0;
    for (int i = 1; i < argc; ++i) {
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(argv[i], "--scan") == 0) {
            scan = true;
        } else if (std::strcmp(argv[i], "--volume") == 0) {
            if (!tools::ParseIndex(next, &volumeIndex))
                return Usage();
            haveVolume = true;
            ++i;
        } else if (std::strcmp(argv[i], "--settings") == 0) {
            if (next == nullptr || *next == '\0')
                return Usage();
            settings = next;
            ++i;
        } else if (image.empty() && argv[i][0] != '-') {
            image = argv[i];
        } else {
            return Usage();
        }
    }
    if (image.empty() || !haveVolume)
        return Usage();

    myJpg engine;
    if (settings.empty()) {
        for (const SettingsRecord& record : DefaultSettingsRecords())
            engine.AddSettingsRecord(record);
    } else {
        std::ifstream in(settings, std::ios::binary);
        if (!in)
            return Fail("cannot open " + settings);
        const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const SettingsFileContents contents = DecodeSettingsFile(bytes, SettingsFileKind::User);
        if (contents.fault != SettingsFileFault::None)
            return Fail(settings + ": not a valid settings file");
        for (const SettingsRecord& record : contents.records)
            engine.AddSettingsRecord(record);
    }

    tools::PrintMessageBoxesToStderr();
    auto reader = tools::OpenImage(image);
    if (!reader)
        return 1;
    const std::vector<VolumeInfo> volumes = tools::DiscoverVolumes(reader.get(), scan);
    if (volumeIndex >= volumes.size())
        return Fail("no volume " + std::to_string(volumeIndex) + " (" + std::to_string(volumes.size()) +
                    " found)");
    const RawScanRange range = RawScanRangeOf(volumes[volumeIndex], AppState().g_diskSectorCount);
    reader->volumeOffset = range.volumeOffset;
    engine.reader = reader.get();
    engine.diskBytes = range.bytes;

    const auto start = std::chrono::steady_clock::now();
    engine.RunRawScan();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::string text;
    for (const FoundFile& file : engine.foundFiles) {
        const CarveType& type = engine.types[file.typeIndex];
        AppendUtf8(text, type.category);
        text += '\t';
        AppendUtf8(text, type.ext);
        text += '\t' + std::to_string(file.start) + '\t' + std::to_string(file.size) + '\n';
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::printf("found %zu\nseconds %.6f\n", engine.foundFiles.size(), seconds);
    return 0;
}
