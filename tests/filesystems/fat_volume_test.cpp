// The FAT16 and FAT32 parsers over volumes made by mkfs.fat and filled by
// mtools, checked against sleuthkit: the records against fls, saved data
// against icat; and what the parsers show of names, times and the top
// level of the tree.
#include "fat_test_volume.h"
#include "sleuthkit_oracle.h"
#include "support/fixtures.h"
#include "support/scoped_time_zone.h"
#include "support/printers.h"

#include "imaging/app_shared_state.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

using namespace fat_test;

struct VolumeCase {
    const char* image;
    FatWidth width;
    unsigned clusterBytes;
};

const VolumeCase kVolumes[] = {
    {"fat16-volume.raw", FatWidth::Fat16, 1024},
    {"fat16-8k-volume.raw", FatWidth::Fat16, 8192},
    {"fat32-volume.raw", FatWidth::Fat32, 512},
    {"fat32-4k-volume.raw", FatWidth::Fat32, 4096},
};

std::string caseName(const ::testing::TestParamInfo<VolumeCase>& info)
{
    std::string name = info.param.image;
    std::string out;
    for (char ch : name.substr(0, name.find('.'))) {
        if (std::isalnum(static_cast<unsigned char>(ch)))
            out += ch;
    }
    return out;
}

// The fillers whose clusters frag.bin took after they were deleted.
bool reusedFiller(const std::string& path) { return path.find("iller") != std::string::npos && path[0] == '_'; }

class FatVolumeTest : public ::testing::TestWithParam<VolumeCase> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("fat_images.sh").empty());
        m_volume = std::make_unique<FixtureVolume>(GetParam().image, GetParam().width);
        ASSERT_TRUE(m_volume->accepted);
    }
    FatParser& parser() { return *m_volume->parser; }
    std::string image() const { return fixtures::Path(GetParam().image); }

    // Comparable path → record index; the volume label and DUMMY ENTRY
    // left out.
    std::map<std::string, UINT32> records()
    {
        std::map<std::string, UINT32> byPath;
        for (const FatEntry& entry : parser().entries) {
            if (entry.self == 0 || entry.attr == 0x08)
                continue;
            const std::string path = ComparablePath(parser(), entry);
            EXPECT_TRUE(byPath.emplace(path, entry.self).second) << path;
        }
        return byPath;
    }

    std::unique_ptr<FixtureVolume> m_volume;
};

TEST_P(FatVolumeTest, RecordsMatchFls)
{
    const auto ours = records();
    std::set<std::string> seen;
    std::size_t deleted = 0;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(image())) {
        if (line.metaType == 'v' || line.metaType == 'V' || line.path.rfind("$OrphanFiles", 0) == 0 ||
            line.path.find("(Volume Label Entry)") != std::string::npos)
            continue;
        const std::string path = Lower(line.path);
        const auto found = ours.find(path);
        ASSERT_NE(found, ours.end()) << path;
        const FatEntry& entry = parser().entries[found->second];
        EXPECT_EQ(entry.deleted == 1, line.deleted) << path;
        EXPECT_EQ(IsFatDirectoryAttribute(entry.attr), line.metaType == 'd') << path;
        seen.insert(path);
        deleted += line.deleted ? 1 : 0;
    }
    EXPECT_EQ(seen.size(), ours.size());
    EXPECT_GE(seen.size(), 80u);
    EXPECT_GE(deleted, 15u);
}

TEST_P(FatVolumeTest, SavedFilesMatchIcat)
{
    fixtures::TempDir out("fat-save");
    const auto ours = records();
    std::size_t compared = 0;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(image())) {
        if (line.metaType != 'r' || line.path.rfind("$OrphanFiles", 0) == 0 ||
            line.path.find("(Volume Label Entry)") != std::string::npos || reusedFiller(Lower(line.path)))
            continue;
        const auto found = ours.find(Lower(line.path));
        ASSERT_NE(found, ours.end()) << line.path;
        const std::string target = out / ("file" + std::to_string(compared++));
        EXPECT_TRUE(parser().SaveFile(CString(Utf8ToWide(target)), parser().entries[found->second])) << line.path;
        EXPECT_EQ(fixtures::ReadFileBytes(target), sleuthkit::Icat(image(), line.inode, "")) << line.path;
    }
    EXPECT_GE(compared, 70u);
}

TEST_P(FatVolumeTest, NamesKeepTheirShapes)
{
    const auto ours = records();
    auto nameOf = [&](const std::string& path) {
        const auto found = ours.find(path);
        return found == ours.end() ? std::wstring(L"(missing)") : parser().entries[found->second].name.str();
    };
    const bool fat32 = GetParam().width == FatWidth::Fat32;
    // A short directory name shows as 8.3 without its padding on either
    // width; a short file name without extension keeps its dot and blanks
    // on FAT16 only. A name written in lower case shows so (its slot's
    // case bits), a deleted one after its mark U+FFE5.
    EXPECT_EQ(nameOf("data"), L"DATA");
    EXPECT_EQ(nameOf("makefile"), fat32 ? L"MAKEFILE" : L"MAKEFILE.   ");
    EXPECT_EQ(nameOf("readme.txt"), L"readme.txt");
    EXPECT_EQ(nameOf("readme2.txt"), L"README2.TXT");
    EXPECT_EQ(nameOf("_one.txt"), L"\xFFE5one.txt");
    EXPECT_EQ(nameOf("_lddir"), L"\xFFE5lddir");
    EXPECT_EQ(nameOf(std::string(247, 'n')), std::wstring(251, L'N') + L".txt");
    EXPECT_EQ(nameOf(Lower("Ünïcödé ñame.txt")), L"\u00DCn\u00EFc\u00F6d\u00E9 \u00F1ame.txt");
    EXPECT_EQ(nameOf("many names/long name number 39 of a folder that spans clusters.txt"),
              L"long name number 39 of a folder that spans clusters.txt");
}

TEST_P(FatVolumeTest, TheTopLevelShowsFoldersAndFilesButNoLabel)
{
    std::set<std::wstring> top;
    for (const FatEntry* child = parser().entries[0].firstChild; child != nullptr; child = child->nextSibling) {
        if (IsFatFileAttribute(child->attr) || parser().TopLevelFolder(child->attr))
            top.insert(child->name.str());
    }
    EXPECT_TRUE(top.count(L"readme.txt"));
    EXPECT_TRUE(top.count(L"Docs"));
    // Hidden (0x22): a file as below the root.
    EXPECT_TRUE(top.count(L"hidden.txt"));
    EXPECT_FALSE(top.count(L"FAT16VOL   ") || top.count(L"FAT32VOL   "));
    EXPECT_EQ(top.count(L"$RECYCLE.BIN"), GetParam().width == FatWidth::Fat32 ? 1u : 0u);
    // The label's slot is the root's first: DUMMY ENTRY takes its fields.
    EXPECT_EQ(parser().entries[0].name, CString(L"DUMMY ENTRY"));
    EXPECT_EQ(parser().entries[0].attr, 0x08);
    EXPECT_EQ(parser().entries[1].attr, 0x08);
    // Every directory, whatever other bits it has; never a label or a
    // long-name part.
    for (const BYTE attr : {0x10, 0x12, 0x14, 0x16, 0x17, 0x30, 0x32, 0x37})
        EXPECT_TRUE(parser().TopLevelFolder(attr)) << int{attr};
    for (const BYTE attr : {0x00, 0x08, 0x0F, 0x18, 0x20, 0x28})
        EXPECT_FALSE(parser().TopLevelFolder(attr)) << int{attr};
    // Every entry that is no folder, label or long-name part is a file.
    for (const BYTE attr : {0x00, 0x01, 0x02, 0x04, 0x07, 0x20, 0x21, 0x22, 0x24, 0x27})
        EXPECT_TRUE(IsFatFileAttribute(attr)) << int{attr};
    for (const BYTE attr : {0x08, 0x0F, 0x10, 0x17, 0x28, 0x30})
        EXPECT_FALSE(IsFatFileAttribute(attr)) << int{attr};
}

// The volume's DOS times are its local clock time: the list shows them as
// they stand, and a saved file gets the instant that clock time names in
// the machine's zone.
TEST_P(FatVolumeTest, TimesAreTheVolumesClockTime)
{
    const ScopedTimeZone zone("ABC-2");
    const auto ours = records();
    const FatEntry& readme = parser().entries[ours.at("readme.txt")];
    const FileDetails details = Fat16Class::GetFileDetails(readme);
    EXPECT_EQ(details.lastModificationTime, CString(L"03/04/2021  05:06 AM"));
    EXPECT_EQ(details.creationTime, CString(L"03/04/2021  05:06 AM"));
    EXPECT_EQ(details.lastAccessTime, CString(L"03/04/2021 "));
    EXPECT_EQ(details.attributes, CString(L"-A"));
    EXPECT_EQ(Fat16Class::GetFileDetails(parser().entries[ours.at("hidden.txt")]).attributes, CString(L"-H-A"));
    EXPECT_EQ(Fat32Class::GetSizeText(parser().entries[ours.at("large.bin")]), CString(L"2.86 MB"));

    fixtures::TempDir out("fat-times");
    ASSERT_TRUE(parser().SaveFile(CString(Utf8ToWide(out / "readme.txt")), readme));
    struct stat info {};
    ASSERT_EQ(::stat((out / "readme.txt").c_str(), &info), 0);
    // 05:06:08 two hours east of UTC.
    std::tm utc{};
    utc.tm_year = 121;
    utc.tm_mon = 2;
    utc.tm_mday = 4;
    utc.tm_hour = 3;
    utc.tm_min = 6;
    utc.tm_sec = 8;
    EXPECT_EQ(info.st_mtim.tv_sec, ::timegm(&utc));
}

// With the drive formatted, a directory is read from its first cluster on
// while the clusters that follow hold its entries ("Many Names", whose
// clusters lie between its files' data, as far as its first cluster, and
// marked not listed whole), and a file is the clusters that follow its
// first one; an empty file reads nothing.
TEST_P(FatVolumeTest, AFormattedDriveReadsFirstClustersAndWhatFollows)
{
    const auto before = records();
    AppState().g_driveFormatted = 1;
    FixtureVolume formatted(GetParam().image, GetParam().width);
    AppState().g_driveFormatted = 0;
    ASSERT_TRUE(formatted.accepted);
    std::size_t manyBefore = 0;
    for (const auto& [path, index] : before)
        manyBefore += path.rfind("many names/", 0) == 0 ? 1 : 0;
    std::size_t manyAfter = 0;
    std::map<std::string, UINT32> after;
    for (const FatEntry& entry : formatted.parser->entries) {
        const std::string path = ComparablePath(*formatted.parser, entry);
        after[path] = entry.self;
        manyAfter += path.rfind("many names/", 0) == 0 ? 1 : 0;
    }
    const unsigned slotsPerCluster = GetParam().clusterBytes / 32;
    // 40 names of six slots each, after "." and "..".
    EXPECT_EQ(manyBefore, 40u);
    EXPECT_EQ(manyAfter, std::min<std::size_t>(40, (slotsPerCluster - 2) / 6));
    EXPECT_EQ(formatted.parser->entries[after.at("many names")].cut, manyAfter < 40);

    fixtures::TempDir out("fat-formatted");
    AppState().g_driveFormatted = 1;
    const FatEntry& frag = formatted.parser->entries[after.at("frag.bin")];
    const bool fragSaved = formatted.parser->SaveFile(CString(Utf8ToWide(out / "frag.bin")), frag);
    const FatEntry& empty = formatted.parser->entries[after.at("empty.txt")];
    const bool emptySaved = formatted.parser->SaveFile(CString(Utf8ToWide(out / "empty.txt")), empty);
    AppState().g_driveFormatted = 0;
    EXPECT_TRUE(fragSaved);
    EXPECT_TRUE(emptySaved);
    EXPECT_EQ(fixtures::FileSize(out / "empty.txt"), 0u);
    // frag.bin's first cluster and those after it, not its chain.
    const std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(out / "frag.bin");
    ASSERT_EQ(bytes.size(), 20000u);
    const FatBootSector& boot = formatted.parser->boot;
    const std::size_t start = static_cast<std::size_t>(boot.ClusterOffset(frag.FirstCluster()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), m_volume->file.data() + start));
    EXPECT_NE(bytes, fixtures::ReadFileBytes(fixtures::Path("fat-files/frag.bin")));
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatVolumeTest, ::testing::ValuesIn(kVolumes), caseName);

} // namespace
