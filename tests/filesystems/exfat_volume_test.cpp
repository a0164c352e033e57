// The exFAT parser over volumes written by exfat-fuse, checked against
// sleuthkit: the tree against fls, saved data against tsk_recover, saved
// times against fls's body lines; inside VHDX and VHD disks and on
// 512-byte clusters.
#include "exfat_test_volume.h"
#include "support/edition_guard.h"
#include "support/memory_disk_reader.h"
#include "support/printers.h"

#include "imaging/edition_identity.h"
#include "imaging/file_read_seek_vhd.h"
#include "imaging/file_read_seek_vhdx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

using namespace exfat_test;

struct VolumeCase {
    const char* name;
    // The image the parser reads, and the raw volume sleuthkit reads.
    const char* image;
    const char* volume;
    INT64 startSector;
    Edition edition;
    // Deleted files the standard walk finds. exfat-fuse gives back a
    // directory's trailing clusters once they hold no live set: on small
    // clusters the deleted folder's set lies in such a cluster, and fls
    // too lists its files as orphans.
    std::size_t deletedFiles;
};

class ExFatVolumeTest : public ::testing::TestWithParam<VolumeCase> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("exfat_images.sh").empty());
        m_edition = std::make_unique<EditionGuard>(GetParam().edition);
        const std::string image = GetParam().image;
        if (image.ends_with(".vhdx"))
            m_reader = std::make_unique<FileReadSeekVHDX>();
        else if (image.ends_with(".vhd"))
            m_reader = std::make_unique<FileReadSeekVHD>();
        if (m_reader) {
            ASSERT_TRUE(m_reader->Open(CString(Utf8ToWide(fixtures::Path(image)))));
        } else {
            m_bytes = fixtures::ReadFileBytes(fixtures::Path(image));
            m_reader = std::make_unique<MemoryDiskReader>(m_bytes);
        }
        m_volume = std::make_unique<ParsedVolume>(*m_reader, GetParam().startSector, L"64");
        ASSERT_EQ(m_volume->result.outcome, ParseOutcome::Completed);
    }
    std::string VolumeImage() const { return fixtures::Path(GetParam().volume); }

    std::unique_ptr<EditionGuard> m_edition;
    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<readWriteInterface> m_reader;
    std::unique_ptr<ParsedVolume> m_volume;
};

TEST_P(ExFatVolumeTest, ListingMatchesFls)
{
    const auto ours = m_volume->Listing();
    const auto fls = FlsByPath(VolumeImage());
    ASSERT_GT(fls.size(), 340u);
    for (const auto& [path, file] : fls) {
        SCOPED_TRACE(path);
        const auto found = ours.find(path);
        ASSERT_NE(found, ours.end());
        EXPECT_EQ(found->second.facts.folder, file.metaType == 'd');
        EXPECT_EQ(found->second.facts.deleted, file.deleted);
    }
    for (const auto& [path, item] : ours)
        EXPECT_NE(fls.find(path), fls.end()) << "not in fls: " << path;

    // What the fixture put there to catch: the root's entries past its
    // first cluster, a folder that follows its chain over many clusters, a
    // contiguous folder of several clusters, names of 255 characters and
    // beyond the Basic Multilingual Plane, the recycle bin's "$R" file
    // under the name its "$I" file records, the contents of a deleted
    // folder.
    for (const char* path : {"pad-300.bin", "many/entry number 300 with a long name.txt", "flat/empty file 200",
                             "résumé ünïcödé 日本語 😀.txt", "docs/nested/deeper/deepest/leaf.txt",
                             "$RECYCLE.BIN/letter.txt", "$RECYCLE.BIN/$IAB12CD.txt"})
        EXPECT_EQ(ours.count(path), 1u) << path;
    if (GetParam().deletedFiles == 6) {
        EXPECT_TRUE(ours.at("olddir/b.bin").facts.deleted);
    }
    EXPECT_EQ(ours.count(std::string(251, 'L') + ".txt"), 1u);
}

TEST_P(ExFatVolumeTest, SavedFilesMatchTskRecoverWithTheirTimes)
{
    fixtures::TempDir out("exfat-save");
    const parse_tool::SaveReport report = m_volume->host.SaveAll(out.path(), true);
    EXPECT_EQ(report.failed, 0u);
    fixtures::TempDir recovered("exfat-tsk");
    ASSERT_TRUE(sleuthkit::RecoverAll(VolumeImage(), recovered.path()));
    const auto ours = m_volume->Listing();
    const auto fls = FlsByPath(VolumeImage());
    std::size_t compared = 0;
    std::size_t deleted = 0;
    for (const sleuthkit::BodyLine& body : sleuthkit::FlsBody(VolumeImage())) {
        if (body.metaType != 'r' || fls.count(AfterRecycleNames(body.path)) == 0)
            continue;
        SCOPED_TRACE(body.path);
        const auto item = ours.find(AfterRecycleNames(body.path));
        ASSERT_NE(item, ours.end());
        const auto saved = report.pathOf.find(item->second.data);
        ASSERT_NE(saved, report.pathOf.end());
        // The file's times (before reading it moves its access time), to
        // the two seconds the timestamp keeps.
        struct stat info {};
        ASSERT_EQ(::stat(saved->second.c_str(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, body.modified - body.modified % 2);
        EXPECT_EQ(info.st_atim.tv_sec, body.accessed - body.accessed % 2);
        // tsk_recover writes no file without data.
        const auto expected = body.size == 0 ? std::vector<std::uint8_t>() : fixtures::ReadFileBytes(recovered / body.path);
        EXPECT_EQ(expected.size(), body.size);
        EXPECT_TRUE(fixtures::ReadFileBytes(saved->second) == expected);
        EXPECT_EQ(item->second.facts.size, body.size);
        ++compared;
        deleted += body.deleted ? 1 : 0;
    }
    EXPECT_GT(compared, 530u);
    EXPECT_EQ(deleted, GetParam().deletedFiles);
}

// Nothing on a volume exfat-fuse wrote is cut: every folder's chain and
// the root's run to their end marks, as far as their sizes say.
TEST_P(ExFatVolumeTest, NoFolderIsMarkedCut)
{
    const Fat64Class& parser = m_volume->Parser();
    EXPECT_FALSE(parser.rootCut);
    for (const ExFatEntry& entry : parser.entries)
        EXPECT_FALSE(entry.cut) << WideToUtf8(entry.name.str());
    EXPECT_EQ(m_volume->adaptor.Frame().CountNotListedWhole(), 0u);
}

TEST_P(ExFatVolumeTest, DetailsAndSizeTextOfAFile)
{
    const auto ours = m_volume->Listing();
    const LPARAM data = ours.at("large.bin").data;
    const FileDetails details = m_volume->adaptor.Details(data);
    EXPECT_EQ(details.lastModificationTime, CString(L"09/08/2001  07:06 AM"));
    EXPECT_EQ(details.lastAccessTime, CString(L"09/08/2001  07:06 AM"));
    EXPECT_EQ(details.attributes, CString(L"-A"));
    EXPECT_EQ(m_volume->adaptor.SizeText(data), CString(L"2.86 MB"));
    EXPECT_EQ(m_volume->adaptor.SaveSizeText(data), CString(L"2929 kb"));
    const FileDetails leaf = m_volume->adaptor.Details(ours.at("docs/nested/deeper/deepest/leaf.txt").data);
    EXPECT_EQ(leaf.lastModificationTime, CString(L"02/29/2020  01:45 PM"));
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, ExFatVolumeTest,
    ::testing::Values(VolumeCase{"Vhdx", "exfat-disk.vhdx", "exfat-volume.raw", 2048, Edition::Calvether, 6},
                      VolumeCase{"Vhd", "exfat-disk.vhd", "exfat-volume.raw", 2048, Edition::Brunsolt, 6},
                      VolumeCase{"SmallClusters", "exfat-small-clusters.raw", "exfat-small-clusters.raw", 0,
                                 Edition::Calvether, 4}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace

namespace {

// Two files written 4 KiB at a time in turn, one of them deleted: its
// freed chain is read from the free clusters from its first on, passing
// over the live file's, as icat -r reads it; and it is whole.
TEST(ExFatFreedChain, ADeletedFileIsReadPastTheLiveFilesClusters)
{
    ASSERT_FALSE(fixtures::Ensure("exfat_freed_chain_images.sh").empty());
    const std::string raw = fixtures::Path("exfat-freed-chain.raw");
    const std::vector<std::uint8_t> image = fixtures::ReadFileBytes(raw);
    MemoryDiskReader reader(image);
    ParsedVolume volume(reader, 0, L"8");
    ASSERT_EQ(volume.result.outcome, ParseOutcome::Completed);
    const auto listed = volume.Listing();
    const auto fls = FlsByPath(raw);
    ASSERT_TRUE(fls.count("gone.bin"));
    ASSERT_TRUE(fls.at("gone.bin").deleted);
    ASSERT_TRUE(listed.count("gone.bin"));
    ASSERT_TRUE(listed.count("kept.bin"));

    const std::string icat =
        fixtures::CommandOutput("icat -r '" + raw + "' " + std::to_string(fls.at("gone.bin").inode));
    const std::vector<std::uint8_t> original = fixtures::ReadFileBytes(fixtures::Path("exfat-freed-chain-gone.bin"));
    ASSERT_EQ(original.size(), 32768u);
    EXPECT_EQ(std::vector<std::uint8_t>(icat.begin(), icat.end()), original);

    fixtures::TempDir out("exfat-freed");
    for (const char* name : {"gone.bin", "kept.bin"}) {
        SCOPED_TRACE(name);
        CString path;
        EXPECT_TRUE(volume.adaptor.SaveFile(listed.at(name).data, CString(Utf8ToWide(out.path())), &path));
        const std::vector<std::uint8_t> saved = fixtures::ReadFileBytes(WideToUtf8(path.str()));
        if (std::string(name) == "gone.bin")
            EXPECT_EQ(saved, original);
        else
            EXPECT_EQ(saved, sleuthkit::Icat(raw, fls.at(name).inode, ""));
    }
}

} // namespace

namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | b.at(at + 3) << 24);
}

// A boot sector whose root cluster lies past the heap: the root is read
// where the volume shows it, from the backup boot sector (sector 12) or,
// when that is damaged too, from the first cluster of the heap that holds
// the root's allocation-bitmap entry; the listing is the intact volume's.
// Without either the parse lists nothing and says the root could not be
// listed.
TEST(ExFatRootCluster, ARootClusterPastTheHeapIsTakenFromWhereTheVolumeShowsIt)
{
    ASSERT_FALSE(fixtures::Ensure("exfat_images.sh").empty());
    const std::vector<std::uint8_t> intact = fixtures::ReadFileBytes(fixtures::Path("exfat-volume.raw"));
    MemoryDiskReader intactReader(intact);
    ParsedVolume whole(intactReader, 0, L"64");
    std::vector<std::string> expected;
    for (const auto& [path, item] : whole.Listing())
        expected.push_back(path);
    ASSERT_GT(expected.size(), 500u);

    constexpr std::size_t kRootField = 0x60;
    constexpr std::size_t kBackup = 12 * 512;
    const std::uint32_t rootCluster = le32(intact, kRootField);
    const std::size_t rootAt = std::size_t{le32(intact, 0x58)} * 512 +
                               std::size_t{rootCluster - 2} * (std::size_t{512} << intact.at(0x6D));
    ASSERT_EQ(le32(intact, kBackup + kRootField), rootCluster);
    std::size_t bitmapSlot = 0;
    while (intact.at(rootAt + bitmapSlot) != 0x81)
        bitmapSlot += 32;

    const struct {
        const char* what;
        bool backupDamaged;
        bool bitmapEntryErased;
    } cases[] = {
        {"the backup boot sector's root", false, false},
        {"the heap's first cluster with the root's entries", true, false},
        {"no root shown", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = intact;
        const std::uint32_t past = 0x7FFFFFF0;
        std::memcpy(&bytes[kRootField], &past, 4);
        if (c.backupDamaged)
            std::memcpy(&bytes[kBackup + kRootField], &past, 4);
        if (c.bitmapEntryErased)
            bytes.at(rootAt + bitmapSlot) = 0x01;
        MemoryDiskReader reader(bytes);
        ParsedVolume damaged(reader, 0, L"64");
        ASSERT_EQ(damaged.result.outcome, ParseOutcome::Completed);
        std::vector<std::string> listed;
        for (const auto& [path, item] : damaged.Listing())
            listed.push_back(path);
        EXPECT_EQ(damaged.adaptor.Frame().RootListedWhole(), !c.bitmapEntryErased);
        if (c.bitmapEntryErased) {
            EXPECT_TRUE(listed.empty());
            EXPECT_TRUE(damaged.Parser().rootCut);
        } else {
            EXPECT_EQ(listed, expected);
            EXPECT_EQ(damaged.Parser().rootCluster, rootCluster);
            EXPECT_FALSE(damaged.Parser().rootCut);
        }
    }
}

} // namespace
