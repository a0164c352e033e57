// raw_save IMAGE OUTPUT
// Saves the whole virtual disk of IMAGE as a raw image into OUTPUT (a new
// file) with the scan-mode page's save, and prints the time taken.
#include "image_open.h"

#include "imaging/raw_image_save.h"

#include <chrono>
#include <cstdio>

namespace {

class QuietObserver : public RawImageSaveObserver {
public:
    void Begin(UINT64) override {}
    bool StopRequested() override { return false; }
    void ChunkSaved(UINT64) override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: raw_save IMAGE OUTPUT\n");
        return 2;
    }
    tools::PrintMessageBoxesToStderr();
    const auto start = std::chrono::steady_clock::now();
    auto reader = tools::OpenImage(argv[1]);
    if (!reader)
        return 1;
    QuietObserver observer;
    const UINT64 total = RawDiskImageSize(*reader);
    // OUTPUT only: a file that takes the name first ends the save.
    bool given = false;
    const RawImageSaveResult result = SaveRawDiskImage(
        *reader, total,
        [&]() {
            const CString name = given ? CString() : CString(argv[2]);
            given = true;
            return name;
        },
        observer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.end != RawImageSaveEnd::Complete) {
        std::fprintf(stderr, "raw_save: the image is incomplete (end %d, %llu of %llu bytes, error %u)\n",
                     static_cast<int>(result.end), static_cast<unsigned long long>(result.saved),
                     static_cast<unsigned long long>(total), static_cast<unsigned>(result.error));
        return 1;
    }
    std::printf("bytes %llu\n", static_cast<unsigned long long>(total));
    std::printf("seconds %.6f\n", seconds);
    return 0;
}
