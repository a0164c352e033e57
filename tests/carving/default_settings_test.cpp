// The default settings file: the table's rules, and the generated file
// beside the programs holding exactly the table.
#include "carving/default_file_settings.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <set>

namespace {

// Each record is checked under a trace of its extension, so a failure names the type it belongs
// to.
TEST(DefaultSettings, EveryTypeCanBeListedAndFitsItsRecord)
{
    const std::vector<SettingsRecord> records = DefaultSettingsRecords();
    std::set<std::wstring> extensions;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SettingsRecord& r = records[i];
        const std::wstring ext = RecordExtension(r);
        SCOPED_TRACE(std::string(ext.begin(), ext.end()));
        extensions.insert(ext);
        // A record's index must equal its position in the table, starting at 0.
        EXPECT_EQ(r.index, i);
        EXPECT_GE(r.startLen, 2);
        EXPECT_LE(r.startLen, kSignatureCapacity);
        EXPECT_LE(r.endLen, kSignatureCapacity);
        // An end signature is either absent (length 0) or at least two bytes long.
        EXPECT_NE(r.endLen, 1);
        // The start signature, with its offset, must fit in the first 512 bytes.
        EXPECT_LE(r.startSigOffset + r.startLen, 512);
        // The first signature byte is fixed: a leading wildcard would be a
        // type matching almost anywhere.
        EXPECT_NE(r.startSig[0], kWildcardByte);
        EXPECT_GT(r.approxSize, 0);
        EXPECT_EQ(r.extLen, ext.size());
        EXPECT_FALSE(RecordCategory(r).empty());
        // A size field is either four bytes inside the first 512 bytes at a positive offset, or
        // absent and marked by offset -1.
        if (r.sizeFieldBytes > 0) {
            EXPECT_EQ(r.sizeFieldBytes, 4);
            EXPECT_GT(r.sizeFieldOffset, 0);
            EXPECT_LE(r.sizeFieldOffset + 4, 512);
        } else {
            EXPECT_EQ(r.sizeFieldOffset, -1);
        }
    }
    // Since `extensions` is a set, the count is 0 or 1, so this only checks that each listed type
    // is present.
    for (const wchar_t* ext : {L"jpg", L"png", L"gif", L"bmp", L"pdf", L"zip", L"rar", L"7z", L"doc", L"wav", L"avi",
                               L"mp4", L"mp3", L"elf"})
        EXPECT_EQ(extensions.count(ext), 1u) << std::string(ext, ext + std::wcslen(ext));
}

TEST(DefaultSettings, TypesWhoseLayoutTheRecordsMustCarry)
{
    std::map<std::wstring, SettingsRecord> byExt;
    // A repeated extension would keep only the last record under that key.
    for (const SettingsRecord& r : DefaultSettingsRecords())
        byExt[RecordExtension(r)] = r;
    const SettingsRecord& bmp = byExt.at(L"bmp");
    EXPECT_EQ(bmp.sizeFieldOffset, 2);
    EXPECT_EQ(bmp.sizeFieldBytes, 4);
    const SettingsRecord& wav = byExt.at(L"wav");
    EXPECT_EQ(std::vector<BYTE>(wav.startSig.begin(), wav.startSig.begin() + wav.startLen),
              (std::vector<BYTE>{0x52, 0x49, 0x46, 0x46, 0x2A, 0x2A, 0x2A, 0x2A, 0x57, 0x41}));
    const SettingsRecord& mp4 = byExt.at(L"mp4");
    EXPECT_EQ(mp4.startSigOffset, 4);
    EXPECT_EQ(std::vector<BYTE>(mp4.startSig.begin(), mp4.startSig.begin() + 4),
              (std::vector<BYTE>{'f', 't', 'y', 'p'}));
}

TEST(DefaultSettings, TheGeneratedFileHoldsTheTable)
{
    // The file beside the programs must match the table's encoding byte for byte.
    const std::vector<std::uint8_t> file = fixtures::ReadFileBytes(DEFAULT_SETTINGS_FILE);
    EXPECT_EQ(file, DefaultSettingsFileBytes());
    // A size that is not a whole number of records stops the test before decoding.
    ASSERT_EQ(file.size() % kSettingsRecordSize, 0u);
    const SettingsFileContents contents = DecodeSettingsFile(file, SettingsFileKind::Default);
    EXPECT_EQ(contents.fault, SettingsFileFault::None);
    EXPECT_EQ(contents.records, DefaultSettingsRecords());
}

} // namespace
