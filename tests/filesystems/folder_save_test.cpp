// The folder save over a parser whose records the test lays out: the
// walks end on links that lead back, never enter an entry twice, keep out
// what the parser keeps out, count what cannot be written, keep names
// inside the chosen folder and leave the working directory alone.
#include "support/fixtures.h"

#include "filesystems/dispatch/folder_save.h"
#include "filesystems/common/output_file.h"
#include "filesystems/common/volume_range_reader.h"
#include "imaging/read_write_interface.h"
#include "platform/win32/file_api.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Records by number (item data = number); a folder lists its children.
struct Record {
    std::wstring name;
    bool folder = false;
    std::vector<LPARAM> children;
    bool unwritable = false;
    // Where its data lies on the volume, and how long it is.
    UINT64 dataOffset = 0;
    UINT64 dataBytes = 0;
    bool deleted = false;
    // What the file holds; its name when empty.
    std::string content;
};

Record file(const wchar_t* name, bool unwritable = false)
{
    Record record;
    record.name = name;
    record.unwritable = unwritable;
    return record;
}
Record folder(const wchar_t* name, std::vector<LPARAM> children)
{
    Record record;
    record.name = name;
    record.folder = true;
    record.children = std::move(children);
    return record;
}
Record deleted(Record record)
{
    record.deleted = true;
    return record;
}
Record holding(Record record, std::string content)
{
    record.content = std::move(content);
    return record;
}

class LaidOutParser : public VolumeParser {
public:
    std::map<LPARAM, Record> records;
    std::vector<LPARAM> savedOrder;

    ParserFrame& Frame() override { return m_frame; }
    bool StartsParse(ScanMode) const override { return false; }
    ParseResult Parse(ScanMode) override { return {}; }
    bool Counts(LPARAM data) const override { return records.count(data) != 0; }
    bool IsFolder(LPARAM data) const override { return Counts(data) && records.at(data).folder; }
    bool HasChildren(LPARAM data) const override { return IsFolder(data) && !records.at(data).children.empty(); }
    EntryFacts Facts(LPARAM data) override
    {
        EntryFacts facts;
        facts.folder = IsFolder(data);
        facts.name = records.at(data).name;
        return facts;
    }
    std::vector<ChildItem> Children(LPARAM data, bool) override
    {
        std::vector<ChildItem> children;
        for (LPARAM child : records.at(data).children) {
            ChildItem item;
            item.data = child;
            if (Counts(child)) {
                item.name = records.at(child).name;
                item.folder = records.at(child).folder;
                item.deleted = records.at(child).deleted;
            }
            children.push_back(item);
        }
        return children;
    }
    FillOptions ExpansionFill() const override { return {}; }
    FillOptions LabelClickFill() const override { return {}; }
    FillOptions DoubleClickFill() const override { return {}; }
    FileDetails Details(LPARAM) override { return {}; }
    CString SizeText(LPARAM) override { return L"size"; }
    bool SaveFile(LPARAM data, const CString& folder, CString* savedPath) override
    {
        savedOrder.push_back(data);
        const Record& record = records.at(data);
        const CString path = folder + L"/" + m_frame.outputNames.Claim(folder + L"/", record.name);
        if (savedPath != nullptr)
            *savedPath = path;
        if (record.unwritable)
            return false;
        OutputFile out;
        if (!out.Open(path, m_frame.outputNames))
            return false;
        const std::string content = record.content.empty() ? WideToUtf8(record.name) : record.content;
        out.Append(content.data(), content.size());
        return true;
    }
    CString SaveSizeText(LPARAM) override { return L"1 kb"; }
    // As NTFS: "." is not entered, "$BadClus" not written.
    bool SaveEntersFolder(LPARAM data) override { return records.at(data).name != L"."; }
    bool SaveWritesFile(LPARAM data) override { return records.at(data).name != L"$BadClus"; }
    // With a volume, each file's data is planned where its record says.
    VolumeRangeReader* aheadVolume = nullptr;
    VolumeRangeReader* SaveReadVolume() override { return aheadVolume; }
    bool PlanSaveReads(LPARAM data, ReadAheadPlan& plan) override
    {
        return plan.Add(records.at(data).dataOffset, records.at(data).dataBytes);
    }
    CString SaveQuestion(INT64) const override { return L""; }
    CString SaveDoneText() const override { return L""; }

private:
    ParserFrame m_frame;
};

// Shows nothing; asks to stop once `stopAfter` files were processed.
class Watcher : public FolderSaveProgress {
public:
    INT64 stopAfter = -1;
    INT64 lastPosition = -1;
    std::vector<std::wstring> targets;
    std::vector<INT64> positions;
    bool StopRequested() override { return stopAfter >= 0 && lastPosition >= stopAfter; }
    void Position(INT64 saved) override
    {
        lastPosition = saved;
        positions.push_back(saved);
    }
    void Saving(const CString& target, const CString&) override { targets.push_back(target.str()); }
};

// A disk that only notes what it is told will be read.
class HintedDisk : public readWriteInterface {
public:
    bool Open(const CString&) override { return true; }
    void WillRead(INT64 offset, UINT64 length) override { told.emplace_back(offset, length); }
    std::vector<std::pair<INT64, UINT64>> told;
};

std::map<std::string, std::string> filesBelow(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            files[relative + "/"] = "";
        } else {
            const auto bytes = fixtures::ReadFileBytes(entry.path().string());
            files[relative] = std::string(bytes.begin(), bytes.end());
        }
    }
    return files;
}

class FolderSave : public ::testing::Test {
protected:
    // 1 the folder saved: 2 "a.txt", 3 "sub" {4 "b.txt", 5 "." {6 "hidden.txt"}, 1 (back up), 2 (again)},
    // 7 "" {8 "c.txt"}, 9 "$BadClus", 10 "../evil", 11 "a.txt" (a second), 12 "bad.bin" (cannot be
    // written), 13 (no record).
    void SetUp() override
    {
        auto& r = parser.records;
        r[1] = folder(L"top", {2, 3, 7, 9, 10, 11, 12, 13});
        r[2] = file(L"a.txt");
        r[3] = folder(L"sub", {4, 5, 1, 2});
        r[4] = file(L"b.txt");
        r[5] = folder(L".", {6});
        r[6] = file(L"hidden.txt");
        r[7] = folder(L"", {8});
        r[8] = file(L"c.txt");
        r[9] = file(L"$BadClus");
        r[10] = file(L"../evil");
        r[11] = file(L"a.txt");
        r[12] = file(L"bad.bin", true);
    }

    FolderSaveCounts save(const std::string& into, FolderSaveProgress* progress)
    {
        parser.Frame().outputNames.BeginSave(CString(Utf8ToWide(into)));
        const FolderSaveCounts counts = DumpFolder(parser, 1, CString(Utf8ToWide(into)), progress);
        parser.Frame().outputNames.EndSave();
        return counts;
    }

    LaidOutParser parser;
};

TEST_F(FolderSave, EveryFileOnceNamesInsideAndFailuresCounted)
{
    // b.txt, c.txt, $BadClus, ../evil, a.txt twice, bad.bin; the walk does
    // not enter "." nor go back up, and "." leaves no folder behind.
    EXPECT_EQ(CountFolderFiles(parser, 1), 7);

    fixtures::TempDir dir("folder-save");
    const fs::path out = fs::path(dir.path()) / "out";
    fs::create_directory(out);
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    Watcher watcher;
    const FolderSaveCounts counts = save(out.string(), &watcher);
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after) << "folders are made by their full paths";

    EXPECT_EQ(counts.saved, 7);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(watcher.lastPosition, 7) << "shown before every entry";
    const std::map<std::string, std::string> expected = {
        {"a.txt", "a.txt"}, {"a (1).txt", "a.txt"}, {"sub/", ""},
        {"sub/b.txt", "b.txt"}, {"c.txt", "c.txt"}, {".._evil", "../evil"},
    };
    EXPECT_EQ(filesBelow(out), expected);
    EXPECT_EQ(filesBelow(dir.path()).size(), expected.size() + 1) << "nothing beside the chosen folder";
    // In link order, each once, "$BadClus" shown but not written.
    EXPECT_EQ(parser.savedOrder, (std::vector<LPARAM>{2, 4, 8, 10, 11, 12}));
    ASSERT_EQ(watcher.targets.size(), 7u);
    EXPECT_EQ(watcher.targets[1], out.wstring() + L"/sub/b.txt");
    EXPECT_EQ(watcher.targets[3], out.wstring() + L"/$BadClus");

    // Saving again into the same folder rewrites the same files.
    EXPECT_EQ(save(out.string(), nullptr).saved, 7);
    EXPECT_EQ(filesBelow(out), expected);
}

// What stands in the chosen folder under a name the save writes: a link
// to a file or a folder is never written through, nor a hard link to a
// file outside, a FIFO is not opened, a regular file of an earlier save is
// rewritten in place, and names that differ only in case are numbered;
// each file not written is named.
TEST_F(FolderSave, LinksInTheWayAreNeverWrittenThroughAndCountAsNotWritten)
{
    auto& r = parser.records;
    r.clear();
    r[1] = folder(L"top", {2, 3, 5, 6, 7, 8, 9});
    r[2] = file(L"$Boot");
    r[3] = folder(L"$Extend", {4});
    r[4] = file(L"inner.txt");
    r[5] = file(L"Report.txt");
    r[6] = file(L"report.txt");
    r[7] = file(L"pipe");
    r[8] = file(L"old.txt");
    r[9] = file(L"shared.txt");

    fixtures::TempDir dir("folder-save-links");
    const fs::path out = fs::path(dir.path()) / "out";
    const fs::path victims = fs::path(dir.path()) / "victims";
    fs::create_directories(out);
    fs::create_directories(victims / "folder");
    fixtures::WriteFileBytes((victims / "file").string(), {'k', 'e', 'e', 'p'});
    fs::create_symlink(victims / "file", out / "$Boot");
    fs::create_directory_symlink(victims / "folder", out / "$Extend");
    ASSERT_EQ(::mkfifo((out / "pipe").c_str(), 0644), 0);
    fixtures::WriteFileBytes((out / "old.txt").string(), std::vector<std::uint8_t>(100, 'x'));
    fixtures::WriteFileBytes((victims / "shared").string(), {'m', 'i', 'n', 'e'});
    fs::create_hard_link(victims / "shared", out / "shared.txt");

    const FolderSaveCounts counts = save(out.string(), nullptr);
    EXPECT_EQ(counts.saved, 7);
    EXPECT_EQ(counts.failed, 4);
    const auto named = [&](const fs::path& path) { return CString(path.wstring().c_str()); };
    EXPECT_EQ(counts.notWhole, (std::vector<CString>{named(out / "$Boot"), named(out / "$Extend/inner.txt"),
                                                      named(out / "pipe"), named(out / "shared.txt")}));
    EXPECT_EQ(fixtures::ReadFileBytes((victims / "file").string()), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(fixtures::ReadFileBytes((victims / "shared").string()), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(fs::hard_link_count(out / "shared.txt"), 2u);
    EXPECT_TRUE(fs::is_empty(victims / "folder"));
    EXPECT_TRUE(fs::is_symlink(out / "$Boot"));
    EXPECT_TRUE(fs::is_symlink(out / "$Extend"));
    EXPECT_EQ(fs::status(out / "pipe").type(), fs::file_type::fifo);
    const auto text = [](const fs::path& path) {
        const auto bytes = fixtures::ReadFileBytes(path.string());
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text(out / "old.txt"), "old.txt");
    EXPECT_EQ(text(out / "Report.txt"), "Report.txt");
    EXPECT_EQ(text(out / "report (1).txt"), "report.txt");
}

// The files' data lies on the volume against their listed order: the save
// tells the volume of each folder's next files from the lowest offset up,
// neighbours joined, a file larger than a whole plan left out, and still
// writes, names, counts and shows every file exactly as without the plan.
TEST_F(FolderSave, ReadsAreToldAheadInTheOrderOfTheDataOnTheVolume)
{
    constexpr UINT64 kMiB = 1 << 20;
    auto& r = parser.records;
    r.clear();
    r[1] = folder(L"top", {2, 7, 3, 5, 6});
    r[2] = file(L"a.txt");
    r[3] = folder(L"sub", {4});
    r[4] = file(L"b.txt");
    r[5] = file(L"A.txt");
    r[6] = file(L"a.txt");
    r[7] = file(L"big.bin");
    const std::map<LPARAM, std::pair<UINT64, UINT64>> data = {
        {2, {8 * kMiB, 4096}}, {4, {4 * kMiB, 4096}}, {5, {kMiB, 4096}}, {6, {kMiB + 4096, 4096}},
        {7, {32 * kMiB, 20 * kMiB}}};
    for (const auto& [entry, stretch] : data) {
        r[entry].dataOffset = stretch.first;
        r[entry].dataBytes = stretch.second;
    }

    fixtures::TempDir dir("folder-save-ahead");
    const fs::path plain = fs::path(dir.path()) / "plain";
    const fs::path planned = fs::path(dir.path()) / "planned";
    fs::create_directory(plain);
    fs::create_directory(planned);
    Watcher plainWatcher;
    const FolderSaveCounts plainCounts = save(plain.string(), &plainWatcher);
    const std::vector<LPARAM> plainOrder = std::exchange(parser.savedOrder, {});

    HintedDisk disk;
    VolumeRangeReader volume;
    volume.Attach(&disk, 64 * kMiB);
    parser.aheadVolume = &volume;
    Watcher watcher;
    const FolderSaveCounts counts = save(planned.string(), &watcher);

    const std::vector<std::pair<INT64, UINT64>> expected = {
        {8 * kMiB, 4096}, {kMiB, 8192}, {4 * kMiB, 4096}};
    EXPECT_EQ(disk.told, expected);
    EXPECT_EQ(parser.savedOrder, (std::vector<LPARAM>{2, 7, 4, 5, 6}));
    EXPECT_EQ(parser.savedOrder, plainOrder);
    EXPECT_EQ(counts.saved, plainCounts.saved);
    EXPECT_EQ(counts.failed, plainCounts.failed);
    EXPECT_EQ(filesBelow(planned), filesBelow(plain));
    EXPECT_EQ(filesBelow(planned).size(), 6u) << "a twin in case and a second name are numbered";
    EXPECT_EQ(watcher.positions, plainWatcher.positions);
    ASSERT_EQ(watcher.targets.size(), plainWatcher.targets.size());
    for (std::size_t i = 0; i < watcher.targets.size(); ++i)
        EXPECT_EQ(fs::path(watcher.targets[i]).lexically_relative(planned),
                  fs::path(plainWatcher.targets[i]).lexically_relative(plain));
}

// A document saved through a temporary file, a folder deleted and made
// again, a file deleted and written again under a name equal but for case:
// the live entry keeps the name whatever the link order, the deleted one
// is numbered; deleted entries of one name among themselves keep their
// order. A file saved on its own (a double click) gets the name the save
// of its folder gives it, so a deleted file is never written over the
// live one's.
TEST_F(FolderSave, TheLiveEntryKeepsTheNameItSharesWithDeletedOnes)
{
    auto& r = parser.records;
    r.clear();
    r[1] = folder(L"top", {2, 3, 5, 6, 8, 9, 10, 11});
    r[2] = deleted(holding(file(L"report.docx"), "old report"));
    r[3] = deleted(folder(L"project", {4}));
    r[4] = deleted(holding(file(L"plan.txt"), "old plan"));
    r[5] = holding(file(L"report.docx"), "live report");
    r[6] = folder(L"project", {7});
    r[7] = holding(file(L"plan.txt"), "live plan");
    r[8] = deleted(holding(file(L"Notes.txt"), "old notes"));
    r[9] = holding(file(L"notes.txt"), "live notes");
    r[10] = deleted(holding(file(L"old.txt"), "first old"));
    r[11] = deleted(holding(file(L"old.txt"), "second old"));

    fixtures::TempDir dir("folder-save-live");
    const CString top(Utf8ToWide(dir.path()));
    std::map<LPARAM, CString> written;
    parser.Frame().outputNames.BeginSave(top);
    const FolderSaveCounts counts = DumpFolder(parser, 1, top, nullptr, &written);
    parser.Frame().outputNames.EndSave();
    EXPECT_EQ(counts.saved, 8);
    EXPECT_EQ(counts.failed, 0);
    const std::map<std::string, std::string> expected = {
        {"report.docx", "live report"},  {"report (1).docx", "old report"}, {"project/", ""},
        {"project/plan.txt", "live plan"}, {"project (1)/", ""},              {"project (1)/plan.txt", "old plan"},
        {"notes.txt", "live notes"},      {"Notes (1).txt", "old notes"},     {"old.txt", "first old"},
        {"old (1).txt", "second old"},
    };
    EXPECT_EQ(filesBelow(dir.path()), expected);

    const std::vector<ChildItem> siblings = parser.Children(1, false);
    for (const LPARAM alone : {2, 5, 8, 9, 10, 11}) {
        SCOPED_TRACE(WideToUtf8(written.at(alone).str()));
        fixtures::TempDir one("folder-save-one");
        CString path;
        EXPECT_TRUE(SaveFileAmong(parser, alone, siblings, CString(Utf8ToWide(one.path())), &path));
        const fs::path name = fs::path(WideToUtf8(written.at(alone).str())).filename();
        EXPECT_EQ(path, CString(Utf8ToWide((fs::path(one.path()) / name).string())));
        EXPECT_EQ(filesBelow(one.path()), (std::map<std::string, std::string>{{name.string(), r[alone].content}}));
    }
}

TEST_F(FolderSave, AStopEndsTheWholeSave)
{
    fixtures::TempDir dir("folder-save-stop");
    Watcher watcher;
    watcher.stopAfter = 2;
    const FolderSaveCounts counts = save(dir.path(), &watcher);
    EXPECT_EQ(counts.saved, 2);
    EXPECT_EQ(parser.savedOrder, (std::vector<LPARAM>{2, 4}));
}

TEST_F(FolderSave, OnlyAFolderIsSaved)
{
    fixtures::TempDir dir("folder-save-file");
    for (const LPARAM data : {LPARAM{2}, LPARAM{13}, LPARAM{0}}) {
        EXPECT_EQ(CountFolderFiles(parser, data), 0);
        EXPECT_EQ(DumpFolder(parser, data, CString(Utf8ToWide(dir.path())), nullptr).saved, 0);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
