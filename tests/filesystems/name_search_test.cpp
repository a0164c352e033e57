// The name search's walk over records the test lays out, through each
// file system's row: the pattern's grammar and case, the paths each file
// system builds from untrimmed names, links that lead back up, Stop, and
// a name that cannot be tested; and the search of a whole results tree,
// root level first.
#include "stand_in_parser.h"

#include "bench/parse_host.h"

#include "filesystems/dispatch/name_search.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>
#include <utility>

namespace {

struct Found {
    LPARAM data;
    std::wstring path;
    bool operator==(const Found& other) const { return data == other.data && path == other.path; }
};

void PrintTo(const Found& hit, std::ostream* out) { *out << hit.data << " " << WideToUtf8(hit.path); }

class CollectingSink : public NameSearchSink {
public:
    std::vector<Found> hits;
    std::vector<INT64> positions;
    std::function<void()> afterHit = [] {};
    // What the search of a tree told around each root-level folder.
    std::vector<std::string> folders;
    bool abandoned = false;

    void FolderBegins() override { folders.push_back("begins"); }
    void FolderCounted(INT64 files) override { folders.push_back("counted " + std::to_string(files)); }
    void FolderWalked(INT64 files) override { folders.push_back("walked " + std::to_string(files)); }
    void FolderEnds() override { folders.push_back("ends"); }
    void Position(INT64 visited) override { positions.push_back(visited); }
    // Called each time the search asks whether it is abandoned.
    std::function<void()> whileAsked = [] {};
    bool Abandoned() override
    {
        whileAsked();
        return abandoned;
    }
    void Hit(LPARAM data, const CString& path) override
    {
        hits.push_back({data, path.str()});
        afterHit();
    }
};

// A test by a function, for names that cannot be tested.
class FunctionTest : public NameTest {
public:
    explicit FunctionTest(std::function<NameMatch(const std::wstring&)> test) : m_test(std::move(test)) {}
    NameMatch Test(const CString& name, const NameTestStop& /*stop*/) const override { return m_test(name.str()); }

private:
    std::function<NameMatch(const std::wstring&)> m_test;
};

StandInRecord folderRecord(const wchar_t* name, std::vector<LPARAM> children)
{
    StandInRecord record;
    record.name = name;
    record.folder = true;
    record.saveRole = SaveRole::Folder;
    record.children = std::move(children);
    return record;
}

StandInRecord fileRecord(const wchar_t* name, bool deleted = false)
{
    StandInRecord record;
    record.name = name;
    record.deleted = deleted;
    return record;
}

NamePattern compiled(const wchar_t* text)
{
    NamePattern pattern;
    EXPECT_TRUE(pattern.Compile(text)) << WideToUtf8(text);
    return pattern;
}

TEST(NamePattern, IsAnEcmaScriptExpressionMatchedAnywhereWithoutCase)
{
    const struct {
        const wchar_t* pattern;
        const wchar_t* name;
        NameMatch expected;
    } cases[] = {
        {L"jpg|png", L"Photo.JPG", NameMatch::Yes},
        {L"jpg|png", L"scan.Png.bak", NameMatch::Yes},
        {L"jpg|png", L"notes.txt", NameMatch::No},
        {L"^rep", L"report.txt", NameMatch::Yes},
        {L"^rep", L"old report.txt", NameMatch::No},
        {L"\\.txt$", L"a.TXT", NameMatch::Yes},
        {L"\\.txt$", L"a.txt.gz", NameMatch::No},
        {L"d{2}", L"add", NameMatch::Yes},
        {L"[0-9]+\\.dat", L"x12.DAT", NameMatch::Yes},
        // Patterns of plain characters.
        {L"Report", L"OLD rePORT.txt", NameMatch::Yes},
        {L"file099", L"file0990.bin", NameMatch::Yes},
        {L"file099", L"file09.bin", NameMatch::No},
        {L"aab", L"aaab", NameMatch::Yes},
        {L"a-b, c", L"x A-B, C", NameMatch::Yes},
        {L"caf\u00e9", L"CAF\u00e9.txt", NameMatch::Yes},
        {L"", L"any.txt", NameMatch::Yes},
    };
    const NameTestStop never = [] { return false; };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.pattern) + " on " + WideToUtf8(c.name));
        EXPECT_EQ(compiled(c.pattern).Test(c.name), c.expected);
        EXPECT_EQ(compiled(c.pattern).Test(c.name, never), c.expected);
    }
    for (const wchar_t* invalid : {L"*.jpg", L"a(b", L"[a-", L"x{2,1}", L"+"}) {
        NamePattern pattern;
        EXPECT_FALSE(pattern.Compile(invalid)) << WideToUtf8(invalid);
    }
}

// Patterns whose tries grow without bound with the name's length, on a
// name of 255 characters: each is a valid pattern, and its test ends at
// the first yes of the stop check, which it keeps asking. Without a stop
// check these run for longer than anyone waits.
TEST(NamePattern, AStopCheckEndsAMatchThatBacktracksWithoutBound)
{
    const std::wstring name(255, L'a');
    for (const wchar_t* pattern : {L"(A+)+X", L"(A*)*X", L"(A|A)*X", L"(a|aa)+X", L"(A+A+)+X", L"((A+)+)+$x",
                                   L"A*A*A*A*A*A*A*A*A*X", L"(?=(A+)+X)", L"(A+)+\\1X", L"((|)*)*(A|A)*X"}) {
        SCOPED_TRACE(WideToUtf8(pattern));
        int asked = 0;
        const NameTestStop stopAtThird = [&asked] { return ++asked == 3; };
        EXPECT_EQ(compiled(pattern).Test(name.c_str(), stopAtThird), NameMatch::Stopped);
        EXPECT_EQ(asked, 3);
    }
}

// Below the folder "ROOT\R": a folder " sub " holding " a.jpg " and a
// folder without a name that holds "b.JPG"; a deleted "c.png"; an entry
// that is neither file nor folder; a folder the save takes for a file
// (as exFAT's attributes 0x14), tested by its own name and not entered.
void layOut(StandInParser& parser)
{
    parser.records[1] = folderRecord(L"R", {2, 6, 7, 8});
    parser.records[2] = folderRecord(L" sub ", {3, 4});
    parser.records[3] = fileRecord(L" a.jpg ");
    parser.records[4] = folderRecord(L"", {5});
    parser.records[5] = fileRecord(L"b.JPG");
    parser.records[6] = fileRecord(L"c.png", true);
    parser.records[7] = fileRecord(L"neither.jpg");
    parser.records[7].saveRole = SaveRole::Neither;
    parser.records[8] = folderRecord(L"pics.jpg", {9});
    parser.records[8].saveRole = SaveRole::File;
    parser.records[9] = fileRecord(L"inner.jpg");
}

TEST(NameSearchWalk, EachFileSystemJoinsItsNamesIntoTheTreePath)
{
    const struct {
        std::vector<ParserKind> kinds;
        std::vector<Found> hits;
        // The name record 3 keeps after the search.
        const wchar_t* keptName;
    } cases[] = {
        {{ParserKind::Ntfs},
         {{3, L"ROOT\\R\\ sub\\ a.jpg "}, {5, L"ROOT\\R\\ sub\\b.JPG"}, {6, L"ROOT\\R\\c.png"}, {8, L"ROOT\\R\\pics.jpg"}},
         L" a.jpg "},
        {{ParserKind::Fat16, ParserKind::Fat32},
         {{3, L"ROOT\\R\\ sub \\ a.jpg "}, {5, L"ROOT\\R\\ sub\\b.JPG"}, {6, L"ROOT\\R\\c.png"}, {8, L"ROOT\\R\\pics.jpg"}},
         L" a.jpg "},
        {{ParserKind::ExFat},
         {{3, L"ROOT\\R\\ sub \\a.jpg"}, {5, L"ROOT\\R\\ sub\\b.JPG"}, {6, L"ROOT\\R\\c.png"}, {8, L"ROOT\\R\\pics.jpg"}},
         L"a.jpg"},
        {{ParserKind::Ext, ParserKind::HfsPlus},
         {{3, L"ROOT\\R\\sub\\ a.jpg "}, {5, L"ROOT\\R\\sub\\\\b.JPG"}, {6, L"ROOT\\R\\c.png"}, {8, L"ROOT\\R\\pics.jpg"}},
         L" a.jpg "},
    };
    for (const auto& c : cases) {
        for (const ParserKind kind : c.kinds) {
            StandInParser parser(kind);
            SCOPED_TRACE(WideToUtf8(parser.Row().name));
            layOut(parser);
            CollectingSink sink;
            const INT64 tested = SearchFolderNames(parser, 1, L"ROOT\\R", compiled(L"jpg|png"), sink);
            EXPECT_EQ(sink.hits, c.hits);
            EXPECT_EQ(tested, 4) << "a.jpg, b.JPG, c.png and pics.jpg";
            EXPECT_EQ(parser.records[3].name, c.keptName);
        }
    }
}

TEST(NameSearchWalk, TakesNoEntryTwiceAndEndsOnLinksThatLeadBack)
{
    StandInParser parser(ParserKind::Ntfs);
    // Folder 2 lists the folder above it, itself, a file seen before and
    // a folder that lists folder 2 again.
    parser.records[1] = folderRecord(L"top", {2, 3});
    parser.records[2] = folderRecord(L"loop", {1, 2, 3, 4, 5});
    parser.records[3] = fileRecord(L"one.txt");
    parser.records[4] = folderRecord(L"back", {2, 1, 6});
    parser.records[5] = fileRecord(L"two.txt");
    parser.records[6] = fileRecord(L"three.txt");
    CollectingSink sink;
    EXPECT_EQ(SearchFolderNames(parser, 1, L"ROOT\\top", compiled(L"txt"), sink), 3);
    EXPECT_EQ(sink.hits, (std::vector<Found>{{3, L"ROOT\\top\\loop\\one.txt"},
                                           {6, L"ROOT\\top\\loop\\back\\three.txt"},
                                           {5, L"ROOT\\top\\loop\\two.txt"}}));

    // Not a folder: nothing is walked.
    CollectingSink none;
    EXPECT_EQ(SearchFolderNames(parser, 3, L"ROOT\\one.txt", compiled(L"txt"), none), 0);
    EXPECT_TRUE(none.hits.empty());
}

// The parser's stop flag, as the page's Stop sets it.
TEST(NameSearchWalk, StopEndsTheWholeWalkBeforeTheNextEntry)
{
    StandInParser parser(ParserKind::Fat32);
    parser.records[1] = folderRecord(L"top", {2, 4});
    parser.records[2] = folderRecord(L"deep", {3, 5});
    parser.records[3] = fileRecord(L"first.txt");
    parser.records[5] = fileRecord(L"second.txt");
    parser.records[4] = fileRecord(L"third.txt");
    CollectingSink sink;
    sink.afterHit = [&parser] { parser.Frame().stopRequested = 1; };
    EXPECT_EQ(SearchFolderNames(parser, 1, L"ROOT\\top", compiled(L"txt"), sink), 1);
    EXPECT_EQ(sink.hits, (std::vector<Found>{{3, L"ROOT\\top\\deep\\first.txt"}}));
    // The position before each entry taken: the files tested so far.
    EXPECT_EQ(sink.positions, (std::vector<INT64>{0, 0}));
}

// Stop pressed on another thread while one long name is matched against
// a pattern that would try for ever: the match ends, and the walk with
// it.
TEST(NameSearchWalk, StopEndsTheWalkWhileOneNameIsMatched)
{
    StandInParser parser(ParserKind::Ext);
    const std::wstring longName(255, L'A');
    parser.records[1] = folderRecord(L"top", {2, 3});
    parser.records[2] = fileRecord(longName.c_str());
    parser.records[3] = fileRecord(L"AX");
    CollectingSink sink;
    std::promise<void> matching;
    int asked = 0;
    // The walk asks once before each entry; later asks come from inside
    // the long name's match.
    sink.whileAsked = [&] {
        if (++asked == 2)
            matching.set_value();
    };
    INT64 tested = -1;
    std::thread walk([&] { tested = SearchFolderNames(parser, 1, L"ROOT\\top", compiled(L"(A+)+X"), sink); });
    matching.get_future().wait();
    parser.Frame().stopRequested = 1;
    walk.join();
    EXPECT_EQ(tested, 1) << "AX is never tested";
    EXPECT_TRUE(sink.hits.empty());
}

// A name that cannot be tested ends the walk of its folder on NTFS (the
// walk goes on in the folder above); the others take it as no match.
TEST(NameSearchWalk, ANameThatCannotBeTestedEndsItsFolderOnlyOnNtfs)
{
    const FunctionTest test([](const std::wstring& name) {
        if (name == L"bad")
            return NameMatch::Failed;
        return name.find(L"hit") != std::wstring::npos ? NameMatch::Yes : NameMatch::No;
    });
    const struct {
        ParserKind kind;
        std::vector<LPARAM> hits;
    } cases[] = {
        {ParserKind::Ntfs, {5}},
        {ParserKind::Fat16, {4, 5}},
        {ParserKind::ExFat, {4, 5}},
        {ParserKind::Ext, {4, 5}},
        {ParserKind::HfsPlus, {4, 5}},
    };
    for (const auto& c : cases) {
        StandInParser parser(c.kind);
        SCOPED_TRACE(WideToUtf8(parser.Row().name));
        parser.records[1] = folderRecord(L"top", {2, 5});
        parser.records[2] = folderRecord(L"inner", {3, 4});
        parser.records[3] = fileRecord(L"bad");
        parser.records[4] = fileRecord(L"hit1");
        parser.records[5] = fileRecord(L"hit2");
        CollectingSink sink;
        SearchFolderNames(parser, 1, L"ROOT\\top", test, sink);
        std::vector<LPARAM> hits;
        for (const auto& hit : sink.hits)
            hits.push_back(hit.data);
        EXPECT_EQ(hits, c.hits);
    }
}

// The root level as the results page holds it: folder A (a.jpg, and
// Inner holding b.jpg), a folder without entries named pics.jpg, the file
// top.jpg, folder B (c.jpg).
class TreeSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parser.records[1] = folderRecord(L"A", {2, 3});
        m_parser.records[2] = fileRecord(L"a.jpg");
        m_parser.records[3] = folderRecord(L"Inner", {4});
        m_parser.records[4] = fileRecord(L"b.jpg");
        m_parser.records[5] = folderRecord(L"pics.jpg", {});
        m_parser.records[6] = fileRecord(L"top.jpg");
        m_parser.records[7] = folderRecord(L"B", {8});
        m_parser.records[8] = fileRecord(L"c.jpg");
        m_parser.rootLevel = {1, 5, 6, 7};
        m_host.Wire(m_parser, nullptr, VolumeInfo());
        ASSERT_EQ(m_host.Parse(m_parser, kScanModeStandard).outcome, ParseOutcome::Completed);
    }

    StandInParser m_parser{ParserKind::Fat32};
    parse_tool::ParseHost m_host{nullptr};
};

TEST_F(TreeSearch, FoldersAreWalkedAndOtherRootLevelItemsTestedByName)
{
    CollectingSink sink;
    EXPECT_TRUE(SearchTreeNames(m_host.Tree(), m_parser, compiled(L"jpg"), sink));
    EXPECT_EQ(sink.hits, (std::vector<Found>{{2, L"ROOT\\A\\a.jpg"},
                                             {4, L"ROOT\\A\\Inner\\b.jpg"},
                                             {5, L"ROOT\\pics.jpg"},
                                             {6, L"ROOT\\top.jpg"},
                                             {8, L"ROOT\\B\\c.jpg"}}));
    EXPECT_EQ(sink.folders, (std::vector<std::string>{"begins", "counted 2", "walked 2", "ends", "begins", "counted 1",
                                                      "walked 1", "ends"}));
}

// Stop ends the walk of folder A only; the root-level items after it are
// searched as always.
TEST_F(TreeSearch, StopEndsTheFolderBeingWalked)
{
    CollectingSink sink;
    sink.afterHit = [this, &sink] {
        if (m_parser.Frame().stopRequested.load() == 0 && sink.hits.size() == 1)
            m_parser.Frame().stopRequested = 1;
    };
    EXPECT_TRUE(SearchTreeNames(m_host.Tree(), m_parser, compiled(L"jpg"), sink));
    std::vector<LPARAM> hits;
    for (const auto& hit : sink.hits)
        hits.push_back(hit.data);
    EXPECT_EQ(hits, (std::vector<LPARAM>{2, 5, 6, 8}));
    EXPECT_EQ(m_parser.Frame().stopRequested.load(), 0);
}

// Root-level names are tested whatever Stop says; one whose test Stop cut
// short is no hit, and the search goes on.
TEST(NameSearchRootLevel, StopCutsAMatchThatWouldNotEndAndTheSearchGoesOn)
{
    StandInParser parser(ParserKind::Fat32);
    const std::wstring longName(255, L'A');
    parser.records[1] = fileRecord(longName.c_str());
    parser.records[2] = fileRecord(L"AX");
    parser.rootLevel = {1, 2};
    parse_tool::ParseHost host(nullptr);
    host.Wire(parser, nullptr, VolumeInfo());
    ASSERT_EQ(host.Parse(parser, kScanModeStandard).outcome, ParseOutcome::Completed);
    CollectingSink sink;
    int asked = 0;
    sink.whileAsked = [&] {
        if (++asked == 2)
            parser.Frame().stopRequested = 1;
    };
    EXPECT_TRUE(SearchTreeNames(host.Tree(), parser, compiled(L"(A+)+X"), sink));
    EXPECT_EQ(sink.hits, (std::vector<Found>{{2, L"ROOT\\AX"}}));
}

// A root level longer than the search reads from the tree at a time:
// every item is taken once, in order, a folder by its walk and a file by
// its name, across the reads' seams.
TEST(NameSearchRootLevel, ARootLevelOfManyItemsIsSearchedWholeInOrder)
{
    StandInParser parser(ParserKind::Fat32);
    std::vector<Found> expected;
    std::size_t folders = 0;
    constexpr LPARAM kItems = 1300;
    for (LPARAM item = 1; item <= kItems; ++item) {
        const std::wstring number = std::to_wstring(item);
        parser.rootLevel.push_back(item);
        if (item % 3 == 0) {
            const LPARAM inside = 10000 + item;
            parser.records[item] = folderRecord((L"d" + number).c_str(), {inside});
            parser.records[inside] = fileRecord((L"in" + number + L".jpg").c_str());
            expected.push_back({inside, L"ROOT\\d" + number + L"\\in" + number + L".jpg"});
            ++folders;
        } else if (item % 3 == 1) {
            parser.records[item] = fileRecord((L"top" + number + L".jpg").c_str());
            expected.push_back({item, L"ROOT\\top" + number + L".jpg"});
        } else {
            parser.records[item] = fileRecord((L"top" + number + L".txt").c_str());
        }
    }
    parse_tool::ParseHost host(nullptr);
    host.Wire(parser, nullptr, VolumeInfo());
    ASSERT_EQ(host.Parse(parser, kScanModeStandard).outcome, ParseOutcome::Completed);
    CollectingSink sink;
    EXPECT_TRUE(SearchTreeNames(host.Tree(), parser, compiled(L"jpg"), sink));
    EXPECT_EQ(sink.hits, expected);
    EXPECT_EQ(sink.folders.size(), 4 * folders);
}

// A search its page abandons ends at once; a root-level name that cannot
// be tested ends the search and says so.
TEST_F(TreeSearch, AnAbandonedSearchOrAnUntestableRootLevelNameEndsIt)
{
    CollectingSink abandoned;
    abandoned.afterHit = [&abandoned] { abandoned.abandoned = true; };
    EXPECT_TRUE(SearchTreeNames(m_host.Tree(), m_parser, compiled(L"jpg"), abandoned));
    EXPECT_EQ(abandoned.hits.size(), 1u);

    const FunctionTest failsOnTop([](const std::wstring& name) {
        if (name == L"top.jpg")
            return NameMatch::Failed;
        return NameMatch::Yes;
    });
    CollectingSink failed;
    EXPECT_FALSE(SearchTreeNames(m_host.Tree(), m_parser, failsOnTop, failed));
    EXPECT_EQ(failed.hits.back().data, 5) << "nothing after top.jpg";
}

} // namespace
