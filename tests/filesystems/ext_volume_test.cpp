// The ext parser over volumes made by mke2fs and debugfs, checked against
// independent oracles: the tree against sleuthkit's fls, every saved file
// byte for byte against debugfs's dump, sizes and times against debugfs's
// stat; the volume found inside VHDX and VHD disks.
#include "ext_test_volume.h"
#include "sleuthkit_oracle.h"
#include "support/debugfs_oracle.h"

#include "imaging/edition_identity.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace {

using namespace ext_test;
namespace fs = std::filesystem;

struct FlsInode {
    char metaType = 0;
    std::set<std::string> paths;
};

// The live names fls finds, by inode ($OrphanFiles and deleted names left
// out).
std::map<std::uint64_t, FlsInode> liveFls(const std::string& image)
{
    std::map<std::uint64_t, FlsInode> inodes;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(image)) {
        if (line.deleted || line.path.rfind("$OrphanFiles", 0) == 0)
            continue;
        FlsInode& inode = inodes[line.inode];
        inode.metaType = line.metaType;
        inode.paths.insert(line.path);
    }
    return inodes;
}

void expectListingMatchesFls(const ParsedVolume& volume, const std::string& image)
{
    const auto fls = liveFls(image);
    ASSERT_FALSE(fls.empty());
    std::map<std::uint64_t, std::vector<const parse_tool::ListedItem*>> ours;
    for (const auto& item : volume.Items())
        ours[ParsedVolume::InodeNumberOf(item.data)].push_back(&item);

    // The root's own entry is shown under ROOT as an empty folder ".".
    const parse_tool::ListedItem* dot = volume.Find(L".");
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->facts.folder);
    EXPECT_EQ(dot->depth, 0);
    EXPECT_EQ(ParsedVolume::InodeNumberOf(dot->data), 2u);

    for (const auto& [inode, file] : fls) {
        SCOPED_TRACE(*file.paths.begin());
        const auto found = ours.find(inode);
        // Folders are listed once, under one of their names; files and
        // symlinks under every name they have, each once; FIFOs, devices
        // and sockets are not listed.
        if (file.metaType != 'd' && file.metaType != 'r' && file.metaType != 'l') {
            EXPECT_EQ(found, ours.end());
            continue;
        }
        ASSERT_NE(found, ours.end());
        std::vector<std::string> paths;
        for (const parse_tool::ListedItem* item : found->second) {
            EXPECT_EQ(item->facts.folder, file.metaType == 'd');
            paths.push_back(sleuthkit::AsFlsShows(item->path));
        }
        std::sort(paths.begin(), paths.end());
        if (file.metaType == 'd') {
            ASSERT_EQ(paths.size(), 1u);
            EXPECT_EQ(file.paths.count(paths.front()), 1u) << paths.front();
        } else {
            EXPECT_EQ(paths, std::vector<std::string>(file.paths.begin(), file.paths.end()));
        }
    }
    for (const auto& [inode, items] : ours) {
        if (inode != 2) {
            EXPECT_NE(fls.find(inode), fls.end()) << "not in fls: " << sleuthkit::AsFlsShows(items.front()->path);
        }
    }
}

// Every file saved as the parse tool saves it holds what debugfs dumps (a
// fast symlink: its target), and carries the inode's access and
// modification times.
void expectSavedFilesMatchDebugfs(ParsedVolume& volume, const std::string& image)
{
    fixtures::TempDir out("ext-save");
    fixtures::TempDir dumps("ext-dump");
    const parse_tool::SaveReport report = volume.Host().SaveAll(out.path(), true);
    EXPECT_EQ(report.failed, 0u);

    std::vector<std::uint64_t> inodes;
    for (const auto& [data, path] : report.pathOf)
        inodes.push_back(ParsedVolume::InodeNumberOf(data));
    const auto facts = debugfs::Stat(image, inodes);
    const auto dumped = debugfs::Dump(image, inodes, dumps.path());
    std::size_t compared = 0;
    for (const auto& [data, path] : report.pathOf) {
        const std::uint64_t inode = ParsedVolume::InodeNumberOf(data);
        SCOPED_TRACE(path);
        const auto fact = facts.find(inode);
        ASSERT_NE(fact, facts.end());
        // The times before the file is read (a read may set its access
        // time).
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, fact->second.modified.seconds);
        EXPECT_EQ(info.st_mtim.tv_nsec / 100, fact->second.modified.nanoseconds / 100);
        EXPECT_EQ(info.st_atim.tv_sec, fact->second.accessed.seconds);
        EXPECT_EQ(info.st_atim.tv_nsec / 100, fact->second.accessed.nanoseconds / 100);
        const auto saved = fixtures::ReadFileBytes(path);
        EXPECT_EQ(volume.Adaptor().Facts(data).size, fact->second.size);
        if (fact->second.fastLink) {
            EXPECT_EQ(std::string(saved.begin(), saved.end()), fact->second.fastLinkTarget);
        } else {
            const auto found = dumped.find(inode);
            ASSERT_NE(found, dumped.end());
            auto expected = fixtures::ReadFileBytes(found->second);
            // debugfs dumps an inline file's whole block area whatever its
            // size: sleuthkit's icat reads such a file instead.
            if (expected.size() != fact->second.size)
                expected = sleuthkit::Icat(image, inode, "");
            EXPECT_EQ(saved.size(), fact->second.size);
            EXPECT_TRUE(saved == expected);
        }
        ++compared;
    }
    EXPECT_GT(compared, 5u);
}

// A fixture volume named by the test's parameter, built by `script`, read
// whole into memory and parsed.
class ParsedFixtureVolume : public ::testing::TestWithParam<const char*> {
protected:
    void Load(const char* script)
    {
        ASSERT_FALSE(fixtures::Ensure(script).empty());
        m_volume = std::make_unique<MemoryVolume>(fixtures::ReadFileBytes(Image(GetParam())));
        m_volume->Parse();
    }
    std::string image() const { return Image(GetParam()); }
    ParsedVolume& parsed() { return *m_volume->parsed; }

    std::unique_ptr<MemoryVolume> m_volume;
};

// A test's name from an image's file name.
std::string ImageTestName(const ::testing::TestParamInfo<const char*>& param)
{
    std::string name = param.param;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
}

class ExtVolumeTest : public ParsedFixtureVolume {
protected:
    void SetUp() override { Load("ext_images.sh"); }
};

TEST_P(ExtVolumeTest, ListingMatchesFls) { expectListingMatchesFls(parsed(), image()); }

TEST_P(ExtVolumeTest, SavedFilesMatchDebugfsDump) { expectSavedFilesMatchDebugfs(parsed(), image()); }

INSTANTIATE_TEST_SUITE_P(Volumes, ExtVolumeTest,
                         ::testing::Values("ext4-volume.raw", "ext4-no64.raw", "ext3-volume.raw", "ext2-1k.raw",
                                           "ext2-nofiletype.raw", "ext2-rev0.raw", "ext4-inline.raw"),
                         ImageTestName);

// Volumes as the field's own tools leave them: folders whose blocks start
// with an entry the kernel deleted, bigalloc, meta_bg. debugfs reads them
// all (fls reads neither bigalloc nor meta_bg), so its rdump of the whole
// tree is the oracle of the listing.
class ExtFieldVolumeTest : public ParsedFixtureVolume {
protected:
    void SetUp() override { Load("ext_field_volumes.sh"); }
};

// Every folder and regular file that debugfs writes out is listed at its
// path with its kind, and nothing else is; the parse completes.
TEST_P(ExtFieldVolumeTest, ListingMatchesDebugfsTree)
{
    EXPECT_EQ(parsed().Result().outcome, ParseOutcome::Completed);
    fixtures::TempDir dump("ext-rdump");
    debugfs::DumpTree(image(), dump.path());
    std::map<std::string, bool> expected;
    for (const auto& entry : fs::recursive_directory_iterator(dump.path())) {
        if (entry.is_directory() || entry.is_regular_file())
            expected[fs::relative(entry.path(), dump.path()).generic_string()] = entry.is_directory();
    }
    ASSERT_GT(expected.size(), 5u);
    std::map<std::string, bool> ours;
    for (const auto& item : parsed().Items()) {
        // The root's own entry.
        if (item.path != L".")
            ours[WideToUtf8(item.path)] = item.facts.folder;
    }
    EXPECT_EQ(ours, expected);
}

TEST_P(ExtFieldVolumeTest, SavedFilesMatchDebugfsDump) { expectSavedFilesMatchDebugfs(parsed(), image()); }

INSTANTIATE_TEST_SUITE_P(Volumes, ExtFieldVolumeTest,
                         ::testing::Values("ext-deleted-entries.raw", "ext-bigalloc.raw", "ext-meta-bg.raw"),
                         ImageTestName);

// The volume has what the listing test needs: blocks of the linear and of
// the htree folder that start with an entry deleted by the kernel (inode 0,
// name length 0, a record length that spans it).
TEST(ExtFieldVolumes, KernelLeftDeletedEntriesAtTheStartOfBlocks)
{
    ASSERT_FALSE(fixtures::Ensure("ext_field_volumes.sh").empty());
    const std::string image = Image("ext-deleted-entries.raw");
    const auto bytes = fixtures::ReadFileBytes(image);
    constexpr std::size_t kBlock = 1024;
    for (const char* folder : {"/linear", "/hashed"}) {
        SCOPED_TRACE(folder);
        const auto blocks = debugfs::Blocks(image, folder);
        ASSERT_FALSE(blocks.empty());
        std::size_t deletedFirst = 0;
        for (const std::uint64_t block : blocks) {
            const std::size_t at = static_cast<std::size_t>(block) * kBlock;
            ASSERT_LE(at + kBlock, bytes.size());
            if (Get(bytes, at, 4) == 0 && bytes[at + 6] == 0 && Get(bytes, at + 4, 2) >= 12 &&
                Get(bytes, at + 4, 2) < kBlock)
                ++deletedFirst;
        }
        if (deletedFirst == 0)
            GTEST_SKIP() << "this kernel keeps the name length of a deleted entry: the volume shows no fault";
    }
}

class ExtDiskTest : public ::testing::TestWithParam<const char*> {};

// The volume in its MBR partition, read through the edition's reader, is
// the same volume.
TEST_P(ExtDiskTest, PartitionInImageParsesAsTheVolume)
{
    ASSERT_FALSE(fixtures::Ensure("ext_images.sh").empty());
    std::string expected;
    {
        // One headless results page at a time.
        MemoryVolume raw(fixtures::ReadFileBytes(Image("ext4-volume.raw")));
        expected = parse_tool::FormatListing(raw.Parse().Items());
    }
    auto reader = OpenImage(GetParam());
    ASSERT_TRUE(reader);
    ParsedVolume disk(*reader, 2048, L"64   MB");
    EXPECT_EQ(parse_tool::FormatListing(disk.Items()), expected);
    expectSavedFilesMatchDebugfs(disk, Image("ext4-volume.raw"));
}

INSTANTIATE_TEST_SUITE_P(Images, ExtDiskTest, ::testing::Values("ext4-disk.vhdx", "ext4-disk.vhd"),
                         [](const auto& param) { return std::string(param.param).substr(10); });

class ExtMainVolumeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(fixtures::Ensure("ext_images.sh").empty());
        s_volume = new MemoryVolume(fixtures::ReadFileBytes(Image("ext4-volume.raw")));
        s_volume->Parse();
    }
    static void TearDownTestSuite()
    {
        delete s_volume;
        s_volume = nullptr;
    }
    static ParsedVolume& parsed() { return *s_volume->parsed; }
    static MemoryVolume* s_volume;
};

MemoryVolume* ExtMainVolumeTest::s_volume = nullptr;

// A file with two names is listed under both; a deleted name is not
// listed.
TEST_F(ExtMainVolumeTest, HardLinkUnderBothDirectoriesAndNoDeletedNames)
{
    EXPECT_NE(parsed().Find(L"dirB/hard-two"), nullptr);
    EXPECT_NE(parsed().Find(L"dirA/hard-one"), nullptr);
    EXPECT_EQ(parsed().Find(L"doomed.txt"), nullptr);
    for (const wchar_t* hidden : {L"fifo", L"sock", L"cdev", L"bdev"})
        EXPECT_EQ(parsed().Find(hidden), nullptr) << WideToUtf8(hidden);
}

// ext tells "mixed.txt" from "MIXED.txt"; the folder saved into may not, so
// the save keeps one name and numbers the other, and each file keeps its
// own data.
TEST_F(ExtMainVolumeTest, NamesEqualButForCaseAreBothSavedUnderNamesOfTheirOwn)
{
    fixtures::TempDir out("ext-case");
    const parse_tool::SaveReport report = parsed().Host().SaveAll(out.path(), true);
    EXPECT_TRUE(report.notWhole.empty());
    std::map<std::string, std::string> savedAs;
    for (const auto& [path, content] : {std::pair{L"case-names/mixed.txt", "lower\n"},
                                        std::pair{L"case-names/MIXED.txt", "upper\n"}}) {
        const parse_tool::ListedItem* item = parsed().Find(path);
        ASSERT_NE(item, nullptr) << WideToUtf8(path);
        const auto saved = report.pathOf.find(item->data);
        ASSERT_NE(saved, report.pathOf.end()) << WideToUtf8(path);
        const auto bytes = fixtures::ReadFileBytes(saved->second);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
        savedAs[WideToUtf8(path)] = fs::path(saved->second).filename().string();
    }
    const std::string lower = savedAs.at("case-names/mixed.txt");
    const std::string upper = savedAs.at("case-names/MIXED.txt");
    EXPECT_TRUE((lower == "mixed.txt" && upper == "MIXED (1).txt") || (upper == "MIXED.txt" && lower == "mixed (1).txt"))
        << lower << " " << upper;
    std::set<std::string> inFolder;
    for (const auto& entry : fs::directory_iterator(fs::path(out.path()) / "case-names"))
        inFolder.insert(entry.path().filename().string());
    EXPECT_EQ(inFolder, (std::set<std::string>{lower, upper}));
}

// The file list's columns of a file: times in the local calendar, the
// permission letters of its mode (0644), its size text.
TEST_F(ExtMainVolumeTest, DetailsOfAFile)
{
    const parse_tool::ListedItem* item = parsed().Find(L"times.txt");
    ASSERT_NE(item, nullptr);
    const FileDetails details = parsed().Adaptor().Details(item->data);
    EXPECT_EQ(details.attributes, CString(L"-OR-GR-UW-UR"));
    // 2020-01-02 03:04:05 UTC in the local calendar, formatted as the file
    // list shows it.
    const std::time_t modified = 1577934245;
    std::tm local{};
    ASSERT_NE(::localtime_r(&modified, &local), nullptr);
    CString expected;
    expected.Format(local.tm_hour <= 12 ? L"%02d/%02d/%d  %02d:%02d AM" : L"%02d/%02d/%d  %02d:%02d PM",
                    local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                    local.tm_hour <= 12 ? local.tm_hour : local.tm_hour - 12, local.tm_min);
    EXPECT_EQ(details.lastModificationTime, expected);
    EXPECT_EQ(parsed().Adaptor().SizeText(parsed().Find(L"large.bin")->data), CString(L"2.86 MB"));
    EXPECT_EQ(parsed().Adaptor().SaveSizeText(parsed().Find(L"large.bin")->data), CString(L"2929 kb"));
}

// The parse runs the thread's steps to their end and reports as the page
// shows it.
TEST_F(ExtMainVolumeTest, CompletionBoxOfEachEdition)
{
    EXPECT_EQ(parsed().Result().outcome, ParseOutcome::Completed);
    EXPECT_EQ(parsed().Result().boxText,
              CString(IsBrunsolt() ? L"Scanning processing done.Select save button to save the data."
                                   : L"Scanning process completed.."));
    EXPECT_FALSE(parsed().Result().restoreRecycleBinNames);
}

// Folders and files are saved under their names as stored, blanks and
// tabs at either end included, as the tree shows them.
TEST(ExtFolderSaveTest, NamesAreKeptAsStored)
{
    ASSERT_FALSE(fixtures::Ensure("ext_images.sh").empty());
    fixtures::TempDir work("ext-trim");
    const std::string image = work / "pad.raw";
    fixtures::WriteFileBytes(image, fixtures::ReadFileBytes(Image("ext-tiny.raw")));
    ASSERT_TRUE(debugfs::Change(image, {"mkdir \" pad \"", "mkdir \" pad /inner\t\"",
                                        "ln /a.txt \" pad /inner\t/ in.txt \""}));
    MemoryVolume volume(fixtures::ReadFileBytes(image));
    ParsedVolume& parsed = volume.Parse(0, L"1");
    EXPECT_NE(parsed.Find(L" pad /inner\t/ in.txt "), nullptr);

    fixtures::TempDir out("ext-trim-save");
    const parse_tool::SaveReport report = parsed.Host().SaveAll(out.path(), true);
    EXPECT_TRUE(report.notWhole.empty());
    const auto saved = fixtures::ReadFileBytes(out / " pad /inner\t/ in.txt ");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), "tiny ext\n");
    EXPECT_FALSE(fs::exists(fs::path(out.path()) / "pad"));
}

// A name that is not UTF-8 is read as Latin-1, byte for byte: "caf\xE9"
// and "caf\xE8" are "café" and "cafè", two names, each file saved under
// its own.
TEST(ExtLatin1NameTest, NamesThatAreNotUtf8AreReadAsLatin1)
{
    ASSERT_FALSE(fixtures::Ensure("ext_images.sh").empty());
    fixtures::TempDir work("ext-latin1");
    const std::string image = work / "latin1.raw";
    fixtures::WriteFileBytes(image, fixtures::ReadFileBytes(Image("ext-tiny.raw")));
    ASSERT_TRUE(debugfs::Change(image, {"ln /a.txt caf\xE9", "ln /b.bin caf\xE8"}));
    MemoryVolume volume(fixtures::ReadFileBytes(image));
    ParsedVolume& parsed = volume.Parse(0, L"1");
    const parse_tool::ListedItem* acute = parsed.Find(L"caf\u00E9");
    const parse_tool::ListedItem* grave = parsed.Find(L"caf\u00E8");
    ASSERT_NE(acute, nullptr);
    ASSERT_NE(grave, nullptr);
    EXPECT_EQ(ParsedVolume::InodeNumberOf(acute->data), 12u);
    EXPECT_EQ(ParsedVolume::InodeNumberOf(grave->data), 13u);

    fixtures::TempDir out("ext-latin1-save");
    const parse_tool::SaveReport report = parsed.Host().SaveAll(out.path(), true);
    EXPECT_TRUE(report.notWhole.empty());
    const auto saved = fixtures::ReadFileBytes(out / "caf\xC3\xA9");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), "tiny ext\n");
    EXPECT_EQ(fixtures::ReadFileBytes(out / "caf\xC3\xA8").size(), 9000u);
}

// A file named twice in the root and once in "sub", a symlink named in
// both: every name is listed where fls lists it, and each is saved with
// the inode's data and times (a file's bytes as icat reads them).
TEST(ExtHardLinkTest, EveryNameOfAFileIsListedAndSavedWithItsData)
{
    const std::string image = fixtures::Ensure("ext_hard_links.sh");
    ASSERT_FALSE(image.empty());
    MemoryVolume volume(fixtures::ReadFileBytes(Image("ext-hard-links.raw")));
    ParsedVolume& parsed = volume.Parse(0, L"1");
    expectListingMatchesFls(parsed, Image("ext-hard-links.raw"));
    expectSavedFilesMatchDebugfs(parsed, Image("ext-hard-links.raw"));

    fixtures::TempDir out("ext-links-save");
    const parse_tool::SaveReport report = parsed.Host().SaveAll(out.path(), true);
    EXPECT_TRUE(report.notWhole.empty());
    std::size_t names = 0;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(Image("ext-hard-links.raw"))) {
        if (line.deleted || line.metaType != 'r')
            continue;
        SCOPED_TRACE(line.path);
        ++names;
        const auto saved = fixtures::ReadFileBytes(out / line.path);
        EXPECT_EQ(saved, sleuthkit::Icat(Image("ext-hard-links.raw"), line.inode, ""));
    }
    // a.txt, a-again.txt, sub/a-elsewhere.txt and b.txt; link and
    // sub/link-again besides.
    EXPECT_EQ(names, 4u);
    EXPECT_EQ(report.files, names + 2);
    const auto target = fixtures::ReadFileBytes(out / "sub/link-again");
    EXPECT_EQ(std::string(target.begin(), target.end()), "b.txt");
    EXPECT_EQ(fixtures::ReadFileBytes(out / "sub/a-elsewhere.txt").size(), 5000u);
}

} // namespace
