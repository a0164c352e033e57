// Volumes whose structures claim far more than the image holds: the parse
// stays within memory and time set by what is really there.
#include "ntfs_test_volume.h"
#include "support/address_space_cap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ntfs_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kClaimedDiskBytes = std::uint64_t{1} << 59; // 2^50 sectors

class NtfsClaimsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("ntfs_images.sh").empty()); }
};

// The fixture volume on a disk claiming 2^50 sectors, its boot sector
// claiming as many, and $MFT's $DATA claiming one run of 2^31 clusters.
Bytes MftBomb()
{
    MemoryVolume pristine(PristineVolume());
    Bytes bytes = PristineVolume();
    Put(bytes, 0x28, kClaimedDiskBytes / 512, 8);
    const std::uint64_t record0 = pristine.parser.entries[0].recordPos;
    const std::size_t data = AttributeAt(bytes, record0, 0x80);
    const std::size_t runs = data + (bytes[data + 32] | (bytes[data + 33] << 8));
    // One byte of LCN offset: the run fits where the real one was.
    EXPECT_LT(runs + 7, record0 + 510);
    EXPECT_LT(pristine.parser.mftRuns.at(0).lcn, 0x80u);
    const std::uint64_t clusters = std::uint64_t{1} << 31;
    Put(bytes, data + 24, clusters - 1, 8);
    Put(bytes, data + 40, clusters * 4096, 8);
    Put(bytes, data + 48, clusters * 4096, 8);
    Put(bytes, data + 56, clusters * 4096, 8);
    bytes[runs] = 0x14;
    Put(bytes, runs + 1, clusters, 4);
    bytes[runs + 5] = static_cast<std::uint8_t>(pristine.parser.mftRuns.at(0).lcn);
    bytes[runs + 6] = 0;
    return bytes;
}

TEST_F(NtfsClaimsTest, AnMftClaimingBillionsOfRecordsHoldsWhatTheImageStores)
{
    const Bytes bytes = MftBomb();
    auto parse = [&bytes](ntfs& parser) {
        MemoryDiskReader reader(bytes, kClaimedDiskBytes);
        reader.Open(L"");
        Parse(parser, reader, 0, L"64", kScanModeStandard);
    };
    // Within 2 GiB and a minute.
    if (!address_space_cap::SanitizerBuild()) {
        ASSERT_TRUE(address_space_cap::EndsWithin(std::uint64_t{2} << 30, 60, [&] {
            ntfs parser;
            parse(parser);
        }));
    }
    ntfs parser;
    parse(parser);
    // No more records than the image stores bytes for; the files are there.
    EXPECT_LE(parser.entries.size(), bytes.size() / 1024 + 2);
    std::set<std::wstring> paths;
    MemoryDiskReader reader(bytes, kClaimedDiskBytes);
    parser.reader = &reader;
    for (const auto& item : ntfs_listing::Walk(parser))
        paths.insert(item.path);
    EXPECT_EQ(paths.count(L"small.txt"), 1u);
    EXPECT_EQ(paths.count(L"docs/nested/n.txt"), 1u);
}

// A base record in use, claiming record number `number`, named `name`,
// whose attribute list names records `listed` for its $DATA.
Bytes CrossClaimingRecord(std::uint32_t number, const std::wstring& name, const std::vector<std::uint32_t>& listed)
{
    Bytes record(1024, 0);
    std::memcpy(record.data(), "FILE", 4);
    Put(record, 4, 48, 2);
    Put(record, 6, 3, 2);
    Put(record, 20, 56, 2);
    Put(record, 22, 1, 2);
    Put(record, 44, number, 4);
    Put(record, 48, 1, 2);
    Put(record, 510, 1, 2);
    Put(record, 1022, 1, 2);
    std::size_t at = 56;
    // $FILE_NAME, parent the root directory.
    const std::size_t nameValue = 0x42 + 2 * name.size();
    const std::size_t nameLength = (24 + nameValue + 7) / 8 * 8;
    Put(record, at, 0x30, 4);
    Put(record, at + 4, nameLength, 4);
    Put(record, at + 16, nameValue, 4);
    Put(record, at + 20, 24, 2);
    Put(record, at + 24, 5, 8);
    record[at + 24 + 0x40] = static_cast<std::uint8_t>(name.size());
    record[at + 24 + 0x41] = 1;
    for (std::size_t i = 0; i < name.size(); ++i)
        Put(record, at + 24 + 0x42 + 2 * i, static_cast<std::uint64_t>(name[i]), 2);
    at += nameLength;
    // $ATTRIBUTE_LIST.
    const std::size_t listValue = 32 * listed.size();
    Put(record, at, 0x20, 4);
    Put(record, at + 4, 24 + listValue, 4);
    Put(record, at + 16, listValue, 4);
    Put(record, at + 20, 24, 2);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::size_t entry = at + 24 + 32 * i;
        Put(record, entry, 0x80, 4);
        Put(record, entry + 4, 32, 2);
        record[entry + 7] = 0x1A;
        Put(record, entry + 16, listed[i] | (std::uint64_t{1} << 48), 8);
    }
    at += 24 + listValue;
    Put(record, at, 0xFFFFFFFFu, 4);
    return record;
}

// `count` records from 1 MiB on: half claim number 7, half number 8, and
// each one's attribute list names the other number.
Bytes CrossClaimingVolume(std::size_t count)
{
    Bytes volume((1u << 20) + count * 1024, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t number = i % 2 == 0 ? 7 : 8;
        const Bytes record = CrossClaimingRecord(number, L"f" + std::to_wstring(i), {number == 7 ? 8u : 7u, 9u});
        std::copy(record.begin(), record.end(), volume.begin() + static_cast<std::ptrdiff_t>((1u << 20) + i * 1024));
    }
    return volume;
}

TEST_F(NtfsClaimsTest, DeepModeOverRecordsClaimingEachOthersNumbersReadsEachRecordOnce)
{
    constexpr std::size_t kRecords = 2048;
    const Bytes bytes = CrossClaimingVolume(kRecords);
    MemoryDiskReader reader(bytes);
    ntfs parser;
    Parse(parser, reader, 0, L"3", kScanModeDeep);
    std::size_t named = 0;
    for (const NtfsEntry& entry : parser.entries)
        named += entry.named && entry.name.Left(1) == L"f" ? 1 : 0;
    EXPECT_EQ(named, kRecords);
    // The volume's few large reads, not one per record and claim.
    EXPECT_LT(reader.reads, static_cast<int>(kRecords));
}

// Asks the parser to stop when the reader is first read at `stopAt`.
class StoppingReader : public MemoryDiskReader {
public:
    StoppingReader(const Bytes& disk, ntfs& parser, INT64 stopAt) : MemoryDiskReader(disk), m_parser(parser), m_stopAt(stopAt) {}
    bool Read(void* buffer, UINT32 length) override
    {
        if (lastSeekOffset + volumeOffset == m_stopAt)
            m_parser.stopRequested = 1;
        return MemoryDiskReader::Read(buffer, length);
    }

private:
    ntfs& m_parser;
    INT64 m_stopAt;
};

TEST_F(NtfsClaimsTest, DeepModeStopsWhileParsingTheRecordsFound)
{
    constexpr std::size_t kRecords = 2048;
    const Bytes bytes = CrossClaimingVolume(kRecords);
    ntfs parser;
    // The scan reads the volume from 0; the first read at the first
    // record comes when the records found are parsed.
    StoppingReader reader(bytes, parser, 1 << 20);
    Parse(parser, reader, 0, L"3", kScanModeDeep);
    EXPECT_EQ(parser.stopRequested.load(), 1);
    EXPECT_LT(parser.entries.size(), kRecords / 2);
}

} // namespace
