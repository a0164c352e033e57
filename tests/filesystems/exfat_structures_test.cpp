// The exFAT decoders one by one: the boot sector's rules, an entry set's
// name, whether a cluster goes on with a directory, timestamps.
#include "exfat_image_builder.h"

#include "filesystems/exfat/boot_sector.h"
#include "filesystems/exfat/directory_continuation.h"
#include "filesystems/exfat/entry_set.h"
#include "filesystems/exfat/exfat_timestamp.h"
#include "platform/win32/time_api.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace exfat_test;

// Each case changes one field of the builder's valid boot sector and expects Check to report the
// rule it breaks. The fields are the name at bytes 3 to 10, the sector shift at 0x6C (8 and 13
// fail, 12 passes), the cluster shift at 0x6D, the heap offset at 0x58, the cluster count at 0x5C
// and the volume length at 0x48.
TEST(ExFatBootSector, EachRuleRefusesWhatBreaksIt)
{
    const struct {
        const char* what;
        std::function<void(ExFatImageBuilder&)> change;
        ExFatFault fault;
    } cases[] = {
        {"as built", [](ExFatImageBuilder&) {}, ExFatFault::None},
        {"another name", [](ExFatImageBuilder& b) { b.bytes[7] = 'X'; }, ExFatFault::NotExFat},
        {"sectors of 256 bytes", [](ExFatImageBuilder& b) { b.bytes[0x6C] = 8; }, ExFatFault::SectorShift},
        {"sectors of 8 KiB", [](ExFatImageBuilder& b) { b.bytes[0x6C] = 13; }, ExFatFault::SectorShift},
        {"a shift of 255", [](ExFatImageBuilder& b) { b.bytes[0x6C] = 255; }, ExFatFault::SectorShift},
        {"clusters of 32 MiB", [](ExFatImageBuilder& b) {
             // A sector shift of 12 plus a cluster shift of 13 gives 2^25-byte clusters, 32 MiB,
             // which passes. In the next case, 2^9 times 2^17 makes 64 MiB, which fails.
             b.bytes[0x6C] = 12;
             b.bytes[0x6D] = 13;
             // The volume length is raised to 2^40 sectors so the builder's clusters, now 32 MiB
             // each, still fit in the volume.
             b.put(0x48, 8, UINT64{1} << 40);
         }, ExFatFault::None},
        {"clusters of 64 MiB", [](ExFatImageBuilder& b) { b.bytes[0x6D] = 17; }, ExFatFault::ClusterShift},
        {"a cluster shift of 255", [](ExFatImageBuilder& b) { b.bytes[0x6D] = 255; }, ExFatFault::ClusterShift},
        {"the heap at sector 0", [](ExFatImageBuilder& b) { b.put(0x58, 4, 0); }, ExFatFault::HeapOffset},
        {"the heap past the volume", [](ExFatImageBuilder& b) { b.put(0x58, 4, 0xFFFFFFF0); }, ExFatFault::HeapOffset},
        {"no cluster", [](ExFatImageBuilder& b) { b.put(0x5C, 4, 0); }, ExFatFault::ClusterCount},
        {"one cluster too many", [](ExFatImageBuilder& b) { b.put(0x5C, 4, 65); }, ExFatFault::ClusterCount},
        {"the most clusters", [](ExFatImageBuilder& b) { b.put(0x5C, 4, 0xFFFFFFFF); }, ExFatFault::ClusterCount},
        {"a volume of 2^64 sectors", [](ExFatImageBuilder& b) { b.put(0x48, 8, ~UINT64{0}); }, ExFatFault::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExFatImageBuilder builder;
        c.change(builder);
        // Only the first 512 bytes, the boot sector, are parsed.
        const ExFatBootSector boot = ExFatBootSector::Parse(ByteView(builder.bytes.data(), 512));
        EXPECT_EQ(boot.Check(), c.fault);
    }
}

// Decodes the set that begins at slot, a 32-byte entry index, and when asked also reports the slot
// just after the set.
ExFatEntry decode(const std::vector<std::uint8_t>& stream, std::size_t slot, std::size_t* next = nullptr)
{
    ExFatEntry entry;
    const std::size_t after = DecodeEntrySet(ByteView(stream.data(), stream.size()), slot, entry);
    if (next != nullptr)
        *next = after;
    return entry;
}

// Each name entry carries up to 15 UTF-16 units, so a 20-character name needs two entries and the
// second is read only up to its first zero. After "fourteen chars", a surrogate pair's halves fall
// at units 15 and 16, in different entries, and must be rejoined. A lone high surrogate becomes
// U+FFFD.
TEST(ExFatEntrySet, NamesAreTheNameEntriesCharactersUpToEachOnesFirstZero)
{
    const struct {
        const char* what;
        std::u16string written;
        std::wstring read;
    } cases[] = {
        {"one entry", u"short.txt", L"short.txt"},
        {"exactly fifteen", u"fifteen chars!!", L"fifteen chars!!"},
        {"two entries, the second cut at its zero", u"twenty characters!!!", L"twenty characters!!!"},
        {"a pair split between two entries", u"fourteen chars\U0001F600.txt", L"fourteen chars\U0001F600.txt"},
        {"a lone surrogate", std::u16string(u"bad") + char16_t(0xD800) + u"x", std::wstring(L"bad\uFFFDx")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> stream;
        SetSpec spec;
        spec.name = c.written;
        ExFatImageBuilder::AddSet(stream, spec);
        std::size_t next = 0;
        EXPECT_EQ(decode(stream, 0, &next).name, CString(c.read));
        // The decoder consumes the whole set: the slot after it equals the number of 32-byte
        // entries the builder wrote.
        EXPECT_EQ(next, stream.size() / 32);
    }
}

// The name first.txt fits in one name entry, so the set is a file entry, a stream extension and a
// name entry: three slots.
TEST(ExFatEntrySet, TheSetEndsWhereItsCountOrTheNameEntriesEnd)
{
    std::vector<std::uint8_t> stream;
    SetSpec first;
    first.name = u"first.txt";
    first.validDataLength = 42;
    first.firstCluster = 7;
    ExFatImageBuilder::AddSet(stream, first);
    // A stale name entry of an older set after it: not part of this one.
    stream.resize(stream.size() + 32, 0);
    // 0x41 is a name entry with its in-use bit clear, and its characters start at byte 2. The
    // decoded name must stop before this 'Z'.
    stream[stream.size() - 32] = 0x41;
    stream[stream.size() - 30] = 'Z';
    std::size_t next = 0;
    const ExFatEntry entry = decode(stream, 0, &next);
    EXPECT_EQ(entry.name, CString(L"first.txt"));
    EXPECT_EQ(entry.validDataLength, 42u);
    EXPECT_EQ(entry.firstCluster, 7u);
    // 0xC0 is the in-use stream extension type, and the length and first cluster come from that
    // entry.
    EXPECT_EQ(entry.streamType, 0xC0);
    EXPECT_EQ(next, 3u);
}

// With the drive formatted the cluster after a directory's full one is its
// own only when it goes on with the directory's sets: each case is one
// 512-byte cluster, judged after what the clusters before it left owed.
TEST(ExFatContinuation, AClusterGoesOnWithADirectoryOnlyWhereItsSetsDo)
{
    using Verdict = ExFatContinuation::Verdict;
    using Bytes = std::vector<std::uint8_t>;
    // Builds count sets named "entry A", "entry B" and so on. Each name has 7 characters, so each
    // set takes three slots, 96 bytes.
    const auto sets = [](int count, std::uint8_t type = 0x85) {
        Bytes stream;
        for (int i = 0; i < count; ++i) {
            SetSpec spec;
            spec.type = type;
            spec.name = u"entry " + std::u16string(1, static_cast<char16_t>(u'A' + i));
            ExFatImageBuilder::AddSet(stream, spec);
        }
        return stream;
    };
    // The owed name entry of a set begun in the cluster before.
    Bytes owedName(32, 0);
    // This is an in-use name entry (0xC1) with one character at byte 2. then(owedName, sets(5))
    // fills exactly 32 + 5 × 96 = 512 bytes.
    owedName[0] = 0xC1;
    owedName[2] = 'x';
    const auto then = [](Bytes first, const Bytes& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    // Cuts the bytes to one cluster. sets(6) is 576 bytes, so five whole sets fill 480 bytes and
    // the sixth keeps only its file entry at offset 480. Its stream extension and name are then
    // owed (2), with the stream due next.
    const auto cluster512 = [](Bytes bytes) {
        bytes.resize(512);
        return bytes;
    };
    // Makes one raw entry. The second byte is a file entry's secondary count (1 claims a stream
    // extension but no name) or a name entry's flags.
    const auto slot = [](std::uint8_t type, std::uint8_t second = 0) {
        Bytes bytes(32, 0);
        bytes[0] = type;
        bytes[1] = second;
        return bytes;
    };
    // The text's first byte, 'A' (0x41), equals a deleted name entry's type, so only the bytes
    // after it can tell the text from entries.
    Bytes text(512, 0);
    const std::string words = "A content 1\n";
    std::copy(words.begin(), words.end(), text.begin());
    // none owes nothing from earlier clusters. nameOwed owes one name entry, and streamOwed owes
    // both secondaries with the stream extension due first.
    const ExFatContinuation none;
    ExFatContinuation nameOwed;
    nameOwed.owed = 1;
    ExFatContinuation streamOwed;
    streamOwed.owed = 2;
    streamOwed.streamDue = true;
    const struct {
        const char* what;
        Bytes cluster;
        ExFatContinuation before;
        Verdict verdict;
        std::size_t owedAfter;
        bool streamDueAfter;
    } cases[] = {
        {"sets, then the end mark", sets(3), none, Verdict::Ends, 0, false},
        {"zeros", {}, none, Verdict::Ends, 0, false},
        {"five sets and a file entry whose rest lies further on", cluster512(sets(6)), none,
         Verdict::GoesOn, 2, true},
        {"the rest of a set begun before, then sets", then(owedName, sets(5)), nameOwed, Verdict::GoesOn, 0, false},
        {"deleted sets", sets(3, 0x05), none, Verdict::Ends, 0, false},
        {"a deleted name entry left over from a longer set", then(sets(1), slot(0x41)), none, Verdict::Ends, 0, false},
        {"a file's text, its first byte a deleted name entry's type", text, none, Verdict::None, 0, false},
        {"a name entry where none is owed", then(owedName, sets(5)), none, Verdict::None, 0, false},
        {"a deleted name entry first where none is owed", slot(0x41), none, Verdict::None, 0, false},
        {"a name entry where the stream extension is due", then(owedName, sets(5)), streamOwed, Verdict::None, 0,
         false},
        {"a set claiming no name", slot(0x85, 1), none, Verdict::None, 0, false},
        {"a name entry in use after a whole set", then(sets(1), slot(0xC1)), none, Verdict::None, 0, false},
        {"a name entry with flags", then(slot(0xC1, 1), sets(1)), nameOwed, Verdict::None, 0, false},
        {"a type no directory holds", then(sets(1), slot(0x99)), none, Verdict::None, 0, false},
        {"the end mark where a set is owed", {}, nameOwed, Verdict::None, 0, false},
        {"a slot used past the end mark", then(then(sets(1), slot(0)), sets(1)), none, Verdict::None, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes cluster = c.cluster;
        ASSERT_LE(cluster.size(), 512u);
        // Shorter cases are padded with zeros, which read as end marks.
        cluster.resize(512, 0);
        const ExFatContinuation after = ClassifyExFatContinuation(ByteView(cluster.data(), cluster.size()), c.before);
        EXPECT_EQ(after.verdict, c.verdict);
        // The carried state is compared only when the classifier reached a verdict.
        if (c.verdict != Verdict::None) {
            EXPECT_EQ(after.owed, c.owedAfter);
            EXPECT_EQ(after.streamDue, c.streamDueAfter);
        }
    }
}

TEST(ExFatTimestamp, FieldsThatFormNoTimeGiveNone)
{
    // Packs the fields as exFAT does: years since 1980 from bit 25, month from bit 21, day from
    // 16, hour from 11, minute from 5, and two-second units in bits 0 to 4. So a count of 29 is 58
    // seconds and 30 would be 60, and 2107 is 1980 + 127, the largest year 7 bits hold.
    auto stamp = [](unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned twoSeconds) {
        return static_cast<UINT32>(((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) |
                                   twoSeconds);
    };
    const struct {
        const char* what;
        UINT32 stamp;
        bool valid;
        const wchar_t* text;
        WORD second;
    } cases[] = {
        {"zero", 0, false, L"", 0},
        {"a two-second count of 29", stamp(2021, 5, 6, 7, 8, 29), true, L"05/06/2021  07:08 AM", 58},
        {"a two-second count of 30", stamp(2021, 5, 6, 7, 8, 30), false, L"", 0},
        {"noon", stamp(2021, 5, 6, 12, 0, 0), true, L"05/06/2021  12:00 AM", 0},
        {"after noon", stamp(2021, 5, 6, 23, 59, 0), true, L"05/06/2021  11:59 PM", 0},
        {"29 February of a leap year", stamp(2020, 2, 29, 13, 45, 0), true, L"02/29/2020  01:45 PM", 0},
        {"29 February of another year", stamp(2021, 2, 29, 13, 45, 0), false, L"", 0},
        {"month 13", stamp(2021, 13, 1, 0, 0, 0), false, L"", 0},
        {"hour 24", stamp(2021, 1, 1, 24, 0, 0), false, L"", 0},
        {"minute 60", stamp(2021, 1, 1, 0, 60, 0), false, L"", 0},
        {"the last year", stamp(2107, 12, 31, 23, 59, 29), true, L"12/31/2107  11:59 PM", 58},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FILETIME time{1, 1};
        EXPECT_EQ(ExFatTimestampToFileTime(c.stamp, time), c.valid);
        // An invalid stamp gives empty text as well as false.
        EXPECT_EQ(ExFatTimestampText(c.stamp), CString(c.text));
        if (!c.valid)
            continue;
        SYSTEMTIME back;
        // A valid result is checked by converting the FILETIME back. The year and hour must match
        // ExFatTimestampFields, and the seconds must be twice the two-second count.
        ASSERT_TRUE(FileTimeToSystemTime(&time, &back));
        const SYSTEMTIME fields = ExFatTimestampFields(c.stamp);
        EXPECT_EQ(back.wYear, fields.wYear);
        EXPECT_EQ(back.wHour, fields.wHour);
        EXPECT_EQ(back.wSecond, c.second);
    }
}

} // namespace
