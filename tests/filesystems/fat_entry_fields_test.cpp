// FAT16 and FAT32 volumes whose entries carry what the plain fixtures
// lack: folders with hidden, system, archive and read-only bits beside the
// directory bit, and dates of 0. Parsed, listed, counted and saved as the
// results page does, and checked against sleuthkit's fls and icat.
#include "fat_test_volume.h"
#include "sleuthkit_oracle.h"
#include "support/fixtures.h"
#include "support/scoped_time_zone.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/fat_volume_parser.h"
#include "filesystems/dispatch/folder_save.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

using namespace fat_test;

// A path in one letter case, each name without trailing blanks: a short
// folder name is listed with its padding ("INNER      ").
std::string Comparable(const std::string& path)
{
    std::string out;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        std::string name = Lower(path.substr(at, slash - at));
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        out += (out.empty() ? "" : "/") + name;
        at = slash + 1;
    }
    return out;
}

struct VolumeCase {
    const char* image;
    FatWidth width;
};

const VolumeCase kVolumes[] = {
    {"fat16-attributes.raw", FatWidth::Fat16},
    {"fat32-attributes.raw", FatWidth::Fat32},
};

// The volume parsed through the host, as the results page parses it.
class FatEntryFieldsTest : public ::testing::TestWithParam<VolumeCase> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("fat_attribute_images.sh").empty());
        m_file = std::make_unique<MappedFile>(Raw());
        ASSERT_NE(m_file->data(), nullptr);
        m_reader = std::make_unique<MemoryDiskReader>(m_file->data(), m_file->size());
        m_adaptor = std::make_unique<FatVolumeParser>(GetParam().width);
        VolumeInfo volume;
        volume.fileSystem = GetParam().width == FatWidth::Fat16 ? L"FAT16" : L"FAT32";
        volume.startSector = 0;
        volume.sizeText = L"64";
        m_host.Wire(*m_adaptor, m_reader.get(), volume);
        ASSERT_EQ(m_host.Parse(*m_adaptor, kScanModeStandard).outcome, ParseOutcome::Completed);
        for (const parse_tool::ListedItem& item : m_host.ExpandAndList())
            m_listed.emplace(Comparable(WideToUtf8(item.path)), item);
    }
    std::string Raw() const { return fixtures::Path(GetParam().image); }
    const parse_tool::ListedItem* Item(const std::string& path) const
    {
        const auto found = m_listed.find(path);
        return found != m_listed.end() ? &found->second : nullptr;
    }

    std::unique_ptr<MappedFile> m_file;
    std::unique_ptr<MemoryDiskReader> m_reader;
    std::unique_ptr<FatVolumeParser> m_adaptor;
    parse_tool::ParseHost m_host{nullptr};
    std::map<std::string, parse_tool::ListedItem> m_listed;
};

// Every folder with the directory bit, whatever else its attribute holds,
// is listed as a folder with what it holds, counted into and saved as a
// folder: each file lands below its folders with icat's bytes.
TEST_P(FatEntryFieldsTest, DirectoriesWithMoreAttributeBitsAreFolders)
{
    std::map<std::string, sleuthkit::FlsLine> fls;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(Raw())) {
        if ((line.metaType == 'd' || line.metaType == 'r') && line.path.find("(Volume Label Entry)") == std::string::npos)
            fls[Comparable(line.path)] = line;
    }
    ASSERT_EQ(fls.size(), 29u);
    for (const auto& [path, line] : fls) {
        SCOPED_TRACE(path);
        const parse_tool::ListedItem* item = Item(path);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->facts.folder, line.metaType == 'd');
    }
    EXPECT_EQ(m_listed.size(), fls.size());

    // The folder save's count of each top folder: the files fls has below it.
    for (const auto& [path, item] : m_listed) {
        if (item.depth != 0 || !item.facts.folder)
            continue;
        INT64 files = 0;
        for (const auto& [flsPath, line] : fls)
            files += line.metaType == 'r' && flsPath.rfind(path + "/", 0) == 0 ? 1 : 0;
        EXPECT_EQ(CountFolderFiles(*m_adaptor, item.data), files) << path;
    }

    fixtures::TempDir out("fat-attributes");
    const parse_tool::SaveReport report = m_host.SaveAll(out.path(), true);
    EXPECT_EQ(report.files, 15u);
    EXPECT_EQ(report.failed, 0u);
    std::size_t compared = 0;
    for (const auto& [path, line] : fls) {
        if (line.metaType != 'r')
            continue;
        SCOPED_TRACE(path);
        const parse_tool::ListedItem* item = Item(path);
        ASSERT_NE(item, nullptr);
        const auto saved = report.pathOf.find(item->data);
        ASSERT_NE(saved, report.pathOf.end());
        EXPECT_EQ(Comparable(saved->second.substr(out.path().size() + 1)), path);
        EXPECT_EQ(fixtures::ReadFileBytes(saved->second), sleuthkit::Icat(Raw(), line.inode, ""));
        ++compared;
    }
    EXPECT_EQ(compared, 15u);
}

// A date of 0 records no date: that time is shown empty and left unset on
// the saved file, the entry's other times kept.
TEST_P(FatEntryFieldsTest, ADateOfZeroLeavesThatTimeUnset)
{
    const ScopedTimeZone zone("UTC0");
    const parse_tool::ListedItem* none = Item("nodate.txt");
    const parse_tool::ListedItem* noWrite = Item("nowrite.txt");
    ASSERT_NE(none, nullptr);
    ASSERT_NE(noWrite, nullptr);

    const FileDetails noneDetails = m_adaptor->Details(none->data);
    EXPECT_EQ(noneDetails.creationTime, CString(L""));
    EXPECT_EQ(noneDetails.lastAccessTime, CString(L""));
    EXPECT_EQ(noneDetails.lastModificationTime, CString(L""));
    const FileDetails noWriteDetails = m_adaptor->Details(noWrite->data);
    EXPECT_EQ(noWriteDetails.creationTime, CString(L"05/06/2019  07:08 AM"));
    EXPECT_EQ(noWriteDetails.lastAccessTime, CString(L"05/06/2019 "));
    EXPECT_EQ(noWriteDetails.lastModificationTime, CString(L""));

    fixtures::TempDir out("fat-dates");
    const std::time_t before = std::time(nullptr);
    for (const parse_tool::ListedItem* item : {none, noWrite}) {
        CString path;
        ASSERT_TRUE(m_adaptor->SaveFile(item->data, CString(Utf8ToWide(out.path())), &path));
        struct stat info {};
        ASSERT_EQ(::stat(WideToUtf8(path.str()).c_str(), &info), 0);
        // Unset: the time the save made the file, not some instant of 1901.
        EXPECT_GE(info.st_mtim.tv_sec, before) << WideToUtf8(path.str());
        if (item == none)
            EXPECT_GE(info.st_atim.tv_sec, before);
        else
            EXPECT_EQ(info.st_atim.tv_sec, 1557100800) << "2019-05-06 00:00 UTC";
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatEntryFieldsTest, ::testing::ValuesIn(kVolumes),
                         [](const ::testing::TestParamInfo<VolumeCase>& volume) {
                             return std::string(volume.param.width == FatWidth::Fat16 ? "Fat16" : "Fat32");
                         });

} // namespace
