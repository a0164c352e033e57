// The pieces every parser shares: entry texts, safe output names, the
// output file, bounded walks and the status throttle.
#include "support/fixtures.h"
#include "support/printers.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/common/directory_clusters.h"
#include "filesystems/common/output_file.h"
#include "filesystems/common/safe_output_name.h"
#include "filesystems/common/size_text.h"
#include "filesystems/common/status_throttle.h"
#include "filesystems/common/time_text.h"
#include "filesystems/common/utf16_text.h"
#include "platform/win32/file_api.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/time_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

namespace {

TEST(EntryTexts, TimeTextTurnsAtThirteenHours)
{
    struct Case {
        WORD year, month, day, hour, minute;
        const wchar_t* text;
    };
    const Case cases[] = {
        {2021, 3, 7, 0, 5, L"03/07/2021  00:05 AM"},
        {2021, 3, 7, 0, 40, L"03/07/2021  00:40 AM"},
        {2021, 3, 7, 12, 0, L"03/07/2021  12:00 AM"},
        {2021, 3, 7, 12, 40, L"03/07/2021  12:40 AM"},
        {2021, 3, 7, 13, 40, L"03/07/2021  01:40 PM"},
        {1999, 12, 31, 23, 59, L"12/31/1999  11:59 PM"},
        {1601, 1, 1, 0, 0, L"01/01/1601  00:00 AM"},
        {30827, 11, 9, 9, 3, L"11/09/30827  09:03 AM"},
    };
    for (const Case& c : cases) {
        SYSTEMTIME time;
        time.wYear = c.year;
        time.wMonth = c.month;
        time.wDay = c.day;
        time.wHour = c.hour;
        time.wMinute = c.minute;
        time.wSecond = 59;
        EXPECT_EQ(FormatTimeText(time), CString(c.text));
    }
}

TEST(EntryTexts, SizeTextUsesPowersOf1024)
{
    struct Case {
        INT64 size;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"0 Bytes"},
        {1023, L"1023 Bytes"},
        {1024, L"1.00 KB"},
        {1536, L"1.50 KB"},
        {1048575, L"1024.00 KB"},
        {1572864, L"1.50 MB"},
        {1073741823, L"1024.00 MB"},
        {1073741824, L"1.00 GB"},
        {5497558138880LL, L"5120.00 GB"},
        {-5, L"-5 Bytes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSizeText(c.size), CString(c.text)) << c.size;
}

std::vector<std::uint8_t> utf16(const std::vector<std::uint16_t>& units)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

TEST(Utf16Text, JoinsSurrogatePairsAndReplacesLoneOnes)
{
    struct Case {
        const char* what;
        std::vector<std::uint16_t> units;
        std::size_t count;
        std::wstring text;
    };
    const Case cases[] = {
        {"plain", {'a', 0xE9, 0x4E2D}, 3, L"a\u00E9\u4E2D"},
        {"pair", {0xD83D, 0xDE00, 'x'}, 3, L"\U0001F600x"},
        {"lone high at the end", {'a', 0xD83D}, 2, L"a\uFFFD"},
        {"lone low", {0xDE00, 'b'}, 2, L"\uFFFDb"},
        {"high then high", {0xD800, 0xD800, 0xDC00}, 3, L"\uFFFD\U00010000"},
        {"count past the bytes", {'a', 'b'}, 9, L"ab"},
    };
    for (const Case& c : cases) {
        const auto bytes = utf16(c.units);
        EXPECT_EQ(DecodeUtf16Le(ByteView(bytes.data(), bytes.size()), 0, c.count), c.text) << c.what;
    }
}

std::string utf8(const CString& text) { return WideToUtf8(text.str()); }

TEST(SafeOutputName, NamesNeverLeaveTheFolder)
{
    struct Case {
        std::wstring name;
        std::wstring safe;
    };
    const Case cases[] = {
        {L"report.txt", L"report.txt"},
        {L"a/b", L"a_b"},
        {L"../../etc/passwd", L".._.._etc_passwd"},
        {std::wstring(L"nul\0here", 8), L"nul_here"},
        {L"", L"_"},
        {L".", L"_."},
        {L"..", L"_.."},
        {L"...", L"..."},
        {L"back\\slash", L"back\\slash"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeSafeOutputName(CString(c.name)).str(), c.safe);
}

TEST(SafeOutputName, LongNamesAreShortenedKeepingTheExtension)
{
    // 255 characters of three UTF-8 bytes each: a valid NTFS name.
    const std::wstring cjk(251, L'\u4E2D');
    const CString safe = MakeSafeOutputName(CString(cjk + L".txt"));
    EXPECT_LE(utf8(safe).size(), 255u);
    EXPECT_GE(utf8(safe).size(), 250u);
    EXPECT_EQ(safe.Right(4), CString(L".txt"));
    EXPECT_EQ(safe.Left(10), CString(cjk.substr(0, 10)));

    // Four-byte characters are cut whole.
    const std::wstring emoji(100, L'\U0001F600');
    const std::string cut = utf8(MakeSafeOutputName(CString(emoji)));
    EXPECT_EQ(cut.size(), 252u);

    // 255 ASCII characters fit as they are.
    const std::wstring ascii(255, L'L');
    EXPECT_EQ(MakeSafeOutputName(CString(ascii)).str(), ascii);
}

TEST(SafeOutputName, OneSaveNumbersRepeatedNamesPerFolder)
{
    OutputNameRegistry names;
    // Outside a save, names are only made safe.
    EXPECT_EQ(names.Claim(L"/out/", L"a.txt"), CString(L"a.txt"));
    EXPECT_EQ(names.Claim(L"/out/", L"a.txt"), CString(L"a.txt"));

    names.BeginSave(L"/out");
    EXPECT_EQ(names.Claim(L"/out/", L"a.txt"), CString(L"a.txt"));
    EXPECT_EQ(names.Claim(L"/out/", L"a.txt"), CString(L"a (1).txt"));
    EXPECT_EQ(names.Claim(L"/out/", L"a.txt"), CString(L"a (2).txt"));
    // Folders and files share the numbering; another folder starts afresh.
    EXPECT_EQ(names.Claim(L"/out/", L"dir"), CString(L"dir"));
    EXPECT_EQ(names.Claim(L"/out/", L"dir"), CString(L"dir (1)"));
    EXPECT_EQ(names.Claim(L"/out/dir/", L"a.txt"), CString(L"a.txt"));
    // A name that is already a generated one is numbered in turn.
    EXPECT_EQ(names.Claim(L"/out/", L"a (1).txt"), CString(L"a (1) (1).txt"));
    // A repeated long name stays within 255 bytes.
    const std::wstring longName(255, L'x');
    names.Claim(L"/out/", CString(longName));
    const CString second = names.Claim(L"/out/", CString(longName));
    EXPECT_EQ(utf8(second).size(), 255u);
    EXPECT_EQ(second.Right(4), CString(L" (1)"));

    // A new save gives the same names again.
    names.BeginSave(L"/out");
    EXPECT_EQ(names.Claim(L"/out/", L"a.txt"), CString(L"a.txt"));
    names.EndSave();
}

// The folder may lie on a volume that does not tell case apart: names
// equal but for case are numbered as equal names are.
TEST(SafeOutputName, NamesThatDifferOnlyInCaseAreNumbered)
{
    OutputNameRegistry names;
    names.BeginSave(L"/out");
    const struct {
        const wchar_t* name;
        const wchar_t* given;
    } cases[] = {
        {L"report.txt", L"report.txt"},  {L"Report.txt", L"Report (1).txt"}, {L"REPORT.TXT", L"REPORT (2).TXT"},
        {L"report (1).txt", L"report (1) (1).txt"},
        {L"\u00C4pfel", L"\u00C4pfel"}, {L"\u00E4pfel", L"\u00E4pfel (1)"},
        {L"\u0416", L"\u0416"},       {L"\u0436", L"\u0436 (1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names.Claim(L"/out/", c.name), CString(c.given)) << WideToUtf8(c.name);
    names.EndSave();
}

// Clashing names keep the numbers the save has always given, in whatever
// order equal, case-equal and already numbered names come: the first
// number from 1 whose name (case folded) no entry of the folder has taken.
TEST(SafeOutputName, ClashingNamesKeepTheirNumbers)
{
    const std::wstring dottedI(127, L'\u0130'); // 254 bytes; folds to 'i', 1 byte
    const std::wstring plainI(127, L'i');
    const std::wstring longX(255, L'x');
    const struct {
        const char* what;
        std::vector<std::wstring> names;
        std::vector<std::wstring> given;
    } cases[] = {
        {"equal names",
         {L"samename.t", L"samename.t", L"samename.t", L"samename.t"},
         {L"samename.t", L"samename (1).t", L"samename (2).t", L"samename (3).t"}},
        {"names equal but for case",
         {L"Report.txt", L"report.txt", L"REPORT.txt", L"rEpOrT.TxT"},
         {L"Report.txt", L"report (1).txt", L"REPORT (2).txt", L"rEpOrT (3).TxT"}},
        {"a name that looks numbered comes first",
         {L"x (1).t", L"x.t", L"x.t", L"x.t", L"X (1).T"},
         {L"x (1).t", L"x.t", L"x (2).t", L"x (3).t", L"X (1) (1).T"}},
        {"a numbered name comes between the clashes",
         {L"a.t", L"a.t", L"a (3).t", L"A.t", L"a.T", L"a (1).t", L"a (1).t"},
         {L"a.t", L"a (1).t", L"a (3).t", L"A (2).t", L"a (4).T", L"a (1) (1).t", L"a (1) (2).t"}},
        {"folders and files, names without extension",
         {L"dir", L"DIR", L".profile", L".PROFILE", L"dir (1)", L"Dir"},
         {L"dir", L"DIR (1)", L".profile", L".PROFILE (1)", L"dir (1) (1)", L"Dir (2)"}},
        {"an empty name and names made safe alike",
         {L"", L"", L"a/b", L"a_b"},
         {L"_", L"_ (1)", L"a_b", L"a_b (1)"}},
        {"long names are cut to make room for the number",
         {longX, longX, longX},
         {longX, longX.substr(0, 251) + L" (1)", longX.substr(0, 251) + L" (2)"}},
        // Equal once folded, but cut at other places: each keeps its own
        // numbers.
        {"folding changes the length of a long name",
         {dottedI, plainI, dottedI, plainI, dottedI},
         {dottedI, plainI + L" (1)", dottedI.substr(0, 125) + L" (1)", plainI + L" (2)",
          dottedI.substr(0, 125) + L" (2)"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.names.size(), c.given.size()) << c.what;
        OutputNameRegistry names;
        names.BeginSave(L"/out");
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(names.Claim(L"/out/", CString(c.names[i])), CString(c.given[i])) << c.what << ", name " << i;
        names.EndSave();
    }

    // Many clashes, in two folders at once: the numbers run on without gaps.
    OutputNameRegistry names;
    names.BeginSave(L"/out");
    for (int i = 0; i < 300; ++i) {
        const std::wstring number = i == 0 ? L"" : L" (" + std::to_wstring(i) + L")";
        EXPECT_EQ(names.Claim(L"/out/", L"samename.t"), CString(L"samename" + number + L".t"));
        EXPECT_EQ(names.Claim(L"/out/sub/", i % 2 ? L"SameName.t" : L"samename.t"),
                  CString((i % 2 ? L"SameName" : L"samename") + number + L".t"));
    }
    names.EndSave();
}

// A volume that fills up: the file ends where its last good write ended,
// is not written whole, and is never extended to its full size.
TEST(OutputFile, AFileWhoseWritesFailedIsNeverMadeToLookWhole)
{
    fixtures::SmallTmpfs full("output-file-full", 1u << 20);
    if (!full.Mounted())
        GTEST_SKIP() << full.Failure();
    const std::string path = full / "data.bin";
    OutputFile out;
    OutputNameRegistry save;
    ASSERT_TRUE(out.Open(CString(Utf8ToWide(path)), save));
    out.SetSizeLimit(4u << 20);
    const std::vector<BYTE> ones(512u << 10, 0x11);
    for (int i = 0; i < 3; ++i)
        out.Append(ones.data(), ones.size());
    out.AppendZeros(1u << 20);
    out.Append(ones.data(), ones.size());
    const FILETIME time = U64ToFileTime(132000000000000000ULL);
    out.SetTimes(time, time, time);
    out.Close();
    EXPECT_TRUE(out.WriteFailed());
    EXPECT_FALSE(out.WrittenWhole());
    const auto bytes = fixtures::ReadFileBytes(path);
    EXPECT_LT(bytes.size(), 3u * ones.size());
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0x11; }));
}

TEST(OutputFile, CutsAtTheSizeAndKeepsHolesInPlace)
{
    fixtures::TempDir dir("output-file");
    const std::string path = dir / "data.bin";
    OutputFile out;
    OutputNameRegistry save;
    ASSERT_TRUE(out.Open(CString(Utf8ToWide(path)), save));
    out.SetSizeLimit(10000);
    const std::vector<BYTE> ones(4096, 0x11);
    out.Append(ones.data(), ones.size());
    out.AppendZeros(4096);
    out.Append(ones.data(), ones.size());
    EXPECT_TRUE(out.Full());
    out.Append(ones.data(), ones.size());
    const FILETIME modified = U64ToFileTime(132000000000000000ULL + 1234567);
    out.SetTimes(modified, modified, modified);
    out.Close();
    EXPECT_FALSE(out.WriteFailed());

    const auto bytes = fixtures::ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 10000u);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[4095], 0x11);
    EXPECT_EQ(bytes[4096], 0);
    EXPECT_EQ(bytes[8191], 0);
    EXPECT_EQ(bytes[8192], 0x11);
    EXPECT_EQ(bytes[9999], 0x11);

    // A trailing hole gets its length before the times are set.
    ASSERT_TRUE(out.Open(CString(Utf8ToWide(path)), save));
    out.Append(ones.data(), 100);
    out.AppendZeros(900);
    out.SetTimes(modified, modified, modified);
    out.Close();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 1000);
    const timespec expected = FileTimeToTimespec(modified);
    EXPECT_EQ(info.st_mtim.tv_sec, expected.tv_sec);
    EXPECT_EQ(info.st_mtim.tv_nsec, expected.tv_nsec);
}

namespace {

// A file of `size` bytes, each its offset's low byte mixed, and a handle
// that reads it.
HANDLE PatternFile(const std::string& path, std::size_t size, std::vector<BYTE>& bytes)
{
    bytes.resize(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + (i >> 9));
    fixtures::WriteFileBytes(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TEST(OutputFile, ACopyFromAFileLandsWhereAnAppendWouldAndStopsWhereTheVolumeIsFull)
{
    fixtures::TempDir dir("output-file-copy");
    std::vector<BYTE> source;
    const HANDLE from = PatternFile(dir / "source.bin", 3u << 20, source);
    ASSERT_NE(from, INVALID_HANDLE_VALUE);
    {
        const std::string path = dir / "data.bin";
        OutputFile out;
        OutputNameRegistry save;
        ASSERT_TRUE(out.Open(CString(Utf8ToWide(path)), save));
        out.SetSizeLimit(10000);
        const std::vector<BYTE> ones(100, 0x11);
        out.Append(ones.data(), ones.size());
        out.AppendZeros(100);
        // Past the size limit counts as dealt with, as for Append.
        EXPECT_EQ(out.AppendCopy(from, 50, 20000), 20000u);
        EXPECT_TRUE(out.Full());
        out.Close();
        EXPECT_TRUE(out.WrittenWhole());
        const auto bytes = fixtures::ReadFileBytes(path);
        ASSERT_EQ(bytes.size(), 10000u);
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 100, [](std::uint8_t b) { return b == 0x11; }));
        EXPECT_TRUE(std::all_of(bytes.begin() + 100, bytes.begin() + 200, [](std::uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::equal(bytes.begin() + 200, bytes.end(), source.begin() + 50));
    }
    fixtures::SmallTmpfs full("output-file-copy-full", 1u << 20);
    if (!full.Mounted()) {
        ::CloseHandle(from);
        GTEST_SKIP() << full.Failure();
    }
    // A copy that stops early tells how far it got; the rest, appended the
    // usual way, fails as a write and the file is never made to look whole.
    const std::string path = full / "data.bin";
    OutputFile out;
    OutputNameRegistry save;
    ASSERT_TRUE(out.Open(CString(Utf8ToWide(path)), save));
    out.SetSizeLimit(source.size());
    const UINT64 copied = out.AppendCopy(from, 0, source.size());
    EXPECT_LT(copied, source.size());
    out.Append(source.data() + copied, static_cast<std::size_t>(source.size() - copied));
    out.Close();
    ::CloseHandle(from);
    EXPECT_TRUE(out.WriteFailed());
    EXPECT_FALSE(out.WrittenWhole());
    const auto bytes = fixtures::ReadFileBytes(path);
    ASSERT_LT(bytes.size(), source.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), source.begin()));
}

TEST(OutputFile, ATargetThatCannotBeCreatedWritesNothing)
{
    fixtures::TempDir dir("output-file");
    OutputFile out;
    OutputNameRegistry save;
    EXPECT_FALSE(out.Open(CString(Utf8ToWide(dir / "missing-folder/data.bin")), save));
    const BYTE byte = 1;
    out.Append(&byte, 1);
    out.Close();
    EXPECT_EQ(fixtures::FileSize(dir / "missing-folder"), 0u);
}

// Each take: the clusters from `first` on, at most `count`, and how many
// of them were new (up to the first taken before).
TEST(ClusterRangeSet, TakesClustersUpToTheFirstTakenBefore)
{
    struct Take {
        UINT64 first, count, taken;
    };
    ClusterRangeSet set;
    for (const Take& take : {
             Take{100, 10, 10},       // 100..109
             Take{105, 3, 0},         // inside
             Take{90, 20, 10},        // 90..99, up to 100
             Take{110, 5, 5},         // joins on at 110..114
             Take{89, 1, 1},          // joins before
             Take{80, 30, 9},         // 80..88
             Take{115, 0, 0},         // nothing asked
             Take{120, ~UINT64{0}, ~UINT64{0} - 120}, // to the end of the numbers
             Take{119, 2, 1},         // up to 120
             Take{79, 50, 1},         // 79, then 80 was taken
             Take{115, 5, 4},         // 115..118, then 119
         }) {
        SCOPED_TRACE(take.first);
        EXPECT_EQ(set.Take(take.first, take.count), take.taken);
    }
    // Everything from 79 on is taken now, nothing below.
    EXPECT_EQ(set.Take(78, 5), 1u);
    EXPECT_EQ(set.Take(1000, 1), 0u);
    set.Clear();
    EXPECT_EQ(set.Take(1000, 1), 1u);
}

TEST(ClusterRangeSet, HoldsTheClustersTakenAndNoOthers)
{
    ClusterRangeSet set;
    set.Take(100, 10);
    set.Take(200, 1);
    for (const auto& [cluster, held] : {std::pair<UINT64, bool>{99, false}, {100, true}, {109, true}, {110, false},
                                        {199, false}, {200, true}, {201, false}, {0, false}}) {
        SCOPED_TRACE(cluster);
        EXPECT_EQ(set.Contains(cluster), held);
    }
}

TEST(BoundedWalk, EndsAtACycleOrWhenTheBudgetIsSpent)
{
    // A chain 1 -> 2 -> 3 -> 1.
    const std::uint64_t next[] = {0, 2, 3, 1};
    BoundedWalk cycle(100);
    std::uint64_t node = 1;
    int steps = 0;
    while (cycle.Visit(node)) {
        node = next[node];
        ++steps;
    }
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(cycle.CycleFound());
    EXPECT_FALSE(cycle.BudgetSpent());

    BoundedWalk budget(5);
    std::uint64_t n = 0;
    while (budget.Visit(n))
        ++n;
    EXPECT_EQ(n, 5u);
    EXPECT_TRUE(budget.BudgetSpent());
}

TEST(BoundedWalk, StopsAtTheFirstNodeSeenBeforeHoweverLongTheWalk)
{
    // Walks of random nodes against a plain set: the walk stops exactly at
    // the first repeat, short walks and long ones, any node value.
    std::mt19937_64 random(99);
    for (const std::uint64_t range : {std::uint64_t{20}, std::uint64_t{5000}, ~std::uint64_t{0}}) {
        for (int walk = 0; walk < 40; ++walk) {
            BoundedWalk bounded(1000000);
            std::unordered_set<std::uint64_t> seen;
            for (;;) {
                std::uint64_t node = range == ~std::uint64_t{0} ? random() : random() % range;
                if (walk % 3 == 0 && seen.size() == 7)
                    node = ~std::uint64_t{0};
                const bool fresh = seen.insert(node).second;
                ASSERT_EQ(bounded.Visit(node), fresh);
                if (!fresh)
                    break;
                if (seen.size() == 3000)
                    break;
            }
            EXPECT_EQ(bounded.Steps(), seen.size());
            for (const std::uint64_t node : seen)
                EXPECT_TRUE(bounded.Visited(node));
            EXPECT_FALSE(bounded.BudgetSpent());
        }
    }
    // A node never visited is not reported.
    BoundedWalk bounded(100);
    for (std::uint64_t node = 0; node < 50; ++node)
        ASSERT_TRUE(bounded.Visit(node * 3));
    EXPECT_TRUE(bounded.Visited(147));
    EXPECT_FALSE(bounded.Visited(148));
    EXPECT_FALSE(bounded.Visited(~std::uint64_t{0}));
    EXPECT_FALSE(bounded.Visit(0));
    EXPECT_TRUE(bounded.CycleFound());
}

TEST(StatusThrottle, AllowsOneUpdatePerInterval)
{
    std::uint64_t now = 1000;
    StatusThrottle throttle(250, [&] { return now; });
    EXPECT_TRUE(throttle.Due());
    EXPECT_FALSE(throttle.Due());
    now += 249;
    EXPECT_FALSE(throttle.Due());
    now += 1;
    EXPECT_TRUE(throttle.Due());
    EXPECT_FALSE(throttle.Due());
}

} // namespace
