// The NTFS parser over volumes written by ntfs-3g, checked against
// sleuthkit: the tree against fls, saved data against icat, times against
// istat; the fallback scan and deep mode over the same volume.
#include "ntfs_listing.h"
#include "ntfs_test_volume.h"
#include "sleuthkit_oracle.h"
#include "support/fixtures.h"
#include "support/printers.h"

#include "imaging/edition_identity.h"
#include "imaging/file_read_seek_vhd.h"
#include "imaging/file_read_seek_vhdx.h"
#include "platform/win32/message_box.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace {

using namespace ntfs_test;

// Sector at which the parser is told the volume starts inside the VHD and VHDX images;
// MemoryVolume passes 0 instead, because its bytes are the bare volume.
constexpr INT64 kStartSector = 2048;

std::string volumeImage() { return VolumeImage(); }

// Picks the VHDX reader when the name ends in ".vhdx" and the VHD reader for any other name, then
// returns null if Open fails, so each caller must check the result.
std::unique_ptr<readWriteInterface> openImage(const std::string& name)
{
    std::unique_ptr<readWriteInterface> reader;
    // The size test keeps substr in range; a name of exactly ".vhdx" falls to the VHD branch.
    if (name.size() > 5 && name.substr(name.size() - 5) == ".vhdx")
        reader = std::make_unique<FileReadSeekVHDX>();
    else
        reader = std::make_unique<FileReadSeekVHD>();
    // Open takes a wide CString, so the UTF-8 fixture path is converted first.
    if (!reader->Open(CString(Utf8ToWide(fixtures::Path(name)))))
        reader.reset();
    return reader;
}

// Each parameter pairs an image file name with the Edition under which it is parsed.
class NtfsImageTest : public ::testing::TestWithParam<std::pair<const char*, Edition>> {
protected:
    // The order matters: the script builds the images before any is opened, the edition guard is
    // in place before opening and parsing, and a failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("ntfs_images.sh").empty());
        // Held in a member so the guard lasts until the fixture is destroyed, after every check in
        // the test body.
        m_edition = std::make_unique<EditionGuard>(GetParam().second);
        m_reader = openImage(GetParam().first);
        ASSERT_TRUE(m_reader);
        Parse(m_parser, *m_reader, kStartSector, L"64", kScanModeStandard);
    }

    std::unique_ptr<EditionGuard> m_edition;
    std::unique_ptr<readWriteInterface> m_reader;
    ntfs m_parser;
};

TEST_P(NtfsImageTest, ListingMatchesFls)
{
    const auto items = ntfs_listing::Walk(m_parser);
    const auto fls = FlsByInode();
    // A floor showing fls really read the volume, so an empty oracle cannot pass the loops below.
    ASSERT_GT(fls.size(), 50u);

    // Maps record number to walked item. ORPHAN_ENTRY is skipped because the parser makes it and
    // it has no record.
    std::map<std::uint64_t, const ntfs_listing::Item*> ours;
    for (const auto& item : items) {
        if (item.index == m_parser.orphanIndex)
            continue;
        const NtfsEntry& entry = m_parser.entries[static_cast<std::size_t>(item.index)];
        // In the MFT's order the index is the record number.
        EXPECT_EQ(static_cast<std::uint64_t>(item.index), entry.recordNumber);
        // emplace returns false on a repeated record number, which is how an entry listed twice is
        // caught.
        EXPECT_TRUE(ours.emplace(entry.recordNumber, &item).second) << "listed twice: " << sleuthkit::AsFlsShows(item.path);
    }

    for (const auto& [inode, file] : fls) {
        SCOPED_TRACE(*file.paths.begin());
        const auto found = ours.find(inode);
        // fls reports inode 0, so it is checked here for absence instead of presence.
        if (inode == 0) {
            // Entry 0 ($MFT) is never shown: index 0 means "no entry" in
            // the links.
            EXPECT_EQ(found, ours.end());
            continue;
        }
        ASSERT_NE(found, ours.end());
        const ntfs_listing::Item& item = *found->second;
        EXPECT_EQ(item.directory, file.metaType == 'd');
        EXPECT_EQ(item.deleted, file.deleted);
        const std::string path = sleuthkit::AsFlsShows(item.path);
        // Any one of fls's names is accepted, which lets a hard-linked file match under whichever
        // name the walk chose.
        if (file.paths.count(path) != 0)
            continue;
        // An entry whose parent directory is deleted (not in use) hangs
        // under ORPHAN_ENTRY, where fls lists it under that parent.
        const std::string flsPath = *file.paths.begin();
        // For example "dir/sub/a.txt" gives "dir/sub". A path with no slash gives itself, since
        // substr up to npos takes the whole string.
        const std::string parentPath = flsPath.substr(0, flsPath.rfind('/'));
        bool parentDeleted = false;
        // Looks through every fls file for one carrying that parent path and marked deleted.
        for (const auto& [otherInode, other] : fls)
            parentDeleted = parentDeleted || (other.paths.count(parentPath) != 0 && other.deleted);
        EXPECT_TRUE(parentDeleted) << "ours: " << path;
        // Only the last component survives, because the entry sits directly under ORPHAN_ENTRY.
        EXPECT_EQ(path, "ORPHAN_ENTRY/" + flsPath.substr(flsPath.rfind('/') + 1));
    }
    // The reverse direction: nothing the parser lists may be missing from fls.
    for (const auto& [record, item] : ours)
        EXPECT_NE(fls.find(record), fls.end()) << "not in fls: " << sleuthkit::AsFlsShows(item->path);

    // The hard-linked file is listed once, under one of its six names.
    const auto links = std::find_if(fls.begin(), fls.end(), [](const auto& f) { return f.second.paths.size() == 6; });
    ASSERT_NE(links, fls.end());
    ASSERT_NE(ours.find(links->first), ours.end());
    // ORPHAN_ENTRY is the root directory's last child.
    const auto top = m_parser.RootLevelEntries();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.back(), m_parser.orphanIndex);
    // FillTree over the same parse must succeed after the walk.
    EXPECT_TRUE(m_parser.FillTree());
}

// Saves every entry, then compares each regular file fls lists, inode 0 aside, byte for byte with
// icat's read of its unnamed $DATA.
TEST_P(NtfsImageTest, SavedFilesMatchIcat)
{
    fixtures::TempDir out("ntfs-save");
    const auto report = ntfs_listing::SaveAll(m_parser, out.path());
    EXPECT_EQ(report.failed, 0u);
    std::size_t compared = 0;
    for (const auto& [inode, file] : FlsByInode()) {
        if (file.metaType != 'r' || inode == 0)
            continue;
        SCOPED_TRACE(*file.paths.begin());
        // pathOf is keyed by entry index. In standard mode the index equals the record number, as
        // the listing test checks, so the inode is used directly.
        const auto saved = report.pathOf.find(static_cast<INT64>(inode));
        ASSERT_NE(saved, report.pathOf.end());
        const auto got = fixtures::ReadFileBytes(saved->second);
        // A file without unnamed data (only named streams) saves empty.
        const auto expected =
            file.unnamedData.empty() ? std::vector<std::uint8_t>() : sleuthkit::Icat(volumeImage(), inode, file.unnamedData);
        // Sizes are compared on their own so that a mismatch reports both lengths, which the
        // whole-vector comparison does not.
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        ++compared;
    }
    EXPECT_GT(compared, 40u);
}

// The test name is chosen from the edition alone: Brunsolt gives "Vhd" and anything else "Vhdx".
INSTANTIATE_TEST_SUITE_P(Images, NtfsImageTest,
                         ::testing::Values(std::make_pair("ntfs-disk.vhdx", Edition::Calvether),
                                           std::make_pair("ntfs-disk.vhd", Edition::Brunsolt)),
                         [](const auto& param) { return std::string(param.param.second == Edition::Brunsolt ? "Vhd" : "Vhdx"); });

// Volumes of the smallest and largest cluster sizes: every file fls lists,
// deleted ones included, is saved as icat reads it.
class NtfsClusterSizeTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("ntfs_cluster_sizes.sh").empty()); }
};

// Raw images are parsed from memory. Files with no unnamed data are skipped here rather than
// expected empty.
TEST_P(NtfsClusterSizeTest, SavedFilesMatchIcat)
{
    // For example, the parameter 512 opens "ntfs-cluster-512.raw".
    const std::string image = fixtures::Path("ntfs-cluster-" + std::to_string(GetParam()) + ".raw");
    MemoryVolume volume(fixtures::ReadFileBytes(image));
    fixtures::TempDir out("ntfs-cluster-save");
    const auto report = ntfs_listing::SaveAll(volume.parser, out.path());
    EXPECT_EQ(report.failed, 0u);
    std::size_t compared = 0;
    std::size_t deleted = 0;
    for (const auto& [inode, file] : FlsByInode(image)) {
        if (file.metaType != 'r' || inode == 0 || file.unnamedData.empty())
            continue;
        SCOPED_TRACE(*file.paths.begin());
        const auto saved = report.pathOf.find(static_cast<INT64>(inode));
        ASSERT_NE(saved, report.pathOf.end());
        EXPECT_TRUE(fixtures::ReadFileBytes(saved->second) == sleuthkit::Icat(image, inode, file.unnamedData));
        ++compared;
        deleted += file.deleted ? 1 : 0;
    }
    EXPECT_GT(compared, 20u);
    // Each image must hold exactly eight deleted regular files with data, so deleted records are
    // really exercised.
    EXPECT_EQ(deleted, 8u);
}

INSTANTIATE_TEST_SUITE_P(Clusters, NtfsClusterSizeTest, ::testing::Values(512, 1024, 65536),
                         [](const auto& param) { return "Bytes" + std::to_string(param.param); });

// Paths only, ignoring order and indexes, for comparing parses whose entry indexes differ.
std::set<std::wstring> pathsOf(ntfs& parser)
{
    std::set<std::wstring> paths;
    for (const auto& item : ntfs_listing::Walk(parser))
        paths.insert(item.path);
    return paths;
}

class NtfsMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("ntfs_images.sh").empty()); }
};

TEST_F(NtfsMemoryTest, FallbackScanWithoutTheBootSectorGivesTheSameTree)
{
    MemoryVolume standard(PristineVolume());
    const std::string expected = ntfs_listing::Format(ntfs_listing::Walk(standard.parser));

    std::vector<std::uint8_t> wiped = PristineVolume();
    // Zeroes four bytes at offset 3 of the boot sector. The parse must still reach mftReady 1 and
    // give the same formatted tree.
    std::memset(wiped.data() + 3, 0, 4);
    MemoryVolume fallback(wiped);
    EXPECT_EQ(fallback.parser.mftReady, 1);
    EXPECT_EQ(ntfs_listing::Format(ntfs_listing::Walk(fallback.parser)), expected);

    // Without any $MFT record the tree is built from the records the scan
    // found, linked by the numbers they give themselves: the same paths.
    // Both copies of record 0, the MFT's and its mirror's, lose their
    // signature; $MFTMirr's own record does not stand in for $MFT.
    std::vector<std::uint8_t> noMft = wiped;
    // The intact parse is used only to locate the bytes to damage.
    ntfs& known = standard.parser;
    // Runs of $MFTMirr's (entry 1) $DATA. The first run's LCN times the cluster size is the
    // mirror's first record; for example, LCN 4 at 4096 bytes per cluster gives offset 16384.
    const auto mirrorRuns = known.GetAttributeRuns(known.entries[1].recordPos, 0x80);
    ASSERT_FALSE(mirrorRuns.empty());
    for (const std::uint64_t at : {known.entries[0].recordPos, mirrorRuns[0].lcn * known.clusterBytes}) {
        // The signature is checked before it is overwritten, so a wrong offset fails the test
        // instead of corrupting unrelated bytes.
        ASSERT_EQ(std::memcmp(noMft.data() + at, "FILE", 4), 0);
        std::memcpy(noMft.data() + at, "XXXX", 4);
    }
    MemoryVolume scanned(noMft);
    // mftReady 0 marks that no $MFT was found, so the tree comes from scanned records alone.
    EXPECT_EQ(scanned.parser.mftReady, 0);
    EXPECT_EQ(pathsOf(scanned.parser), pathsOf(standard.parser));
}

TEST_F(NtfsMemoryTest, AnMftWithAnAttributeListIsReadThroughAllItsExtents)
{
    MemoryVolume pristine(PristineVolume());
    const std::string expected = ntfs_listing::Format(ntfs_listing::Walk(pristine.parser));
    // The single run is split in two below, so exactly one is required.
    ASSERT_EQ(pristine.parser.mftRuns.size(), 1u);
    const DataRun mft = pristine.parser.mftRuns[0];
    // Records 64 and on (every file written) lie in the second half.
    const std::uint64_t split = 16;
    ASSERT_GT(mft.count, split);
    // Entries 20 and 64 must exist for the extension record and the files past the split.
    ASSERT_GE(pristine.parser.entries.size(), 65u);

    std::vector<std::uint8_t> bytes = PristineVolume();
    const std::uint64_t record0 = pristine.parser.entries[0].recordPos;
    MftRecord base;
    // MftRecord's bytes are the record after the fix-up, which is why StoreFixedRecord is needed
    // to write them back.
    base.Load(bytes.data() + record0);
    std::vector<std::uint8_t> fixed(base.bytes.begin(), base.bytes.end());
    // From the $DATA header, bytes 4 and 5 give its length and bytes 32 and 33 the offset of its
    // run list.
    const std::size_t data = AttributeAt(bytes, record0, 0x80) - record0;
    const std::size_t dataLength = fixed[data + 4] | (fixed[data + 5] << 8);
    const std::size_t runs = data + (fixed[data + 32] | (fixed[data + 33] << 8));

    // The extension record (record 20, reserved and unused) holds VCNs
    // 16 and on of $MFT's $DATA.
    std::vector<std::uint8_t> extension(1024, 0);
    // The first 56 bytes of the base's header are copied. Then flag 1 (in use) goes at 22, the
    // base reference (record 0, sequence 1 in the top 16 bits) at 32, and record number 20 at 44.
    std::copy(fixed.begin(), fixed.begin() + 56, extension.begin());
    Put(extension, 22, 1, 2);
    Put(extension, 32, std::uint64_t{1} << 48, 8);
    Put(extension, 44, 20, 4);
    std::copy(fixed.begin() + static_cast<std::ptrdiff_t>(data),
              fixed.begin() + static_cast<std::ptrdiff_t>(data + dataLength), extension.begin() + 56);
    // This extent starts at VCN 16 and ends at count - 1. Its allocated, data and initialized
    // sizes (40, 48, 56) are zeroed, leaving the sizes to the base's extent.
    Put(extension, 56 + 16, split, 8);
    Put(extension, 56 + 24, mft.count - 1, 8);
    Put(extension, 56 + 40, 0, 8);
    Put(extension, 56 + 48, 0, 8);
    Put(extension, 56 + 56, 0, 8);
    const std::size_t extensionRuns = 56 + (runs - data);
    // Header 0x21 means a one-byte length and a two-byte offset, followed by a 0 terminator. With
    // count 32 and LCN 4 this gives 21 10 14 00 00. It holds only while count - split fits a byte
    // and LCN + 16 fits the signed two bytes.
    const std::vector<std::uint8_t> tail = {0x21, static_cast<std::uint8_t>(mft.count - split),
                                            static_cast<std::uint8_t>((mft.lcn + split) & 0xFF),
                                            static_cast<std::uint8_t>((mft.lcn + split) >> 8), 0x00};
    std::copy(tail.begin(), tail.end(), extension.begin() + static_cast<std::ptrdiff_t>(extensionRuns));
    // The end-of-attributes marker follows the copied $DATA, whose length is kept as in the base,
    // so the shorter run list fits.
    Put(extension, 56 + dataLength, 0xFFFFFFFFu, 4);
    StoreFixedRecord(bytes, pristine.parser.entries[20].recordPos, extension);

    // The base keeps VCNs 0 to 15 and gains an attribute list before its
    // $DATA.
    Put(fixed, data + 24, split - 1, 8);
    const std::vector<std::uint8_t> head = {0x21, static_cast<std::uint8_t>(split),
                                            static_cast<std::uint8_t>(mft.lcn & 0xFF),
                                            static_cast<std::uint8_t>(mft.lcn >> 8), 0x00};
    std::copy(head.begin(), head.end(), fixed.begin() + static_cast<std::ptrdiff_t>(runs));
    // A resident $ATTRIBUTE_LIST (0x20) with a 24-byte header and five 32-byte entries, 184 bytes
    // in all. The value length goes at 16 and the value offset at 20.
    std::vector<std::uint8_t> list(24 + 5 * 32, 0);
    Put(list, 0, 0x20, 4);
    Put(list, 4, list.size(), 4);
    Put(list, 16, 5 * 32, 4);
    Put(list, 20, 24, 2);
    // The entries are $STANDARD_INFORMATION, $FILE_NAME, $DATA at VCN 0 in record 0, $DATA at VCN
    // 16 in record 20, and $BITMAP, each referring to sequence 1.
    const std::uint32_t types[] = {0x10, 0x30, 0x80, 0x80, 0xB0};
    const std::uint64_t records[] = {0, 0, 0, 20, 0};
    const std::uint64_t vcns[] = {0, 0, 0, split, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::size_t at = 24 + 32 * i;
        Put(list, at, types[i], 4);
        Put(list, at + 4, 32, 2);
        // Name offset 26 (0x1A), the end of the 26-byte entry header. The name length at 6 stays
        // 0.
        list[at + 7] = 0x1A;
        Put(list, at + 8, vcns[i], 8);
        Put(list, at + 16, records[i] | (std::uint64_t{1} << 48), 8);
    }
    // Inserted where $DATA began, which shifts $DATA and the later attributes by 184 bytes. The
    // resize trims the record back to 1024 and relies on the base having that much free space.
    fixed.insert(fixed.begin() + static_cast<std::ptrdiff_t>(data), list.begin(), list.end());
    fixed.resize(1024);
    StoreFixedRecord(bytes, record0, fixed);

    MemoryVolume rebuilt(std::move(bytes));
    EXPECT_EQ(rebuilt.parser.mftRuns.size(), 2u);
    EXPECT_EQ(ntfs_listing::Format(ntfs_listing::Walk(rebuilt.parser)), expected);
    // Record 20 must be recognised as an extension rather than listed as a file of its own.
    EXPECT_TRUE(rebuilt.parser.entries[20].extension);
}

TEST_F(NtfsMemoryTest, DeepModeFindsEveryNamedRecord)
{
    MemoryVolume standard(PristineVolume());
    MemoryVolume deep(PristineVolume(), kScanModeDeep);
    ntfs& parser = deep.parser;

    // ORPHAN_ENTRY alone under the root item; every directory directly
    // under it.
    ASSERT_EQ(parser.RootLevelEntries(), std::vector<INT64>{parser.orphanIndex});
    std::set<std::uint64_t> deepRecords;
    for (const NtfsEntry& entry : parser.entries) {
        // The root and ORPHAN_ENTRY are left out, since neither is a record the scan found.
        if (entry.self == parser.orphanIndex || entry.self == parser.rootIndex)
            continue;
        deepRecords.insert(entry.recordNumber);
        if (entry.kind == 'D') {
            EXPECT_EQ(entry.parent, parser.orphanIndex);
        }
    }
    // Every named record of the standard parse, apart from the root, must turn up in deep mode by
    // record number.
    for (const NtfsEntry& entry : standard.parser.entries) {
        if (entry.named && entry.self != standard.parser.rootIndex) {
            EXPECT_EQ(deepRecords.count(entry.recordNumber), 1u) << WideToUtf8(entry.name.str());
        }
    }
    // Every named record is reachable but the root directory, the first
    // one found ($MFT) included, though index 0 means "none" in the links;
    // each saves as icat has its data.
    const auto items = ntfs_listing::Walk(parser);
    std::size_t records = 0;
    for (const NtfsEntry& entry : parser.entries)
        records += entry.named && entry.self != parser.rootIndex ? 1 : 0;
    // The extra item is ORPHAN_ENTRY itself.
    EXPECT_EQ(items.size(), records + 1) << "every record and ORPHAN_ENTRY";
    const auto mft = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.name == L"$MFT"; });
    EXPECT_NE(mft, items.end()) << "the first record found is listed";
    fixtures::TempDir out("ntfs-deep");
    const auto report = ntfs_listing::SaveAll(parser, out.path());
    EXPECT_EQ(report.failed, 0u);
    const auto fls = FlsByInode();
    std::size_t compared = 0;
    for (const auto& [index, path] : report.pathOf) {
        // In deep mode the index is not the record number, so the entry's recordNumber is looked
        // up in fls.
        const NtfsEntry& entry = parser.entries[static_cast<std::size_t>(index)];
        const auto file = fls.find(entry.recordNumber);
        ASSERT_NE(file, fls.end()) << WideToUtf8(entry.name.str());
        const auto expected = file->second.unnamedData.empty()
                                  ? std::vector<std::uint8_t>()
                                  : sleuthkit::Icat(volumeImage(), entry.recordNumber, file->second.unnamedData);
        EXPECT_TRUE(fixtures::ReadFileBytes(path) == expected) << WideToUtf8(entry.name.str());
        ++compared;
    }
    EXPECT_GT(compared, 40u);
}

} // namespace
