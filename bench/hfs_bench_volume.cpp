// Writes the HFS+ benchmark volume, which Debian's tools cannot format,
// through the tests' HFS+ builder:
//   hfs_bench_volume POOL OUT
// OUT becomes a 2 GiB HFS+ volume (4 KiB blocks, 8 KiB catalog nodes,
// label BENCH) holding the benchmark files of bench/bench_volume_files.sh:
// 1,000 folders "folder%04d" of 100 files "file%03d.bin", their sizes and
// bytes (cut from the random bytes of POOL) as write_bench_files gives
// them. The last ten files of every tenth folder are left out, so 99,000
// files remain; HFS+ keeps no trace of a deleted file that a listing of
// the catalog would show.
#include "support/hfsplus_image_builder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kFolders = 1000;
constexpr std::uint32_t kFilesPerFolder = 100;
constexpr std::size_t kLargestFile = 16384;
constexpr std::uint64_t kVolumeBytes = std::uint64_t{2} << 30;

// PREFIX, N in WIDTH digits with leading zeros, SUFFIX: "folder0042".
std::string numbered(const std::string& prefix, std::uint32_t n, std::size_t width, const std::string& suffix = "")
{
    std::string digits = std::to_string(n);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return prefix + digits + suffix;
}

// Zero stretches become holes, as most of the 2 GiB are free blocks.
bool writeSparse(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t kChunk = 1 << 16;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::size_t at = 0; at < bytes.size() && out; at += kChunk) {
        const std::size_t length = std::min(kChunk, bytes.size() - at);
        const auto* begin = bytes.data() + at;
        const bool zero = std::all_of(begin, begin + length, [](std::uint8_t b) { return b == 0; });
        // The last chunk is always written, so the file has its full length.
        if (zero && at + length < bytes.size())
            out.seekp(static_cast<std::streamoff>(at + length));
        else
            out.write(reinterpret_cast<const char*>(begin), static_cast<std::streamsize>(length));
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s POOL OUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> pool{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (pool.size() <= kLargestFile) {
        std::fprintf(stderr, "%s: the pool must hold more than %zu bytes\n", argv[1], kLargestFile);
        return 1;
    }

    using namespace hfsplus_image;
    Geometry g;
    g.blockSize = 4096;
    g.totalBlocks = static_cast<std::uint32_t>(kVolumeBytes / g.blockSize);
    g.catalogNodeSize = 8192;
    VolumeBuilder builder(g, Utf16("BENCH"));
    const std::size_t span = pool.size() - kLargestFile;
    for (std::uint32_t d = 0; d < kFolders; ++d) {
        const std::uint32_t folder = builder.AddFolder(VolumeBuilder::kRootCnid, Utf16(numbered("folder", d, 4)));
        // Every tenth folder's last ten files are the ones deleted.
        const std::uint32_t files = d % 10 == 0 ? kFilesPerFolder - 10 : kFilesPerFolder;
        for (std::uint32_t f = 0; f < files; ++f) {
            const std::size_t size = f % 4 ? (d * 100 + f) * 37 % 16384 : (f * 13) % 600;
            const std::size_t start = (std::size_t{d} * 7919 + std::size_t{f} * 104729) % span;
            builder.AddFile(folder, Utf16(numbered("file", f, 3, ".bin")),
                            {pool.begin() + static_cast<std::ptrdiff_t>(start),
                             pool.begin() + static_cast<std::ptrdiff_t>(start + size)});
        }
    }
    if (!writeSparse(argv[2], builder.Build().bytes)) {
        std::fprintf(stderr, "%s: cannot write the volume\n", argv[2]);
        return 1;
    }
    return 0;
}
