// The reader contract at its edges, on every reader: block boundaries,
// unaligned positions, tails, the end of the disk, the volume offset.
// The small fixture disk holds random data at 7-8 MiB and nothing at
// 8-16 MiB, so 8 MiB is where an allocated block meets an unallocated one
// in every format.
#include "reader_kinds.h"
#include "support/fixtures.h"

#include "imaging/app_shared_state.h"
#include "platform/win32/file_api.h"
#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t kMiB = 1 << 20;

class ReaderEdgeTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty());
        image = fixtures::Path(GetParam());
        raw = fixtures::ReadFileBytes(image + ".qemu.raw");
        reader = ReaderForName(image);
        ASSERT_TRUE(reader->Open(CString(image.c_str())));
    }

    std::vector<std::uint8_t> readAt(std::int64_t offset, std::uint32_t length, bool* ok)
    {
        std::vector<std::uint8_t> buffer(length, 0xCC);
        reader->Seek(offset, 0);
        *ok = reader->Read(buffer.data(), length);
        return buffer;
    }

    std::vector<std::uint8_t> rawAt(std::int64_t offset, std::size_t length) const
    {
        return std::vector<std::uint8_t>(raw.begin() + offset, raw.begin() + offset + static_cast<std::int64_t>(length));
    }

    bool isVdi() const { return image.size() > 4 && image.compare(image.size() - 4, 4, ".vdi") == 0; }

    std::string image;
    std::vector<std::uint8_t> raw;
    std::unique_ptr<BlockMappedReader> reader;
};

bool allZero(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to)
{
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to),
                       [](std::uint8_t b) { return b == 0; });
}

TEST_P(ReaderEdgeTest, ReadAcrossAllocatedIntoUnallocatedBlock)
{
    bool ok = false;
    const auto got = readAt(8 * kMiB - 512, 1024, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, rawAt(8 * kMiB - 512, 1024));
    EXPECT_FALSE(allZero(got, 0, 512));
    EXPECT_TRUE(allZero(got, 512, 1024));
}

TEST_P(ReaderEdgeTest, LengthZeroReadsNothing)
{
    std::uint8_t byte = 0xAB;
    reader->Seek(7 * kMiB, 0);
    EXPECT_TRUE(reader->Read(&byte, 0));
    EXPECT_EQ(byte, 0xAB);
}

TEST_P(ReaderEdgeTest, TailIsMappedLikeASector)
{
    bool ok = false;
    // A tail inside allocated data.
    EXPECT_EQ(readAt(7 * kMiB, 700, &ok), rawAt(7 * kMiB, 700));
    EXPECT_TRUE(ok);
    // A tail that falls into an unallocated block is zeros, not file bytes.
    const auto got = readAt(8 * kMiB - 512, 700, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, rawAt(8 * kMiB - 512, 700));
    EXPECT_TRUE(allZero(got, 512, 700));
}

TEST_P(ReaderEdgeTest, UnalignedSeek)
{
    bool ok = false;
    const std::int64_t offset = 7 * kMiB + 100;
    const auto got = readAt(offset, 512, &ok);
    EXPECT_TRUE(ok);
    // The VDI reader keeps the byte offset; the others start at the sector
    // that holds it.
    EXPECT_EQ(got, rawAt(isVdi() ? offset : 7 * kMiB, 512));
}

TEST_P(ReaderEdgeTest, ConsecutiveReadsContinue)
{
    std::vector<std::uint8_t> first(3 * 512), second(5 * 512);
    ASSERT_TRUE(reader->Seek(17 * kMiB, 0));
    ASSERT_TRUE(reader->Read(first.data(), static_cast<std::uint32_t>(first.size())));
    ASSERT_TRUE(reader->Read(second.data(), static_cast<std::uint32_t>(second.size())));
    EXPECT_EQ(first, rawAt(17 * kMiB, first.size()));
    EXPECT_EQ(second, rawAt(17 * kMiB + 3 * 512, second.size()));
}

TEST_P(ReaderEdgeTest, LastSectorReadsAndReportsSuccess)
{
    const auto size = static_cast<std::int64_t>(raw.size());
    ASSERT_EQ(static_cast<std::uint64_t>(size), AppState().g_diskSectorCount * 512);
    bool ok = false;
    const auto got = readAt(size - 4096, 4096, &ok);
    EXPECT_TRUE(ok) << "a read that delivered every sector succeeds";
    EXPECT_EQ(got, rawAt(size - 4096, 4096));
}

TEST_P(ReaderEdgeTest, BeyondTheDisksEndIsZerosAndFailure)
{
    const auto size = static_cast<std::int64_t>(raw.size());
    // The disk ends at the size its header states, wherever its block
    // table or grain directory ends: the last sector is there, the one
    // after it is not.
    EXPECT_TRUE(reader->Seek(size - 512, 0));
    EXPECT_FALSE(reader->Seek(size, 0));
    EXPECT_FALSE(reader->Seek(size + 100 * kMiB, 0));
    reader->volumeOffset = size - 512;
    EXPECT_TRUE(reader->Seek(0, 0));
    EXPECT_FALSE(reader->Seek(512, 0));
    reader->volumeOffset = 0;

    // Straddling the end: the part on the disk is delivered, the rest is
    // zeros, and the read fails.
    bool ok = true;
    auto got = readAt(size - 512, 1024, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.begin() + 512), rawAt(size - 512, 512));
    EXPECT_TRUE(allZero(got, 512, 1024));
    // So does a read that starts past the end: none of it is the disk's.
    got = readAt(size, 1024, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(allZero(got, 0, 1024));

    // What the reader says of the disk's bytes ends there too.
    UINT64 length = 0;
    EXPECT_EQ(reader->DescribeExtent(size - 512, length), readWriteInterface::Extent::Stored);
    EXPECT_EQ(length, 512u);
    EXPECT_EQ(reader->DescribeExtent(size, length), readWriteInterface::Extent::Beyond);

    // Far beyond: Seek fails and Read gives zeros and failure, not bytes
    // from wherever the file was positioned before.
    reader->Seek(7 * kMiB, 0);
    EXPECT_FALSE(reader->Seek(std::int64_t{1} << 50, 0));
    std::vector<std::uint8_t> buffer(1024, 0xCC);
    EXPECT_FALSE(reader->Read(buffer.data(), 1024));
    EXPECT_TRUE(allZero(buffer, 0, buffer.size()));

    // A negative position fails before any table is indexed.
    EXPECT_FALSE(reader->Seek(-512, 0));
    std::fill(buffer.begin(), buffer.end(), 0xCC);
    EXPECT_FALSE(reader->Read(buffer.data(), 1024));
    EXPECT_TRUE(allZero(buffer, 0, 512));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 512, buffer.end()), rawAt(0, 512));
}

TEST_P(ReaderEdgeTest, VolumeOffsetIsAddedToEverySeek)
{
    reader->volumeOffset = 17 * kMiB;
    bool ok = false;
    const auto got = readAt(512, 4096, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, rawAt(17 * kMiB + 512, 4096));
}

TEST_P(ReaderEdgeTest, OpeningAgainStartsAfresh)
{
    const auto entries = reader->blockTable.size();
    ASSERT_TRUE(reader->Open(CString(image.c_str())));
    EXPECT_EQ(reader->blockTable.size(), entries);
    bool ok = false;
    EXPECT_EQ(readAt(63 * kMiB, 8192, &ok), rawAt(63 * kMiB, 8192));
    EXPECT_TRUE(ok);
}

TEST_P(ReaderEdgeTest, ImageIsOpenedReadOnly)
{
    const int fd = FileDescriptorOf(reader->imageHandle);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderEdgeTest, ::testing::Values("small.vhdx", "small.vhd", "small.vdi", "small.vmdk"),
                         [](const auto& p) {
                             std::string name = p.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Sectors whose block lies past the end of a cut-off image read as zeros
// and count as read; nothing stale comes back.
TEST(TruncatedImage, BlocksPastTheEndReadAsZeros)
{
    ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty());
    fixtures::TempDir dir("truncated");
    auto bytes = fixtures::ReadFileBytes(fixtures::Path("small.vhd"));
    const auto raw = fixtures::ReadFileBytes(fixtures::Path("small.vhd.qemu.raw"));
    bytes.resize(bytes.size() / 2);
    const std::string path = dir / "cut.vhd";
    fixtures::WriteFileBytes(path, bytes);

    FileReadSeekVHD reader;
    ASSERT_TRUE(reader.Open(CString(path.c_str())));
    std::vector<std::uint8_t> got(1 << 20, 0xCC);
    std::size_t matching = 0;
    std::size_t zeroed = 0;
    ASSERT_TRUE(reader.Seek(0, 0));
    for (std::size_t at = 0; at < raw.size(); at += got.size()) {
        ASSERT_TRUE(reader.Read(got.data(), static_cast<std::uint32_t>(got.size())));
        const bool same = std::equal(got.begin(), got.end(), raw.begin() + static_cast<std::ptrdiff_t>(at));
        matching += same ? 1 : 0;
        if (!same) {
            // A MiB that differs from the disk can only do so by being zero
            // where the image was cut.
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_TRUE(got[i] == 0 || got[i] == raw[at + i]);
            ++zeroed;
        }
    }
    EXPECT_GT(matching, 0u);
    EXPECT_GT(zeroed, 0u);
}

// The extension tests of the two wizard readers.
struct ExtensionCase {
    const char* fixture;
    const char* name;
    bool opens;
    const wchar_t* message;
};

class ExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionTest, OpensOnlyItsOwnExtension)
{
    ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty());
    const auto& c = GetParam();
    fixtures::TempDir dir("extension");
    const std::string path = dir / c.name;
    std::filesystem::create_symlink(fixtures::Path(c.fixture), path);
    auto reader = ReaderForName(c.fixture);
    SetCurrentEdition(Edition::Calvether);
    ClearRecordedMessageBoxes();
    EXPECT_EQ(reader->Open(CString(path.c_str())), c.opens);
    const auto boxes = RecordedMessageBoxes();
    if (c.message == nullptr) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ExtensionTest,
                         ::testing::Values(ExtensionCase{"small.vhdx", "DISK.VHDX", true, nullptr},
                                           ExtensionCase{"small.vhdx", "disk.vhd", false, L"not a vhd file"},
                                           ExtensionCase{"small.vhd", "Disk.VHD", true, nullptr},
                                           ExtensionCase{"small.vhd", "disk.img", false, L"Not a vhd file"}));

TEST(ExtensionTest, BrunsoltWordsItsVhdMessagesItsOwnWay)
{
    ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty());
    fixtures::TempDir dir("extension");
    SetCurrentEdition(Edition::Brunsolt);
    ClearRecordedMessageBoxes();
    FileReadSeekVHD reader;
    EXPECT_FALSE(reader.Open(CString((dir / "disk.img").c_str())));
    EXPECT_FALSE(reader.Open(CString((dir / "missing.vhd").c_str())));
    SetCurrentEdition(Edition::Calvether);
    const auto boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"Not a valid vhd file");
    EXPECT_EQ(boxes[1].text, L"Invalid handle.");
    EXPECT_EQ(boxes[1].caption, L"Quillmoor");
    EXPECT_EQ(boxes[1].type, MB_ICONINFORMATION);
}

} // namespace
