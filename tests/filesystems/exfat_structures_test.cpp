// The exFAT decoders one by one: the boot sector's rules, an entry set's
// name, timestamps.
#include "exfat_image_builder.h"

#include "filesystems/exfat/boot_sector.h"
#include "filesystems/exfat/entry_set.h"
#include "filesystems/exfat/exfat_timestamp.h"
#include "platform/win32/time_api.h"
#include "support/printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace exfat_test;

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
             b.bytes[0x6C] = 12;
             b.bytes[0x6D] = 13;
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
        const ExFatBootSector boot = ExFatBootSector::Parse(ByteView(builder.bytes.data(), 512));
        EXPECT_EQ(boot.Check(), c.fault);
    }
}

ExFatEntry decode(const std::vector<std::uint8_t>& stream, std::size_t slot, std::size_t* next = nullptr)
{
    ExFatEntry entry;
    const std::size_t after = DecodeEntrySet(ByteView(stream.data(), stream.size()), slot, entry);
    if (next != nullptr)
        *next = after;
    return entry;
}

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
        EXPECT_EQ(next, stream.size() / 32);
    }
}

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
    stream[stream.size() - 32] = 0x41;
    stream[stream.size() - 30] = 'Z';
    std::size_t next = 0;
    const ExFatEntry entry = decode(stream, 0, &next);
    EXPECT_EQ(entry.name, CString(L"first.txt"));
    EXPECT_EQ(entry.validDataLength, 42u);
    EXPECT_EQ(entry.firstCluster, 7u);
    EXPECT_EQ(entry.streamType, 0xC0);
    EXPECT_EQ(next, 3u);
}

TEST(ExFatTimestamp, FieldsThatFormNoTimeGiveNone)
{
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
        EXPECT_EQ(ExFatTimestampText(c.stamp), CString(c.text));
        if (!c.valid)
            continue;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&time, &back));
        const SYSTEMTIME fields = ExFatTimestampFields(c.stamp);
        EXPECT_EQ(back.wYear, fields.wYear);
        EXPECT_EQ(back.wHour, fields.wHour);
        EXPECT_EQ(back.wSecond, c.second);
    }
}

} // namespace
