// The raw disk-image save on disks that claim far more than they store:
// Stop is offered before the space is reserved, the reservation walks the
// image's tables, not the claimed disk, and a save that keeps nothing
// leaves no file.
#include "claiming_vmdk.h"
#include "support/fixtures.h"
#include "support/memory_disk_reader.h"

#include "imaging/app_shared_state.h"
#include "imaging/file_read_seek_vmdk.h"
#include "imaging/raw_image_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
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

} // namespace
