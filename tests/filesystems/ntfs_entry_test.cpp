// What the results page asks the NTFS parser about one entry: its details,
// its size text, and its data saved with its times; and the edition's
// message boxes of the save.
#include "ntfs_test_volume.h"
#include "sleuthkit_oracle.h"
#include "support/printers.h"
#include "support/scoped_time_zone.h"

#include "filesystems/common/time_text.h"
#include "platform/win32/message_box.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ntfs_test;

// Every test needs the images that ntfs_images.sh builds, starts with no recorded message boxes so
// its box checks see only its own, and runs with the zone held at UTC by m_zone for the fixture's
// lifetime.
class NtfsEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(fixtures::Ensure("ntfs_images.sh").empty());
        ClearRecordedMessageBoxes();
    }

private:
    ScopedTimeZone m_zone{"UTC"};
};

// Builds the expected time text from a sleuthkit time: its seconds are broken down in UTC, the
// only zone gmtime_r uses, then handed to FormatTimeText, the formatter the results page's texts
// come from.
CString istatTimeText(const sleuthkit::Time& time)
{
    const std::time_t seconds = time.seconds;
    std::tm fields{};
    ::gmtime_r(&seconds, &fields);
    SYSTEMTIME st;
    // std::tm counts years from 1900 and months from 0, so March 2021 arrives as tm_year 121 and
    // tm_mon 2 and becomes 2021 and 3.
    st.wYear = static_cast<WORD>(fields.tm_year + 1900);
    st.wMonth = static_cast<WORD>(fields.tm_mon + 1);
    st.wDay = static_cast<WORD>(fields.tm_mday);
    st.wHour = static_cast<WORD>(fields.tm_hour);
    st.wMinute = static_cast<WORD>(fields.tm_min);
    return FormatTimeText(st);
}

// Each listed path's size text and attribute letters are checked against fixed texts, and its
// three times against istat run on the same image with the entry's index as the MFT record number.
TEST_F(NtfsEntryTest, DetailsAndSizeTextsFollowTheRecord)
{
    MemoryVolume volume(PristineVolume());
    struct Case {
        std::wstring path;
        const wchar_t* size;
        const wchar_t* letters;
    };
    const Case cases[] = {
        {L"small.txt", L"14 Bytes", L"-A"},
        {L"large.bin", L"2.86 MB", L"-A"},
        {L"exact-two-clusters.bin", L"8.00 KB", L"-A"},
        {L"comp/mixed.txt", L"385.53 KB", L"-A-C"},
        {L"docs", L"0 Bytes", L"-A"},
        // $FILE_NAME in an extension record, $DATA extents in several.
        {L"alt.bin", L"12.00 MB", L"-A"},
        {L"ads.txt", L"10 Bytes", L"-A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.path));
        // The index doubles as the record number handed to Istat, so the entries must stand at
        // their record numbers.
        const INT64 index = volume.IndexOf(c.path);
        ASSERT_GE(index, 0);
        EXPECT_EQ(volume.parser.GetSizeText(index), CString(c.size));
        const NtfsEntry& entry = volume.parser.entries[static_cast<std::size_t>(index)];
        const FileDetails details = volume.parser.GetFileDetails(&entry);
        EXPECT_EQ(details.attributes, CString(c.letters));
        sleuthkit::StandardTimes times;
        ASSERT_TRUE(sleuthkit::Istat(VolumeImage(), static_cast<std::uint64_t>(index), times));
        EXPECT_EQ(details.creationTime, istatTimeText(times.created));
        EXPECT_EQ(details.lastAccessTime, istatTimeText(times.accessed));
        EXPECT_EQ(details.lastModificationTime, istatTimeText(times.modified));
    }
}

// A saved file's modification and access times must equal the record's, down to the nanosecond,
// for live, deleted, resident and non-resident files.
TEST_F(NtfsEntryTest, SavedFilesCarryTheRecordsTimes)
{
    MemoryVolume volume(PristineVolume());
    fixtures::TempDir out("ntfs-times");
    // Live and deleted files, resident and not, one from a deleted folder.
    for (const std::wstring path : {L"small.txt", L"alt.bin", L"docs/nested/n.txt", L"deleted.txt", L"deleted-big.bin",
                                    L"ORPHAN_ENTRY/b.bin"}) {
        SCOPED_TRACE(WideToUtf8(path));
        const INT64 index = volume.IndexOf(path);
        ASSERT_GE(index, 0);
        // Reset each time: after SaveFile the test stats outputPath as the written file, so the
        // parser leaves the file's full path there in place of the folder.
        volume.parser.outputPath = CString(Utf8ToWide(out.path() + "/"));
        ASSERT_TRUE(volume.parser.SaveFile(std::to_wstring(index).c_str()));
        struct stat info {};
        ASSERT_EQ(::stat(WideToUtf8(volume.parser.outputPath.str()).c_str(), &info), 0);
        sleuthkit::StandardTimes times;
        ASSERT_TRUE(sleuthkit::Istat(VolumeImage(), static_cast<std::uint64_t>(index), times));
        EXPECT_EQ(info.st_mtim.tv_sec, times.modified.seconds);
        EXPECT_EQ(info.st_mtim.tv_nsec, times.modified.nanoseconds);
        EXPECT_EQ(info.st_atim.tv_sec, times.accessed.seconds);
        EXPECT_EQ(info.st_atim.tv_nsec, times.accessed.nanoseconds);
    }
}

// A read failure inside a file's data costs only that cluster: the save reports failure, yet the
// file is written whole with zeros where the cluster was.
TEST_F(NtfsEntryTest, AClusterThatCannotBeReadIsZerosInItsPlace)
{
    MemoryVolume volume(PristineVolume());
    const INT64 large = volume.IndexOf(L"large.bin");
    ASSERT_GT(large, 0);
    const auto runs = volume.parser.GetAttributeRuns(volume.parser.entries[static_cast<std::size_t>(large)].recordPos, 0x80);
    ASSERT_FALSE(runs.empty());
    ASSERT_GE(runs[0].count, 3u);
    // The file's second cluster cannot be read.
    volume.reader.failStart = (runs[0].lcn + 1) * 4096;
    volume.reader.failEnd = volume.reader.failStart + 4096;

    fixtures::TempDir out("ntfs-unreadable");
    volume.parser.outputPath = CString(Utf8ToWide(out.path() + "/"));
    EXPECT_FALSE(volume.parser.SaveFile(std::to_wstring(large).c_str()));
    // Attribute 128-2 is the $DATA attribute (type 0x80) with id 2; its 3000000 bytes, with bytes
    // 4096 to 8191 zeroed, are what the save must hold.
    auto expected = sleuthkit::Icat(VolumeImage(), static_cast<std::uint64_t>(large), "128-2");
    ASSERT_EQ(expected.size(), 3000000u);
    std::fill(expected.begin() + 4096, expected.begin() + 8192, 0);
    EXPECT_TRUE(fixtures::ReadFileBytes(out / "large.bin") == expected);
}

// Each refusal returns false, creates nothing in the output folder and shows no box; after them a
// padded folder and index still save small.txt.
TEST_F(NtfsEntryTest, SaveFileRefusesWhatItCannotWrite)
{
    MemoryVolume volume(PristineVolume());
    ntfs& parser = volume.parser;
    fixtures::TempDir out("ntfs-refuse");
    // The first extension record of alt.bin: an entry without a name.
    INT64 unnamed = -1;
    // An extension record holds no $FILE_NAME of its own, so the first one met serves as the
    // nameless entry.
    for (const NtfsEntry& entry : parser.entries) {
        if (entry.extension) {
            unnamed = entry.self;
            break;
        }
    }
    ASSERT_GT(unnamed, 0);
    struct Case {
        const char* what;
        std::string folder;
        std::wstring index;
    };
    const Case cases[] = {
        {"an entry without a name", out.path(), std::to_wstring(unnamed)},
        {"an index past the entries", out.path(), L"99999999"},
        {"a negative index", out.path(), L"-4"},
        {"a folder that does not exist", out.path() + "/missing", std::to_wstring(volume.IndexOf(L"small.txt"))},
    };
    for (const Case& c : cases) {
        parser.outputPath = CString(Utf8ToWide(c.folder + "/"));
        EXPECT_FALSE(parser.SaveFile(c.index.c_str())) << c.what;
    }
    // Nothing was created, and no box was shown.
    EXPECT_EQ(::system(("test -z \"$(ls -A '" + out.path() + "')\"").c_str()), 0);
    EXPECT_TRUE(RecordedMessageBoxes().empty());

    // White space around a name is not written; the index may carry blanks.
    parser.outputPath = CString(Utf8ToWide(out.path() + "/  "));
    EXPECT_TRUE(parser.SaveFile((L"  " + std::to_wstring(volume.IndexOf(L"small.txt"))).c_str()));
    EXPECT_EQ(fixtures::FileSize(out / "small.txt"), 14u);
}

// Brunsolt shows one information box with the product caption for each case; Calvether shows none;
// the result depends only on the damage.
TEST_F(NtfsEntryTest, SaveBoxesDependOnTheEdition)
{
    struct Case {
        const char* what;
        Edition edition;
        bool directoryWithData;
        bool result;
        const wchar_t* box;
    };
    const Case cases[] = {
        {"invalid record, Brunsolt", Edition::Brunsolt, false, false, L"Not a valid entry..."},
        {"invalid record, Calvether", Edition::Calvether, false, false, nullptr},
        {"directory with data, Brunsolt", Edition::Brunsolt, true, true,
         L"This is  small.txt directory .Please specify file names "},
        {"directory with data, Calvether", Edition::Calvether, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditionGuard edition(c.edition);
        ClearRecordedMessageBoxes();
        std::vector<std::uint8_t> bytes = PristineVolume();
        MemoryVolume pristine(bytes);
        const INT64 small = pristine.IndexOf(L"small.txt");
        ASSERT_GT(small, 0);
        const std::uint64_t recordPos = pristine.parser.entries[static_cast<std::size_t>(small)].recordPos;
        if (c.directoryWithData) {
            // The $FILE_NAME says "directory"; the record still has $DATA.
            const std::size_t name = AttributeAt(bytes, recordPos, 0x30);
            // The 16-bit field at 20 of a resident attribute's header is its value's offset; its
            // low byte is enough inside this record.
            const std::size_t value = name + bytes[name + 20];
            // Byte 0x3B is the high byte of the 32-bit flags at 0x38 of the $FILE_NAME value, so
            // 0x10 there sets 0x10000000, the directory flag.
            bytes[value + 0x3B] |= 0x10;
        }
        // The pristine parse only finds the record; this volume is parsed from the edited bytes.
        MemoryVolume volume(bytes);
        // The signature is broken after this volume has been parsed, so the entry is listed yet
        // its record is no longer valid when SaveFile reads it.
        if (!c.directoryWithData)
            std::memcpy(volume.bytes.data() + recordPos, "BAAD", 4);
        fixtures::TempDir out("ntfs-boxes");
        volume.parser.outputPath = CString(Utf8ToWide(out.path() + "/"));
        EXPECT_EQ(volume.parser.SaveFile(std::to_wstring(small).c_str()), c.result);
        // The file is created and stays empty either way.
        EXPECT_EQ(fixtures::FileSize(out / "small.txt"), 0u);
        EXPECT_TRUE(::access((out / "small.txt").c_str(), F_OK) == 0);
        const auto boxes = RecordedMessageBoxes();
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.box);
            EXPECT_EQ(boxes[0].caption, kProductCaption);
            EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONINFORMATION);
        }
    }
}

TEST_F(NtfsEntryTest, DeepScanStatusTextDependsOnTheEdition)
{
    {
        EditionGuard edition(Edition::Calvether);
        // Both editions give the same text; 5000000000 is beyond 32 bits and is printed whole.
        EXPECT_EQ(ntfs::DeepScanStatusText(5000000000ULL), CString(L"MFT ENTRY 5000000000 Found.Parsing it .."));
    }
    EditionGuard edition(Edition::Brunsolt);
    EXPECT_EQ(ntfs::DeepScanStatusText(42), CString(L"MFT ENTRY 42 Found.Parsing it .."));
}

} // namespace
