// The raw disk-image save on disks that claim far more than they store:
// Stop is offered before the space is reserved, the reservation walks the
// image's tables, not the claimed disk, and a save that keeps nothing
// leaves no file.
#include "claiming_vmdk.h"
#include "crafted_vmdk.h"
#include "support/fixtures.h"
#include "support/memory_disk_reader.h"

#include "imaging/app_shared_state.h"
#include "imaging/file_read_seek_vmdk.h"
#include "imaging/raw_image_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Records the order of the save's calls; asks to stop at the first
// question.
class StoppingObserver : public RawImageSaveObserver {
public:
    void Begin(UINT64) override { calls.push_back("begin"); }
    bool StopRequested() override
    {
        calls.push_back("stop?");
        return true;
    }
    void ChunkSaved(UINT64) override { calls.push_back("chunk"); }
    std::vector<std::string> calls;
};

RawImageNameChooser OneName(const std::string& path)
{
    return [path, given = false]() mutable {
        const CString name = given ? CString() : CString(path.c_str());
        given = true;
        return name;
    };
}

TEST(RawImageSave, StopIsOfferedBeforeTheReservationAndAStopThereKeepsNothing)
{
    fixtures::TempDir out("raw-save-stop");
    std::vector<std::uint8_t> disk(1u << 20, 0x5A);
    MemoryDiskReader reader(disk, std::uint64_t{64} << 30);
    reader.Open(L"");
    StoppingObserver observer;
    const RawImageSaveResult result =
        SaveRawDiskImage(reader, RawDiskImageSize(reader), OneName(out / "disk.img"), observer);
    EXPECT_EQ(result.end, RawImageSaveEnd::Stopped);
    EXPECT_EQ(result.saved, 0u);
    EXPECT_TRUE(result.path.IsEmpty());
    ASSERT_FALSE(observer.calls.empty());
    EXPECT_EQ(observer.calls.front(), "begin");
    EXPECT_EQ(std::count(observer.calls.begin(), observer.calls.end(), "chunk"), 0);
    EXPECT_EQ(reader.reads, 0) << "no chunk was read";
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

// A VMDK whose descriptor claims 4 EiB over tables that cover 64 MiB: the
// save is refused for its size, or stopped once it offers Stop, at once.
TEST(RawImageSave, AVmdkClaiming4EiBEndsWithoutWalkingItsClaim)
{
    fixtures::TempDir dir("raw-save-claims");
    WriteVmdkClaiming4EiB(dir / "claims.vmdk");
    FileReadSeekVmdk reader;
    ASSERT_TRUE(reader.Open(CString((dir / "claims.vmdk").c_str())));
    ASSERT_EQ(RawDiskImageSize(reader), std::uint64_t{1} << 62);
    std::filesystem::create_directory(dir / "out");
    StoppingObserver observer;
    const RawImageSaveResult result = SaveRawDiskImage(reader, RawDiskImageSize(reader), OneName(dir / "out/disk.img"), observer);
    EXPECT_TRUE(result.end == RawImageSaveEnd::DiskFull || result.end == RawImageSaveEnd::Stopped)
        << static_cast<int>(result.end);
    EXPECT_EQ(result.saved, 0u);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

// Never asks to stop; counts the chunks and the questions, and stops a
// save that asks far more often than the image's tables can explain (a
// hang guard only).
class CountingObserver : public RawImageSaveObserver {
public:
    void Begin(UINT64) override {}
    bool StopRequested() override { return ++questions > stopAfter; }
    void ChunkSaved(UINT64 saved) override
    {
        ++chunks;
        EXPECT_GT(saved, last);
        last = saved;
    }
    std::uint64_t stopAfter = 200000;
    std::uint64_t questions = 0;
    std::uint64_t chunks = 0;
    std::uint64_t last = 0;
};

std::vector<std::uint8_t> BytesAt(const std::string& path, std::uint64_t offset, std::size_t length)
{
    std::vector<std::uint8_t> bytes(length, 0xCC);
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << path;
    if (fd >= 0) {
        EXPECT_EQ(::pread(fd, bytes.data(), length, static_cast<off_t>(offset)), static_cast<ssize_t>(length));
        ::close(fd);
    }
    return bytes;
}

// A VMDK whose grain tables cover 1 TiB, four grains stored, and whose
// descriptor claims 4 EiB: the whole disk is saved (on a file system that
// takes a file of that size) in steps of its grain tables, the claimed
// rest passed over at once, and the image holds the grains where the disk
// has them and zeros, as holes, everywhere else.
TEST(RawImageSave, AVmdkClaiming4EiBIsSavedInStepsOfItsGrainTables)
{
    // tmpfs takes files up to 8 EiB; the disk's own file system may not.
    fixtures::SmallTmpfs out("raw-save-4eib", std::uint64_t{64} << 20);
    if (!out.Mounted())
        GTEST_SKIP() << out.Failure();
    fixtures::TempDir dir("raw-save-4eib-image");
    constexpr std::uint64_t kGrain = crafted_vmdk::kGrainBytes;
    const std::uint64_t farGrain = (std::uint64_t{500} << 30) / kGrain + 3;
    const std::uint64_t lastGrain = (std::uint64_t{1} << 40) / kGrain - 1;
    CraftedVmdk vmdk;
    vmdk.capacitySectors = std::uint64_t{1} << 31;
    vmdk.claimedSectors = std::uint64_t{1} << 53;
    vmdk.grains = {{0, 0x11}, {1, 0x22}, {farGrain, 0x33}, {lastGrain, 0x44}};
    WriteCraftedVmdk(dir / "claims.vmdk", vmdk);

    FileReadSeekVmdk reader;
    ASSERT_TRUE(reader.Open(CString((dir / "claims.vmdk").c_str())));
    const std::uint64_t total = RawDiskImageSize(reader);
    ASSERT_EQ(total, std::uint64_t{1} << 62);
    CountingObserver observer;
    const RawImageSaveResult result = SaveRawDiskImage(reader, total, OneName(out / "disk.img"), observer);
    ASSERT_EQ(result.end, RawImageSaveEnd::Complete) << "asked " << observer.questions << " times";
    EXPECT_EQ(result.saved, total);
    EXPECT_EQ(observer.last, total);
    // The three 5 MiB chunks that hold grains, and the stretches between
    // them in steps of some thousand grain tables; not a step per chunk.
    EXPECT_LT(observer.chunks, 100u);

    const std::string image = out / "disk.img";
    struct stat info {};
    ASSERT_EQ(::stat(image.c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), total);
    EXPECT_LE(static_cast<std::uint64_t>(info.st_blocks) * 512, std::uint64_t{4} << 20) << "the zeros are holes";
    for (const auto& [grain, fill] : vmdk.grains)
        EXPECT_EQ(BytesAt(image, grain * kGrain, kGrain), std::vector<std::uint8_t>(kGrain, fill)) << grain;
    const std::vector<std::uint8_t> zeros(4096, 0);
    for (const std::uint64_t at : {2 * kGrain, farGrain * kGrain - 4096, std::uint64_t{1} << 40, std::uint64_t{1} << 61,
                                   total - 4096})
        EXPECT_EQ(BytesAt(image, at, zeros.size()), zeros) << at;

    // Stop is still asked between the steps, and ends the save there.
    std::filesystem::remove(image);
    CountingObserver stopping;
    stopping.stopAfter = stopping.questions + 3 + observer.questions / 2;
    const RawImageSaveResult stopped = SaveRawDiskImage(reader, total, OneName(out / "disk.img"), stopping);
    EXPECT_EQ(stopped.end, RawImageSaveEnd::Stopped);
    EXPECT_LT(stopped.saved, total);
    EXPECT_GE(stopped.saved, stopping.last);
    EXPECT_EQ(fixtures::FileSize(out / "disk.img.part"), stopped.saved);
}

// VMDKs that claim no more than their tables cover are saved byte for byte
// as qemu-img converts them: a crafted one with grains at the edges of
// chunks and tables and a 5 MiB chunk without any, and qemu-img's own.
TEST(RawImageSave, AVmdkIsSavedAsQemuImgConvertsIt)
{
    fixtures::TempDir dir("raw-save-vmdk");
    CraftedVmdk vmdk;
    vmdk.capacitySectors = vmdk.claimedSectors = (std::uint64_t{42} << 20) / 512;
    // Grain 79 ends the first 5 MiB chunk, grain 80 opens the second;
    // 511 and 512 meet at the first table's end; nothing lies in 35-40 MiB.
    vmdk.grains = {{0, 0x01}, {79, 0x02}, {80, 0x03}, {511, 0x04}, {512, 0x05}, {671, 0x06}};
    const std::string crafted = dir / "crafted.vmdk";
    WriteCraftedVmdk(crafted, vmdk);
    fixtures::CommandOutput("qemu-img convert -f vmdk -O raw " + fixtures::ShellQuoted(crafted) + " " +
                            fixtures::ShellQuoted(crafted + ".qemu.raw"));
    ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty());

    for (const std::string& image : {crafted, fixtures::Path("small.vmdk")}) {
        SCOPED_TRACE(image);
        const auto expected = fixtures::ReadFileBytes(image + ".qemu.raw");
        ASSERT_GT(expected.size(), 0u);
        FileReadSeekVmdk reader;
        ASSERT_TRUE(reader.Open(CString(image.c_str())));
        ASSERT_EQ(RawDiskImageSize(reader), expected.size());
        CountingObserver observer;
        const std::string saved = dir / "saved.img";
        const RawImageSaveResult result =
            SaveRawDiskImage(reader, RawDiskImageSize(reader), OneName(saved), observer);
        ASSERT_EQ(result.end, RawImageSaveEnd::Complete);
        EXPECT_TRUE(fixtures::ReadFileBytes(saved) == expected);
        std::filesystem::remove(saved);
    }
}

} // namespace
