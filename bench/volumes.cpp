// volumes IMAGE [--scan] [--gpt] [--first N] [--last N]
// Runs volume discovery on an image and prints one line per volume found:
// its number, file system, size text and start sector, tab-separated, with
// the texts exactly as discovery made them. Without --scan the partition
// tables are read (the GPT with --gpt, otherwise the MBR); with --scan
// every sector of the disk, or of the range --first..--last, is tested.
// The time the discovery took goes to standard error as "seconds <s>".
#include "image_open.h"
#include "volume_collector.h"

#include "imaging/partition.h"
#include "platform/win32/text_encoding.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: volumes IMAGE [--scan] [--gpt] [--first N] [--last N]\n");
    return 2;
}

bool ParseSector(const char* text, INT64* value)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    *value = parsed;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string image;
    bool scan = false;
    bool gpt = false;
    INT64 first = 0;
    INT64 last = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scan") == 0) {
            scan = true;
        } else if (std::strcmp(argv[i], "--gpt") == 0) {
            gpt = true;
        } else if (std::strcmp(argv[i], "--first") == 0 || std::strcmp(argv[i], "--last") == 0) {
            INT64* target = argv[i][2] == 'f' ? &first : &last;
            if (!ParseSector(i + 1 < argc ? argv[i + 1] : nullptr, target))
                return Usage();
            ++i;
        } else if (image.empty() && argv[i][0] != '-') {
            image = argv[i];
        } else {
            return Usage();
        }
    }
    if (image.empty())
        return Usage();
    tools::PrintMessageBoxesToStderr();
    auto reader = tools::OpenImage(image);
    if (!reader)
        return 1;

    tools::VolumeCollector owner;
    Partition partition;
    partition.owner = &owner;
    const auto start = std::chrono::steady_clock::now();
    bool failed = false;
    UINT32 result = 0;
    if (scan) {
        partition.skipVolumeContents = 1;
        partition.startSector = first;
        partition.endSector = last;
        result = partition.ScanForVolumes(reader.get());
        failed = result != 1;
    } else {
        partition.useGpt = gpt ? 1 : 0;
        result = partition.ReadPartitionTable(reader.get());
        failed = result != 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    for (const VolumeInfo& v : owner.volumes)
        std::printf("%s\t%s\t%s\t%lld\n", WideToUtf8(v.indexText.str()).c_str(), WideToUtf8(v.fileSystem.str()).c_str(),
                    WideToUtf8(v.sizeText.str()).c_str(), static_cast<long long>(v.startSector));
    std::fprintf(stderr, "seconds %.6f\n", seconds);
    if (failed)
        std::fprintf(stderr, "warning: discovery ended early with error %u\n", result);
    return 0;
}
