// The fast matcher against a plain one that tests every entry of the
// table in order at every sector, on random tables and sectors and on the
// default types over real volumes.
#include "carving/default_file_settings.h"
#include "carving/my_jpg.h"
#include "carving/signature_matcher.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Entry by entry, byte by byte: the first entry of two or more bytes
// inside the sector whose bytes are there (0x2A any).
std::size_t PlainFirstMatch(const std::vector<MatchEntry>& entries, const BYTE* sector)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MatchEntry& e = entries[i];
        if (e.length < 2 || e.length > kSignatureCapacity || e.offset < 0 ||
            static_cast<long>(e.offset) + e.length > static_cast<long>(kSectorBytes))
            continue;
        bool all = true;
        for (std::size_t k = 0; k < e.length && all; ++k)
            all = e.pattern[k] == kWildcardByte || e.pattern[k] == sector[static_cast<std::size_t>(e.offset) + k];
        if (all)
            return i;
    }
    return SignatureMatcher::kNoMatch;
}

MatchEntry RandomEntry(std::mt19937& random)
{
    MatchEntry entry;
    entry.length = static_cast<BYTE>(random() % 12);  // 0..11: a few never match
    entry.typeIndex = random() % 300;
    const int offsets[] = {0, 0, 0, 4, 8, 2, 509, 505, -1, -32768, 511, static_cast<int>(random() % 512)};
    entry.offset = offsets[random() % std::size(offsets)];
    // Few distinct bytes, so entries share their first bytes and sectors
    // often hold several of them.
    for (std::size_t k = 0; k < kSignatureCapacity; ++k) {
        const unsigned pick = random() % 8;
        entry.pattern[k] = pick == 0 ? kWildcardByte : static_cast<BYTE>(0x40 + pick);
    }
    return entry;
}

TEST(SignatureMatcher, FindsWhatThePlainMatcherFindsOnRandomTables)
{
    std::mt19937 random(20240611);
    std::size_t hits = 0;
    for (int table = 0; table < 300; ++table) {
        std::vector<MatchEntry> entries(1 + random() % 40);
        for (MatchEntry& entry : entries)
            entry = RandomEntry(random);
        const SignatureMatcher matcher(entries);
        std::vector<BYTE> sector(kSectorBytes);
        for (int s = 0; s < 400; ++s) {
            for (BYTE& b : sector)
                b = static_cast<BYTE>(0x40 + random() % 8);
            // Plant an entry's bytes (wildcards as anything) most of the time.
            const MatchEntry& planted = entries[random() % entries.size()];
            if (s % 4 != 0 && planted.offset >= 0)
                for (std::size_t k = 0; k < planted.length && planted.offset + k < kSectorBytes; ++k)
                    if (planted.pattern[k] != kWildcardByte)
                        sector[planted.offset + k] = planted.pattern[k];
            const std::size_t expected = PlainFirstMatch(entries, sector.data());
            ASSERT_EQ(matcher.FirstMatch(sector.data()), expected) << "table " << table << " sector " << s;
            hits += expected != SignatureMatcher::kNoMatch;
        }
    }
    // The tables were made to match often: the comparison covered hits.
    EXPECT_GT(hits, 50000u);
}

TEST(SignatureMatcher, FindsWhatThePlainMatcherFindsOnVolumes)
{
    const std::string folder = fixtures::Ensure("carving_volumes.sh");
    ASSERT_FALSE(folder.empty());
    myJpg engine;
    for (const SettingsRecord& record : DefaultSettingsRecords())
        engine.AddSettingsRecord(record);
    ASSERT_TRUE(engine.BuildMatchTable());
    const SignatureMatcher& matcher = *engine.matchTable;
    std::size_t hits = 0;
    for (const char* name : {"carving-disk.raw"}) {
        const std::vector<std::uint8_t> disk = fixtures::ReadFileBytes(fixtures::Path(name));
        ASSERT_GE(disk.size(), 1u << 20);
        for (std::size_t at = 0; at + kSectorBytes <= disk.size(); at += kSectorBytes) {
            const std::size_t expected = PlainFirstMatch(matcher.Entries(), disk.data() + at);
            ASSERT_EQ(matcher.FirstMatch(disk.data() + at), expected) << name << " at " << at;
            hits += expected != SignatureMatcher::kNoMatch;
        }
    }
    EXPECT_GE(hits, 12u);  // the six files on each of the two volumes
}

} // namespace
