// The one writer every parser saves file data through: runs of units on a
// volume become a file, with holes, an initialized size, a data size, and
// zeros for what cannot be read.
#include "support/fixtures.h"
#include "support/memory_disk_reader.h"

#include "filesystems/common/run_file_writer.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// 64 KiB, that is 16 clusters of 4096 bytes. Cases that run past this size test what lies beyond
// the disk.
constexpr std::uint64_t kDiskBytes = 64 * 1024;

// Every byte of the disk tells where it is, and none is zero.
std::uint8_t diskByte(std::uint64_t offset) { return static_cast<std::uint8_t>(offset % 251 + 1); }

// 251 does not divide any power of two, so clusters begin with different bytes (4096 mod 251 =
// 80). A byte read from the wrong place therefore differs from the expected one.
std::vector<std::uint8_t> patternedDisk()
{
    std::vector<std::uint8_t> disk(kDiskBytes);
    for (std::uint64_t i = 0; i < disk.size(); ++i)
        disk[i] = diskByte(i);
    return disk;
}

// What a stretch of the expected file holds: `length` bytes of the disk
// from `from`, or zeros when `from` is kZeros.
constexpr std::uint64_t kZeros = ~std::uint64_t{0};
// A piece with `from` equal to kZeros stands for zeros; otherwise its bytes are `diskByte(from +
// i)`.
struct Piece {
    std::uint64_t length;
    std::uint64_t from;
};

// `layout` is {unit size, byte offset of unit 0, file size, initialized size}, with ~0 meaning the
// whole size is initialized. Each run is {first file unit, first volume unit, count, sparse}.
struct Case {
    const char* what;
    RunFileLayout layout;
    std::vector<MappedRun> runs;
    std::vector<Piece> expected;
    // The value `Write` must return. The file is compared in either case.
    bool ok;
    // Disk bytes [failStart, failEnd) cannot be read.
    std::uint64_t failStart = 0;
    std::uint64_t failEnd = 0;
    // Stretches of the disk the image does not store (they read as
    // zeros), and the size the disk claims past what it holds.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> unstored = {};
    // A size beyond the stored 64 KiB lets runs reach volume units that read as zeros.
    std::uint64_t claimedBytes = 0;
};

TEST(RunFileWriter, WritesEveryKindOfRunAsItsFileSystemMeansIt)
{
    // Trace of the first case: with 1024-byte units, unit 0 maps to volume unit 3 (byte 3072).
    // Unit 1 has no run, so it is zeros. Unit 2 maps to unit 10, and unit 3 is sparse. Unit 4 maps
    // to unit 20, but the size 4196 cuts it after 100 bytes. In the overlap case, the second run
    // starts at unit 1, which is already written, so only units 2 and 3 come from it, at volume
    // units 41 and 42.
    const std::vector<Case> cases = {
        {"clusters with an unmapped gap and a sparse run, cut inside the last cluster",
         {1024, 0, 4 * 1024 + 100, ~0ull},
         {{0, 3, 1, false}, {2, 10, 1, false}, {3, 0, 1, true}, {4, 20, 2, false}},
         {{1024, 3 * 1024}, {1024, kZeros}, {1024, 10 * 1024}, {1024, kZeros}, {100, 20 * 1024}},
         true},
        {"a FAT-like chain: cluster 2 starts at the data area, not at a cluster boundary",
         {2048, 4 * 512 + 100, 3 * 2048, ~0ull},
         {{0, 5, 2, false}, {2, 0, 1, false}},
         {{2 * 2048, 2148 + 5 * 2048}, {2048, 2148}},
         true},
        {"bytes past the initialized size read as zeros, the file keeps its size",
         {4096, 0, 3 * 4096, 4096 + 10},
         {{0, 2, 3, false}},
         {{4096 + 10, 2 * 4096}, {2 * 4096 - 10, kZeros}},
         true},
        {"byte runs, as a fork or an extent list in bytes gives them",
         {1, 0, 700, ~0ull},
         {{0, 5000, 300, false}, {300, 9, 500, false}},
         {{300, 5000}, {400, 9}},
         true},
        {"a run that starts inside the units written already gives only the rest",
         {512, 0, 4 * 512, ~0ull},
         {{0, 10, 2, false}, {1, 40, 3, false}},
         {{2 * 512, 10 * 512}, {2 * 512, 41 * 512}},
         true},
        {"an unreadable cluster is zeros in its place and the save reports it",
         {4096, 0, 3 * 4096, ~0ull},
         {{0, 1, 3, false}},
         {{4096, 4096}, {4096, kZeros}, {4096, 3 * 4096}},
         false,
         2 * 4096 + 100,
         2 * 4096 + 200},
        {"a run that goes past the volume ends in zeros and the save reports it",
         {4096, 0, 4 * 4096, ~0ull},
         {{0, 14, 4, false}},
         {{2 * 4096, 14 * 4096}, {2 * 4096, kZeros}},
         false},
        {"a run that starts past the volume, or whose place overflows, is zeros",
         {4096, 0, 3 * 4096, ~0ull},
         {{0, 1000, 1, false}, {1, ~0ull / 2, 1, false}, {2, 2, 1, false}},
         {{2 * 4096, kZeros}, {4096, 2 * 4096}},
         false},
        {"runs that end before the size end the file there, and the save reports it",
         {1024, 0, 10 * 1024, ~0ull},
         {{0, 7, 2, false}},
         {{2 * 1024, 7 * 1024}},
         false},
        {"runs that map the same clusters over and over stop at what the volume holds",
         {4096, 0, 40 * 4096, ~0ull},
         {{0, 0, 16, false}, {16, 0, 16, false}, {32, 0, 8, false}},
         {{16 * 4096, 0}},
         false},
        {"zeros the image does not store are the file's, and the file is whole",
         {4096, 0, 16 * 4096, ~0ull},
         {{0, 0, 16, false}},
         {{4 * 4096, 0}, {8 * 4096, kZeros}, {4 * 4096, 12 * 4096}},
         true,
         0,
         0,
         {{4 * 4096, 12 * 4096}}},
        {"runs over a claimed disk's unstored rest read zeros, the file whole",
         {4096, 0, 48 * 4096, ~0ull},
         {{0, 8, 8, false}, {8, 20, 40, false}},
         {{8 * 4096, 8 * 4096}, {40 * 4096, kZeros}},
         true,
         0,
         0,
         {},
         kDiskBytes * 4},
        {"stored clusters mapped over and over stop at what the image stores, however much the disk claims",
         {4096, 0, 48 * 4096, ~0ull},
         {{0, 0, 16, false}, {16, 0, 16, false}, {32, 0, 16, false}},
         {{16 * 4096, 0}},
         false,
         0,
         0,
         {},
         kDiskBytes * 64},
        {"unstored clusters mapped over and over stop at what the disk leaves out",
         {4096, 0, 40 * 4096, ~0ull},
         {{0, 16, 16, false}, {16, 16, 16, false}, {32, 16, 8, false}},
         {{16 * 4096, kZeros}},
         false,
         0,
         0,
         {},
         kDiskBytes + 16 * 4096},
    };

    const std::vector<std::uint8_t> disk = patternedDisk();
    fixtures::TempDir dir("run-writer");
    // The unreadable-cluster case maps units 0–2 to volume units 1–3. Bytes 8292–8391 lie in
    // volume unit 2, so the whole of file unit 1 becomes zeros and `Write` returns false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own reader, so the failing range, the unstored stretches and the
        // claimed size never leak into the next case.
        MemoryDiskReader reader(disk, c.claimedBytes);
        reader.unstored = c.unstored;
        reader.failStart = c.failStart;
        reader.failEnd = c.failEnd;
        VolumeRangeReader volume;
        volume.Attach(&reader, 0);
        RunFileWriter writer(volume);
        // The same output path is reused by every case, and it is read back before the next case
        // opens it.
        const std::string path = dir / "file.bin";
        OutputFile out;
        OutputNameRegistry save;
        ASSERT_TRUE(out.Open(CString(Utf8ToWide(path)), save));
        // A false return reports data that could not be read; the zero-filled file is still
        // expected below.
        EXPECT_EQ(writer.Write(c.layout, c.runs, out), c.ok);
        out.Close();
        // Writing to the host file must succeed even when reading the volume failed.
        EXPECT_FALSE(out.WriteFailed());

        std::vector<std::uint8_t> expected;
        for (const Piece& piece : c.expected)
            for (std::uint64_t i = 0; i < piece.length; ++i)
                expected.push_back(piece.from == kZeros ? 0 : diskByte(piece.from + i));
        const std::vector<std::uint8_t> written = fixtures::ReadFileBytes(path);
        // Checking the size first stops a length mismatch from being reported as a long list of
        // byte mismatches.
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(written[i], expected[i]) << "at byte " << i;
    }
}

TEST(RunFileWriter, HolesTakeNoSpaceAndHugeHolesStayHoles)
{
    // A file of 1 GiB whose one cluster of data sits at its end: the run
    // writer leaves the rest a hole instead of writing zeros.
    const std::vector<std::uint8_t> disk = patternedDisk();
    MemoryDiskReader reader(disk);
    VolumeRangeReader volume;
    volume.Attach(&reader, 0);
    RunFileWriter writer(volume);
    fixtures::TempDir dir("run-writer");
    const std::string path = dir / "sparse.bin";
    OutputFile out;
    OutputNameRegistry save;
    ASSERT_TRUE(out.Open(CString(Utf8ToWide(path)), save));
    // 2^30 / 4096 gives 262144 clusters.
    const std::uint64_t clusters = (1ull << 30) / 4096;
    // 262143 sparse clusters, then one data cluster read from volume unit 3.
    const std::vector<MappedRun> runs = {{0, 0, clusters - 1, true}, {clusters - 1, 3, 1, false}};
    EXPECT_TRUE(writer.Write({4096, 0, clusters * 4096, ~0ull}, runs, out));
    out.Close();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), clusters * 4096);
    // `st_blocks` counts 512-byte blocks, so less than 1 MiB may be allocated for a file of 1 GiB.
    EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, 1024u * 1024);
}

TEST(MappedRuns, AChainFollowedUnitByUnitBecomesFewRuns)
{
    std::vector<MappedRun> runs;
    // Clusters 7, 8, 9, then 20, then two holes, then 21 (not after a hole
    // that would continue it), and an empty run.
    AppendMappedRun(runs, {0, 7, 1, false});
    AppendMappedRun(runs, {1, 8, 1, false});
    AppendMappedRun(runs, {2, 9, 1, false});
    AppendMappedRun(runs, {3, 20, 1, false});
    AppendMappedRun(runs, {4, 0, 1, true});
    AppendMappedRun(runs, {5, 0, 2, true});
    AppendMappedRun(runs, {7, 21, 1, false});
    AppendMappedRun(runs, {8, 50, 0, false});
    // Units 7, 8 and 9 are contiguous and merge into one run of 3. Cluster 20 stands alone. The
    // holes of 1 and 2 merge into a sparse run of 3. Cluster 21 follows a hole, so it starts a new
    // run. The zero-count run adds nothing, which leaves 4 runs.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].lcn, 7u);
    EXPECT_EQ(runs[0].count, 3u);
    EXPECT_EQ(runs[1].lcn, 20u);
    EXPECT_EQ(runs[1].count, 1u);
    EXPECT_TRUE(runs[2].sparse);
    EXPECT_EQ(runs[2].count, 3u);
    EXPECT_EQ(runs[3].vcn, 7u);
    EXPECT_EQ(runs[3].lcn, 21u);
}

} // namespace
