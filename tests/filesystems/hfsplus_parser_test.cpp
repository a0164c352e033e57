// The HFS+ parser on builder-made volumes, with sleuthkit as the oracle of
// what the catalog holds and of every file's bytes: the tree in standard
// and deep mode, saved files byte for byte with their dates, the entry
// texts, and a catalog whose header node is damaged.
#include "hfsplus_test_volume.h"
#include "sleuthkit_oracle.h"

#include "filesystems/common/time_text.h"
#include "filesystems/dispatch/folder_save.h"
#include "bench/parse_host.h"
#include "filesystems/dispatch/hfsplus_volume_parser.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "filesystems/hfsplus/hfs_date.h"
#include "platform/win32/time_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

using namespace hfsplus_test;
using hfsplus_image::VolumeBuilder;

std::map<std::string, const hfsplus_fixture::Entry*> byPath(const hfsplus_fixture::Volume& volume)
{
    std::map<std::string, const hfsplus_fixture::Entry*> paths;
    for (const hfsplus_fixture::Entry& e : volume.entries)
        paths[e.path] = &e;
    return paths;
}

// Saves every file entry of the parser into its own folder below `dir`
// (named by CNID, so equal names do not meet); the saved path by CNID.
std::map<std::uint32_t, std::string> saveAll(HFSP& parser, const fixtures::TempDir& dir,
                                             std::map<std::uint32_t, bool>* results = nullptr)
{
    std::map<std::uint32_t, std::string> saved;
    for (const auto& [cnid, entry] : parser.entries) {
        if (!entry.IsFile())
            continue;
        const std::string folder = dir / std::to_string(cnid);
        std::filesystem::create_directory(folder);
        CString path;
        const bool ok = parser.SaveFile(CString(Utf8ToWide(folder)), entry, &path);
        if (results != nullptr)
            (*results)[cnid] = ok;
        if (std::filesystem::exists(Utf8(path)))
            saved[cnid] = Utf8(path);
    }
    return saved;
}

class HfsPlusParserTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(EnsureImages().empty());
        m_volume = hfsplus_fixture::Build(GetParam());
        m_image = VolumeImage(GetParam());
    }

    hfsplus_fixture::Volume m_volume;
    std::string m_image;
};

// The tree is sleuthkit's, plus the file left in a free catalog node (the
// walk reads free nodes too); a folder lists its children from the highest
// CNID down.
TEST_P(HfsPlusParserTest, ListsTheCatalogAsSleuthkitDoesWithFreeNodeRecords)
{
    ParsedVolume v(m_volume.built.bytes);
    ASSERT_TRUE(v.parsed);
    EXPECT_EQ(v.parser.fault, HFSP::Fault::None);

    std::map<std::uint32_t, std::string> listed;
    for (const Listed& item : List(v.parser)) {
        EXPECT_TRUE(listed.emplace(item.cnid, item.path).second) << item.path << " listed twice";
        const HfspEntry* entry = v.parser.Find(item.cnid);
        ASSERT_NE(entry, nullptr);
        if (entry->IsFolder()) {
            const std::vector<std::uint32_t> children = v.parser.ChildEntries(item.cnid);
            EXPECT_TRUE(std::is_sorted(children.rbegin(), children.rend())) << item.path;
        }
    }
    std::map<std::uint32_t, std::string> expected;
    for (const sleuthkit::FlsLine& line : sleuthkit::Fls(m_image, "hfs")) {
        if (line.path[0] != '$')
            expected[static_cast<std::uint32_t>(line.inode)] = line.path;
    }
    ASSERT_FALSE(expected.empty());
    for (const hfsplus_fixture::Entry& e : m_volume.entries) {
        if (e.inFreeNode)
            expected[e.cnid] = e.path;
    }
    EXPECT_EQ(listed, expected);
}

TEST_P(HfsPlusParserTest, SavesEveryFileAsIcatReadsItWithItsDates)
{
    ParsedVolume v(m_volume.built.bytes);
    ASSERT_TRUE(v.parsed);
    fixtures::TempDir dir("hfsplus-save");
    std::map<std::uint32_t, bool> results;
    const auto saved = saveAll(v.parser, dir, &results);
    for (const hfsplus_fixture::Entry& e : m_volume.entries) {
        if (e.folder)
            continue;
        if (e.data.empty()) {
            // A file without data is not saved: no file is made.
            EXPECT_FALSE(results.at(e.cnid)) << e.path;
            EXPECT_EQ(saved.count(e.cnid), 0u) << e.path;
            continue;
        }
        ASSERT_EQ(saved.count(e.cnid), 1u) << e.path;
        EXPECT_TRUE(results.at(e.cnid)) << e.path;
        // HFS+ dates are UTC; the write time is the attribute-modification
        // date. (Read before the bytes are, which may touch the access time.)
        struct stat info {};
        ASSERT_EQ(::stat(saved.at(e.cnid).c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, std::int64_t{e.dates.attributeModify} - hfsplus_image::kUnixEpochIn1904) << e.path;
        EXPECT_EQ(info.st_atime, std::int64_t{e.dates.access} - hfsplus_image::kUnixEpochIn1904) << e.path;
        const std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(saved.at(e.cnid));
        EXPECT_EQ(bytes, e.data) << e.path;
        if (!e.inFreeNode) {
            EXPECT_EQ(bytes, sleuthkit::Icat(m_image, e.cnid, "", "hfs")) << e.path;
        }
        // The name as recorded (a 255-character name fits a Linux name).
        EXPECT_EQ(std::filesystem::path(saved.at(e.cnid)).filename().string(),
                  e.path.substr(e.path.rfind('/') + 1));
    }
}

// A reader that notes what it is told will be read.
class HintNotingReader : public MemoryDiskReader {
public:
    using MemoryDiskReader::MemoryDiskReader;
    void WillRead(INT64 offset, UINT64 length) override { told.emplace_back(offset, length); }
    std::vector<std::pair<INT64, UINT64>> told;
};

// A folder lists its files from the highest CNID down, against the order
// their data was laid down in: a folder's save tells the image ahead of
// every block of data it reads, and the files come out whole.
TEST_P(HfsPlusParserTest, AFolderSaveTellsTheImageAheadOfEveryFilesData)
{
    HintNotingReader reader(m_volume.built.bytes);
    HFSP parser;
    ASSERT_TRUE(Parse(parser, reader, kScanModeStandard, SizeText(m_volume.built.bytes.size())));
    HfsPlusVolumeParser adaptor(parser);
    fixtures::TempDir out("hfsplus-ahead");
    const CString top(Utf8ToWide(out.path()));
    adaptor.Frame().outputNames.BeginSave(top);
    const FolderSaveCounts counts = DumpFolder(adaptor, VolumeBuilder::kRootCnid, top, nullptr);
    adaptor.Frame().outputNames.EndSave();
    EXPECT_EQ(counts.failed, 0);
    ASSERT_FALSE(reader.told.empty());
    const auto toldAhead = [&](UINT64 offset, UINT64 length) {
        for (const auto& [at, bytes] : reader.told) {
            if (static_cast<UINT64>(at) <= offset && offset + length <= static_cast<UINT64>(at) + bytes)
                return true;
        }
        return false;
    };
    std::size_t planned = 0;
    for (const auto& [cnid, entry] : parser.entries) {
        if (!HFSP::HasData(entry) || parser.Find(entry.parentCNID) == nullptr)
            continue;
        UINT64 left = entry.logicalSize;
        const ForkMap fork = parser.DataFork(entry);
        for (const MappedRun& run : fork.Runs()) {
            if (left == 0)
                break;
            const UINT64 bytes =
                std::min(run.count * parser.blockSize, (left + parser.blockSize - 1) / parser.blockSize * parser.blockSize);
            EXPECT_TRUE(toldAhead(run.lcn * parser.blockSize, bytes)) << Utf8(entry.name) << " at block " << run.lcn;
            left -= std::min(left, bytes);
            ++planned;
        }
    }
    EXPECT_GT(planned, 0u);
}

// Deep mode: every folder under ORPHAN_ENTRY (the highest CNID first),
// every file under the last folder before it in CNID order, the files of
// the root folder also at the top; each file saved whole.
TEST_P(HfsPlusParserTest, DeepModeRebuildsTheTreeFromTheLeavesAlone)
{
    ParsedVolume v(m_volume.built.bytes, kScanModeDeep);
    if (m_volume.built.geometry.catalogNodeSize < m_volume.built.geometry.blockSize) {
        // Nodes smaller than a block do not begin at blocks: the scan
        // refuses.
        EXPECT_FALSE(v.parsed);
        EXPECT_EQ(v.parser.fault, HFSP::Fault::DeepGeometry);
        return;
    }
    ASSERT_TRUE(v.parsed);
    ASSERT_EQ(v.parser.deepMode, 1);
    const HfspEntry* orphan = v.parser.Find(static_cast<UINT32>(v.parser.orphanCNID));
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->name, L"ORPHAN_ENTRY");

    std::vector<std::uint32_t> folders{VolumeBuilder::kRootCnid};
    for (const hfsplus_fixture::Entry& e : m_volume.entries) {
        if (e.folder)
            folders.push_back(e.cnid);
    }
    std::vector<std::uint32_t> top{static_cast<std::uint32_t>(v.parser.orphanCNID)};
    for (const hfsplus_fixture::Entry& e : m_volume.entries) {
        if (!e.folder && e.parent == VolumeBuilder::kRootCnid)
            top.push_back(e.cnid);
    }
    std::sort(top.begin(), top.end());
    EXPECT_EQ(v.parser.RootLevelEntries(), top);
    EXPECT_EQ(v.parser.ChildEntries(orphan->CNID), std::vector<std::uint32_t>(folders.rbegin(), folders.rend()));
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::uint32_t next = i + 1 < folders.size() ? folders[i + 1] : 0xFFFFFFFFu;
        std::vector<std::uint32_t> files;
        for (const hfsplus_fixture::Entry& e : m_volume.entries) {
            if (!e.folder && e.cnid > folders[i] && e.cnid < next)
                files.insert(files.begin(), e.cnid);
        }
        EXPECT_EQ(v.parser.ChildEntries(folders[i]), files) << "folder " << folders[i];
    }

    fixtures::TempDir dir("hfsplus-deep-save");
    const auto saved = saveAll(v.parser, dir);
    for (const hfsplus_fixture::Entry& e : m_volume.entries) {
        if (!e.folder && !e.data.empty()) {
            EXPECT_EQ(fixtures::ReadFileBytes(saved.at(e.cnid)), e.data) << e.path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, HfsPlusParserTest, ::testing::ValuesIn(hfsplus_fixture::VolumeNames()),
                         [](const auto& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return "v" + name;
                         });

// A catalog whose header node lost its descriptor and its node count: the
// walk finds nothing beyond it, the deep scan finds every record.
TEST(HfsPlusDamagedCatalogTest, DeepModeRecoversWhatTheWalkCannotReach)
{
    hfsplus_fixture::Volume volume = hfsplus_fixture::Build("tree");
    std::vector<std::uint8_t> bytes = volume.built.bytes;
    const std::uint64_t header = volume.built.CatalogNodeOffset(0);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(header), 14, 0);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(header + 36), 4, 0);

    ParsedVolume standard(bytes);
    ASSERT_TRUE(standard.parsed);
    EXPECT_TRUE(standard.parser.entries.empty());

    ParsedVolume deep(bytes, kScanModeDeep);
    ASSERT_TRUE(deep.parsed);
    for (const hfsplus_fixture::Entry& e : volume.entries) {
        const HfspEntry* entry = deep.parser.Find(e.cnid);
        ASSERT_NE(entry, nullptr) << e.path;
        EXPECT_EQ(Utf8(entry->name), e.path.substr(e.path.rfind('/') + 1));
    }
}

// Sizes, dates and permission letters of the file list.
TEST(HfsPlusEntryTextTest, DetailsAndSizeOfAnEntry)
{
    hfsplus_fixture::Volume volume = hfsplus_fixture::Build("tree");
    ParsedVolume v(volume.built.bytes);
    ASSERT_TRUE(v.parsed);
    const auto paths = byPath(volume);

    struct Case {
        const char* path;
        const wchar_t* attributes;
        const wchar_t* size;
    };
    const Case cases[] = {
        {"docs/report.txt", L"-Owner:W-Owner:R-OR-GR", L"30 Bytes"},
        {"docs/nested/deep.txt", L"-Owner:W-Owner:R", L"12 Bytes"},
        {"docs/five-thousand.bin", L"-Owner:W-Owner:R-OR-GR", L"4.88 KB"},
        {"docs/numbers.txt", L"-Owner:W-Owner:R-OR-GR", L"223.53 KB"},
        {"docs/zero.txt", L"-Owner:W-Owner:R-OR-GR", L"0 Bytes"},
    };
    for (const Case& c : cases) {
        const hfsplus_fixture::Entry& e = *paths.at(c.path);
        const HfspEntry& entry = *v.parser.Find(e.cnid);
        const FileDetails details = v.parser.GetFileDetails(entry);
        EXPECT_EQ(details.attributes, c.attributes) << c.path;
        EXPECT_EQ(v.parser.GetSizeText(entry), c.size) << c.path;
        EXPECT_EQ(details.creationTime, FormatLocalTimeText(HfsDateToFileTime(e.dates.create))) << c.path;
        EXPECT_EQ(details.lastAccessTime, FormatLocalTimeText(HfsDateToFileTime(e.dates.access))) << c.path;
        // The file list shows the content date as modified.
        EXPECT_EQ(details.lastModificationTime, FormatLocalTimeText(HfsDateToFileTime(e.dates.contentModify)))
            << c.path;
    }
    // A folder has no details and no times to set.
    const HfspEntry& docs = *v.parser.Find(paths.at("docs")->cnid);
    EXPECT_TRUE(v.parser.GetFileDetails(docs).creationTime.IsEmpty());
    EXPECT_EQ(v.parser.GetFileTimes(docs).lastWrite.dwHighDateTime, 0u);
}

TEST(HfsPlusDateTest, CountsSecondsFromMidnightFirstJanuary1904Utc)
{
    struct Case {
        UINT32 seconds;
        WORD year, month, day, hour, minute, second;
    };
    const Case cases[] = {
        {0, 1904, 1, 1, 0, 0, 0},
        {2082844800u, 1970, 1, 1, 0, 0, 0},
        {0xFFFFFFFFu, 2040, 2, 6, 6, 28, 15},
    };
    for (const Case& c : cases) {
        SYSTEMTIME fields{};
        const FILETIME time = HfsDateToFileTime(c.seconds);
        ASSERT_TRUE(FileTimeToSystemTime(&time, &fields));
        EXPECT_EQ(fields.wYear, c.year);
        EXPECT_EQ(fields.wMonth, c.month);
        EXPECT_EQ(fields.wDay, c.day);
        EXPECT_EQ(fields.wHour, c.hour);
        EXPECT_EQ(fields.wMinute, c.minute);
        EXPECT_EQ(fields.wSecond, c.second);
    }
}

// Folders 16 and 25, files 17, 18 and 30: ORPHAN_ENTRY lists 25, 16 (and
// the root folder); 16 lists 18, 17; 25 lists 30.
TEST(HfsPlusDeepLinkTest, FilesGoUnderTheLastFolderBeforeThem)
{
    hfsplus_image::Geometry g;
    VolumeBuilder b(g, u"Deep");
    const std::uint32_t a = b.AddFolder(VolumeBuilder::kRootCnid, u"a");
    const std::uint32_t f17 = b.AddFile(a, u"x", {1});
    const std::uint32_t f18 = b.AddFile(a, u"y", {2});
    b.SkipCnids(6);
    const std::uint32_t c = b.AddFolder(a, u"c");
    b.SkipCnids(4);
    const std::uint32_t f30 = b.AddFile(c, u"z", {3});
    ASSERT_EQ(std::vector<std::uint32_t>({a, f17, f18, c, f30}), std::vector<std::uint32_t>({16, 17, 18, 25, 30}));
    ParsedVolume v(b.Build().bytes, kScanModeDeep);
    ASSERT_TRUE(v.parsed);
    EXPECT_EQ(v.parser.orphanCNID, 31u);
    EXPECT_EQ(v.parser.ChildEntries(31), std::vector<std::uint32_t>({25, 16, 2}));
    EXPECT_EQ(v.parser.ChildEntries(16), std::vector<std::uint32_t>({18, 17}));
    EXPECT_EQ(v.parser.ChildEntries(25), std::vector<std::uint32_t>({30}));
    EXPECT_TRUE(v.parser.ChildEntries(2).empty());
}

// A name reads as the characters its UTF-16 units make: a surrogate pair
// is one character, a surrogate without its partner U+FFFD, and a unit 0
// is a character of the name like any other control character (macOS
// puts four in front of "HFS+ Private Data"). The same whether CNIDs follow one another or lie far
// apart (entries are then found without the table indexed by CNID).
TEST(HfsPlusNameTest, NamesReadAsTheCharactersOfTheirUnits)
{
    struct Name {
        std::u16string units;
        std::wstring text;
    };
    const std::vector<Name> names = {
        {u"plain.txt", L"plain.txt"},
        {std::u16string(u"a\xD800" u"b"), L"a\xFFFD" L"b"},
        {std::u16string(u"\xDC00x"), L"\xFFFDx"},
        {std::u16string(u"e\xD83D\xDE00"), L"e\U0001F600"},
        {std::u16string(u"end\xD83D"), L"end\xFFFD"},
        {std::u16string(u"cut\0after", 9), std::wstring(L"cut\0after", 9)},
        {std::u16string(u"\0", 1), std::wstring(L"\0", 1)},
        {std::u16string(u"\0\0\0\0HFS+ Private Data", 21), std::wstring(L"\0\0\0\0HFS+ Private Data", 21)},
    };
    for (const std::uint32_t gap : {0u, 1000000u}) {
        hfsplus_image::Geometry g;
        VolumeBuilder b(g, u"Names");
        const std::uint32_t folder = b.AddFolder(VolumeBuilder::kRootCnid, u"names");
        std::vector<std::uint32_t> cnids;
        for (const Name& name : names) {
            b.SkipCnids(gap);
            cnids.push_back(b.AddFile(folder, name.units, {'n'}));
        }
        ParsedVolume v(b.Build().bytes);
        ASSERT_TRUE(v.parsed);
        // From the highest CNID down.
        EXPECT_EQ(v.parser.ChildEntries(folder), std::vector<std::uint32_t>(cnids.rbegin(), cnids.rend()));
        HfsPlusVolumeParser adaptor(v.parser);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const HfspEntry* entry = v.parser.Find(cnids[i]);
            ASSERT_NE(entry, nullptr) << i;
            // A C string ends at the first NUL: the name is longer.
            EXPECT_EQ(entry->name == names[i].text.c_str(), names[i].text.find(L'\0') == std::wstring::npos) << i;
            EXPECT_EQ(CString(entry->name).str(), names[i].text) << i;
            EXPECT_EQ(entry->name.IsEmpty(), names[i].text.empty()) << i;
            EXPECT_EQ(adaptor.Facts(static_cast<LPARAM>(cnids[i])).name.str(), names[i].text) << i;
        }
        EXPECT_EQ(v.parser.Find(cnids.back() + 1), nullptr);
        EXPECT_EQ(v.parser.Find(0), nullptr);
    }
}

// A folder is saved under its name as stored, white space at either end
// included, as its files are.
TEST(HfsPlusFolderSaveTest, NamesAreKeptAsStored)
{
    hfsplus_image::Geometry g;
    VolumeBuilder b(g, u"Trim");
    const std::uint32_t pad = b.AddFolder(VolumeBuilder::kRootCnid, u" pad\r");
    b.AddFile(pad, u" in.txt ", {'h', 'i'});
    ParsedVolume v(b.Build().bytes);
    ASSERT_TRUE(v.parsed);
    HfsPlusVolumeParser adaptor(v.parser);
    fixtures::TempDir out("hfsplus-trim");
    const CString top(Utf8ToWide(out.path()));
    adaptor.Frame().outputNames.BeginSave(top);
    const FolderSaveCounts counts = DumpFolder(adaptor, VolumeBuilder::kRootCnid, top, nullptr);
    adaptor.Frame().outputNames.EndSave();
    EXPECT_EQ(counts.saved, 1);
    EXPECT_EQ(counts.failed, 0);
    EXPECT_EQ(fixtures::ReadFileBytes(out / " pad\r/ in.txt "), (std::vector<std::uint8_t>{'h', 'i'}));
    EXPECT_FALSE(std::filesystem::exists(out / "pad"));
}

// The tree's item texts end at their first NUL: such a name shows its NULs
// as the sign for NUL and the rest of it, while the entry keeps its name.
TEST(HfsPlusTreeTest, ANameWithNulsInFrontShowsTheRestOfItInTheTree)
{
    hfsplus_image::Geometry g;
    VolumeBuilder b(g, u"Private");
    const std::u16string privateName(u"\0\0\0\0HFS+ Private Data", 21);
    b.AddFile(b.AddFolder(VolumeBuilder::kRootCnid, privateName), u"iNode17", {'h', 'i'});
    std::vector<std::uint8_t> bytes = b.Build().bytes;
    MemoryDiskReader reader(bytes);
    HFSP parser;
    HfsPlusVolumeParser adaptor(parser);
    parse_tool::ParseHost host{nullptr};
    VolumeInfo volume;
    volume.fileSystem = L"HFS+";
    volume.sizeText = SizeText(bytes.size());
    host.Wire(adaptor, &reader, volume);
    ASSERT_EQ(host.Parse(adaptor, kScanModeStandard).outcome, ParseOutcome::Completed);
    std::map<std::wstring, std::wstring> shown;
    for (const parse_tool::ListedItem& item : host.ExpandAndList())
        shown[item.path] = host.Tree().GetItemText(item.item).str();
    const std::wstring name(L"\0\0\0\0HFS+ Private Data", 21);
    EXPECT_EQ(shown[name], L"\x2400\x2400\x2400\x2400HFS+ Private Data");
    EXPECT_EQ(shown[name + L"/iNode17"], L"iNode17");
}

// The folder in which macOS keeps hard-linked files is named with four
// NULs in front: it is listed, and saved, under the rest of its name, the
// NULs made safe as in every name.
TEST(HfsPlusFolderSaveTest, AFolderNamedWithNulsInFrontKeepsItsName)
{
    hfsplus_image::Geometry g;
    VolumeBuilder b(g, u"Private");
    const std::u16string privateName(u"\0\0\0\0HFS+ Private Data", 21);
    const std::uint32_t hidden = b.AddFolder(VolumeBuilder::kRootCnid, privateName);
    b.AddFile(hidden, u"iNode17", {'h', 'i'});
    b.AddFile(VolumeBuilder::kRootCnid, u"after.txt", {'o', 'k'});
    ParsedVolume v(b.Build().bytes);
    ASSERT_TRUE(v.parsed);
    HfsPlusVolumeParser adaptor(v.parser);
    const EntryFacts facts = adaptor.Facts(static_cast<LPARAM>(hidden));
    EXPECT_TRUE(facts.folder);
    EXPECT_EQ(facts.name.str(), std::wstring(L"\0\0\0\0HFS+ Private Data", 21));
    std::string line;
    parse_tool::AppendEscaped(line, facts.name.str());
    EXPECT_EQ(line, "\\x00\\x00\\x00\\x00HFS+ Private Data");

    fixtures::TempDir out("hfsplus-private");
    const CString top(Utf8ToWide(out.path()));
    adaptor.Frame().outputNames.BeginSave(top);
    const FolderSaveCounts counts = DumpFolder(adaptor, VolumeBuilder::kRootCnid, top, nullptr);
    adaptor.Frame().outputNames.EndSave();
    EXPECT_EQ(counts.saved, 2);
    EXPECT_EQ(counts.failed, 0);
    EXPECT_EQ(fixtures::ReadFileBytes(out / "____HFS+ Private Data/iNode17"), (std::vector<std::uint8_t>{'h', 'i'}));
    EXPECT_EQ(fixtures::ReadFileBytes(out / "after.txt"), (std::vector<std::uint8_t>{'o', 'k'}));
}

} // namespace
