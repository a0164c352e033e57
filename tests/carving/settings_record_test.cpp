// The settings file's records: every field at its offset, the loaders'
// acceptance rules, and the signature text the editor reads.
#include "carving/settings_record.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> FileOf(const std::vector<SettingsRecord>& records)
{
    std::vector<BYTE> bytes;
    for (const SettingsRecord& record : records) {
        const SettingsRecordBytes encoded = EncodeSettingsRecord(record);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return bytes;
}

SettingsRecord Indexed(BYTE index)
{
    SettingsRecord record;
    record.startLen = 2;
    record.startSig[0] = 0xAB;
    record.startSig[1] = index;
    record.index = index;
    return record;
}

// Each field is checked at its own byte offset. The sizes add up to 173 bytes: 10 for the
// extension, 2 at 0x0A, 1 at 0x0C, two 10-byte signatures at 0x0D and 0x17, four bytes at 0x21 to
// 0x24, the size field at 0x24, and the header size at 0x2C. After those come 1 byte at 0x30, 4
// zero bytes, two 8-byte sizes at 0x35 and 0x3D, 100 bytes of category at 0x45, and 4 trailing
// zero bytes.
TEST(SettingsRecord, EveryFieldLiesAtItsOffsetLittleEndian)
{
    SettingsRecord record;
    StoreUtf16Field(L"jpeg", record.ext.data(), kExtensionUnits);
    record.startSigOffset = 0x1234;
    record.extLen = 5;
    record.startSig = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    record.endSig = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    record.startLen = 10;
    record.endLen = 2;
    record.index = 7;
    // Signed fields are stored as two's complement: -1 becomes four 0xFF bytes, and -2 as an INT64
    // becomes FE followed by seven FF bytes.
    record.sizeFieldOffset = -1;
    record.sizeFieldBytes = 4;
    record.headerSize = 0x01020304;
    record.sizeIncludesHeader = 1;
    record.approxSize = 0x0102030405060708;
    record.skipSize = -2;
    // Fifty units fill the category exactly. Its last unit starts at 0x45 + 49 * 2 = 0xA7, and the
    // next field starts at 0xA9.
    StoreUtf16Field(std::wstring(50, L'C'), record.category.data(), kCategoryUnits);

    const SettingsRecordBytes b = EncodeSettingsRecord(record);
    ASSERT_EQ(b.size(), 173u);
    EXPECT_EQ(std::vector<BYTE>(b.begin(), b.begin() + 10), (std::vector<BYTE>{'j', 0, 'p', 0, 'e', 0, 'g', 0, 0, 0}));
    EXPECT_EQ(b[0x0A], 0x34);
    EXPECT_EQ(b[0x0B], 0x12);
    EXPECT_EQ(b[0x0C], 5);
    EXPECT_EQ(b[0x0D], 1);
    EXPECT_EQ(b[0x16], 10);
    EXPECT_EQ(b[0x17], 11);
    EXPECT_EQ(b[0x20], 20);
    EXPECT_EQ(b[0x21], 10);
    EXPECT_EQ(b[0x22], 2);
    EXPECT_EQ(b[0x23], 7);
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 0x24, b.begin() + 0x28), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b[0x28], 4);
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 0x2C, b.begin() + 0x30), (std::vector<BYTE>{4, 3, 2, 1}));
    EXPECT_EQ(b[0x30], 1);
    // Bytes 0x31 to 0x34 belong to no field set here and must encode as zeros.
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 0x31, b.begin() + 0x35), (std::vector<BYTE>(4, 0)));
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 0x35, b.begin() + 0x3D), (std::vector<BYTE>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 0x3D, b.begin() + 0x45), (std::vector<BYTE>{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b[0x45], 'C');
    EXPECT_EQ(b[0xA7], 'C');  // the 50th character, no terminator of its own
    EXPECT_EQ(std::vector<BYTE>(b.begin() + 0xA9, b.end()), (std::vector<BYTE>(4, 0)));

    // Decoding the bytes must give back the same record field for field, so encoder and decoder
    // agree on every offset.
    const SettingsRecord back = DecodeSettingsRecord(b.data());
    EXPECT_EQ(back, record);
    EXPECT_EQ(RecordExtension(back), L"jpeg");
    EXPECT_EQ(RecordCategory(back), std::wstring(50, L'C'));
}

// A default-constructed record encodes index 0xFF and a size field offset of all ones (-1). The
// test reads that as "no size field".
TEST(SettingsRecord, AFreshRecordHasNoSizeFieldAndIndex0xFF)
{
    const SettingsRecordBytes b = EncodeSettingsRecord(SettingsRecord());
    EXPECT_EQ(b[0x23], 0xFF);
    EXPECT_EQ(b[0x24], 0xFF);
    EXPECT_EQ(b[0x27], 0xFF);
}

// A file is judged by its length and by the record that ends exactly at its end. The record count
// is the last record's index plus one, never more than the records the file holds.
TEST(SettingsFile, LoadersAcceptAndRefuseByTheFileAndItsLastRecord)
{
    SettingsRecord wide = Indexed(1);
    wide.sizeFieldBytes = 9;
    SettingsRecord longStart = Indexed(0);
    longStart.startLen = 11;
    SettingsRecord longEnd = Indexed(1);
    longEnd.endLen = 11;
    SettingsRecord negative = Indexed(0);
    negative.approxSize = -5;
    SettingsRecord negativeLast = Indexed(2);
    negativeLast.approxSize = -1;
    SettingsRecord largest = Indexed(1);
    largest.approxSize = std::numeric_limits<INT64>::max();
    // With N bytes, the last record starts at N - 173. Here it starts exactly at
    // kMaxLastRecordOffset and is accepted; one byte more puts it past that offset and it is
    // refused. Both are zero-filled, so the last index is 0 and a valid file yields one record.
    std::vector<BYTE> nearLimit(kMaxLastRecordOffset + kSettingsRecordSize, 0);
    std::vector<BYTE> beyondLimit(kMaxLastRecordOffset + kSettingsRecordSize + 1, 0);

    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        SettingsFileKind kind;
        SettingsFileFault fault;
        std::size_t records;
    };
    const std::vector<BYTE> two = FileOf({Indexed(0), Indexed(1)});
    // The 9-byte size field is refused only in the user file, while the default file takes it.
    // Every fault case expects zero records.
    const Case cases[] = {
        {"one byte short of a record", std::vector<BYTE>(172, 0), SettingsFileKind::User, SettingsFileFault::TooShort, 0},
        {"empty", {}, SettingsFileKind::Default, SettingsFileFault::TooShort, 0},
        {"last record at 1 MiB", nearLimit, SettingsFileKind::User, SettingsFileFault::None, 1},
        {"last record past 1 MiB", beyondLimit, SettingsFileKind::Default, SettingsFileFault::LastRecordTooFar, 0},
        {"two records", two, SettingsFileKind::User, SettingsFileFault::None, 2},
        {"user file, last size field 9 bytes", FileOf({Indexed(0), wide}), SettingsFileKind::User,
         SettingsFileFault::SizeFieldTooWide, 0},
        {"default file, last size field 9 bytes", FileOf({Indexed(0), wide}), SettingsFileKind::Default,
         SettingsFileFault::None, 2},
        {"start signature of 11 bytes", FileOf({longStart, Indexed(1)}), SettingsFileKind::User,
         SettingsFileFault::SignatureTooLong, 0},
        {"end signature of 11 bytes, default file", FileOf({Indexed(0), longEnd}), SettingsFileKind::Default,
         SettingsFileFault::SignatureTooLong, 0},
        {"a negative approximate size, user file", FileOf({negative, Indexed(1)}), SettingsFileKind::User,
         SettingsFileFault::NegativeSize, 0},
        {"a negative approximate size, default file", FileOf({Indexed(0), largest, negativeLast}),
         SettingsFileKind::Default, SettingsFileFault::NegativeSize, 0},
        {"the largest approximate size", FileOf({Indexed(0), largest}), SettingsFileKind::User,
         SettingsFileFault::None, 2},
        // The count comes from the last record's index, never past the file.
        {"last index 0 of three", FileOf({Indexed(0), Indexed(1), Indexed(0)}), SettingsFileKind::User,
         SettingsFileFault::None, 1},
        {"last index 5 of two", FileOf({Indexed(0), Indexed(5)}), SettingsFileKind::User, SettingsFileFault::None, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsFileContents contents = DecodeSettingsFile(c.bytes, c.kind);
        EXPECT_EQ(contents.fault, c.fault);
        EXPECT_EQ(contents.records.size(), c.records);
    }
    // The records come back in file order, and the second decodes to the same value it was encoded
    // from.
    const SettingsFileContents read = DecodeSettingsFile(two, SettingsFileKind::User);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[1], Indexed(1));
}

// Commas split the tokens and empty tokens are skipped. Leading spaces and a 0x or 0X prefix are
// allowed. Hex digits are read until the first non-hex character, and the value keeps its low 8
// bits.
TEST(SignatureText, TokensBetweenCommasAreHexadecimalBytes)
{
    const struct {
        const wchar_t* text;
        std::vector<BYTE> bytes;
    } cases[] = {
        {L"FF,D8,,FF", {0xFF, 0xD8, 0xFF}},
        {L"0x89,0x50,0x4E,0x47", {0x89, 0x50, 0x4E, 0x47}},
        {L"0X0d, 0a", {0x0D, 0x0A}},
        {L"1FF", {0xFF}},            // the low 8 bits
        {L"zz,4G", {0x00, 0x04}},    // no digits gives 0; reading stops at G
        {L",,", {}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        // Copying each wide character to a char is enough here because every case is ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + std::wcslen(c.text)));
        EXPECT_EQ(ParseSignatureText(c.text), c.bytes);
    }
}

TEST(SettingsRecord, TextFieldsKeepTheirFirstUnits)
{
    SettingsRecord record;
    // The five-character text reports 5 units, yet the extension reads back as only its first
    // four. A full category, by contrast, reads back all 50 units.
    EXPECT_EQ(StoreUtf16Field(L"jpeg2", record.ext.data(), kExtensionUnits), 5u);
    EXPECT_EQ(RecordExtension(record), L"jpeg");
    // A character beyond the basic plane takes two units and comes back whole.
    StoreUtf16Field(L"Bilder \U0001F4F7", record.category.data(), kCategoryUnits);
    EXPECT_EQ(RecordCategory(record), L"Bilder \U0001F4F7");
}

} // namespace
