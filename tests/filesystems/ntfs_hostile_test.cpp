// Corrupted records in the fixture volume: the parse never crashes or
// hangs, the damaged entry is read as far as it can be, and the rest of
// the tree is built as before.
#include "ntfs_test_volume.h"
#include "sleuthkit_oracle.h"

#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

using namespace ntfs_test;
using Bytes = std::vector<std::uint8_t>;

// Gives each corrupt step the parse of the untouched volume, so it can turn a path into the byte
// offsets of that path's records in the image it is about to edit. Every lookup walks the whole
// pristine tree again.
struct Context {
    ntfs& pristine;
    // Returns the entry index of the first walked item whose path matches exactly. When none does,
    // it records a non-fatal failure and returns 0, so the case goes on and edits whatever entry 0
    // points at.
    INT64 Index(const std::wstring& path) const
    {
        for (const auto& item : ntfs_listing::Walk(pristine)) {
            if (item.path == path)
                return item.index;
        }
        ADD_FAILURE() << "no " << WideToUtf8(path);
        return 0;
    }
    std::uint64_t Record(const std::wstring& path) const
    {
        // The base record's byte offset in the image, read from the pristine entry at the index
        // Walk reported.
        return pristine.entries[static_cast<std::size_t>(Index(path))].recordPos;
    }
    // The position of the extension record of `path` holding `type` (for
    // $DATA, its extent from `startVcn`).
    std::uint64_t ExtensionRecord(const Bytes& b, const std::wstring& path, std::uint32_t type,
                                  std::uint64_t startVcn = 0) const
    {
        // Extension records point back to their base by this same entry index, so it serves as the
        // base record number to match.
        const auto base = static_cast<std::uint64_t>(Index(path));
        for (const NtfsEntry& entry : pristine.entries) {
            if (!entry.extension || entry.baseRecord != base)
                continue;
            // A result of 0 is taken as "no attribute of that type in this record".
            const std::size_t attribute = AttributeAt(b, entry.recordPos, type);
            // An attribute of any other type matches at once. A $DATA (0x80) one matches only when
            // it is non-resident (byte 8 not 0) and its starting VCN, read at offset 16, equals
            // startVcn: ExtensionRecord(b, L"alt.bin", 0x80, 963) finds the extension record whose
            // extent begins at VCN 963.
            if (attribute != 0 && (type != 0x80 || (b[attribute + 8] != 0 && ReadLe(b, attribute + 16) == startVcn)))
                return entry.recordPos;
        }
        ADD_FAILURE() << "no such extension record of " << WideToUtf8(path);
        return 0;
    }
    // Reads eight bytes from `at`, little-endian: the loop shifts in the highest byte first, so
    // bytes 01 02 00 00 00 00 00 00 give 0x0201. There is no bounds check, so at + 8 must lie
    // within b.
    static std::uint64_t ReadLe(const Bytes& b, std::size_t at)
    {
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = value << 8 | b[at + static_cast<std::size_t>(i)];
        return value;
    }
};

// alt.bin: 12 MiB in extents of which the first (VCNs 0 to 254) is in the
// base record and the others in extension records.
constexpr std::uint64_t kAltBytes = 12u << 20;
// 255 clusters of 4096 bytes: 1,044,480 bytes.
constexpr std::size_t kAltFirstExtent = 255 * 4096;

// What icat reads of alt.bin (record `inode`).
const std::vector<std::uint8_t>& altAsIcatReadsIt(INT64 inode)
{
    // Read from the pristine image, never from the corrupted bytes, so it is the reference. Being
    // static, icat runs only once, and every later call gets that first result whatever inode it
    // passes; both callers pass alt.bin's index.
    static const auto bytes = sleuthkit::Icat(VolumeImage(), static_cast<std::uint64_t>(inode), "128-2");
    return bytes;
}

bool allZero(std::vector<std::uint8_t>::const_iterator from, std::vector<std::uint8_t>::const_iterator to)
{
    // An empty range counts as all zero.
    return std::all_of(from, to, [](std::uint8_t x) { return x == 0; });
}

// The $FILE_NAME value of a record.
std::size_t fileNameValue(const Bytes& bytes, std::uint64_t record)
{
    // The $FILE_NAME attribute is resident: its value starts at the 16-bit offset stored at
    // attribute + 20, low byte first. An offset of 24 puts the value at attribute + 24.
    const std::size_t attribute = AttributeAt(bytes, record, 0x30);
    return attribute + (bytes[attribute + 20] | (bytes[attribute + 21] << 8));
}

std::size_t runList(const Bytes& bytes, std::size_t attribute)
{
    // A non-resident attribute keeps its run list at the 16-bit offset stored at attribute + 32,
    // for example 64 in the attributes the structures tests build.
    return attribute + (bytes[attribute + 32] | (bytes[attribute + 33] << 8));
}

// One run of 16 clusters far past the volume's end.
void runPastTheVolume(Bytes& bytes, std::size_t runs)
{
    const Bytes far = {0x41, 0x10, 0x00, 0x00, 0x00, 0x40, 0x00};
    // Overwrites seven bytes in place from `runs`; whatever followed them in the old list is left
    // as it was.
    std::copy(far.begin(), far.end(), bytes.begin() + static_cast<std::ptrdiff_t>(runs));
}

// What each check sees: the corrupted volume, every listed path with its entry index, and the
// report of saving every item into a temporary folder.
struct Outcome {
    MemoryVolume& volume;
    std::map<std::wstring, INT64> paths;
    ntfs_listing::SaveReport saved;
    bool Listed(const std::wstring& path) const { return paths.count(path) != 0; }
    // A plain suffix test on the whole path, not on name boundaries, so "1" matches any path
    // ending in that character. Results come in the map's sorted order.
    std::vector<std::wstring> EndingWith(const std::wstring& tail) const
    {
        std::vector<std::wstring> found;
        for (const auto& [path, index] : paths) {
            if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
                found.push_back(path);
        }
        return found;
    }
    // Both lookups use at(), which throws std::out_of_range for a path that was not listed or an
    // entry that was not saved, so the checks assert Listed first.
    std::string SavedPath(const std::wstring& path) const { return saved.pathOf.at(paths.at(path)); }
};

// One case. `what` names it and becomes the test name below, `corrupt` edits a copy of the image
// with the pristine parse at hand, and `check` judges the outcome.
struct HostileCase {
    const char* what;
    std::function<void(Bytes&, const Context&)> corrupt;
    std::function<void(const Outcome&)> check;
};

class NtfsHostileTest : public ::testing::TestWithParam<HostileCase> {
protected:
    // An empty result from Ensure stops the case before anything is parsed.
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("ntfs_images.sh").empty()); }
};

TEST_P(NtfsHostileTest, TheRestOfTheTreeIsBuilt)
{
    // Parsed once and shared by every case. Corrupt steps read offsets from it, and the three
    // untouched files are compared with its sizes.
    static MemoryVolume pristine(PristineVolume());
    // A fresh copy for each case, so no corruption carries into the next one.
    Bytes bytes = PristineVolume();
    // The offsets come from the pristine parse because the corrupted volume may no longer yield
    // them.
    GetParam().corrupt(bytes, Context{pristine.parser});
    MemoryVolume volume(std::move(bytes));
    fixtures::TempDir out("ntfs-hostile");
    // Saving runs before the walk; each one builds and then unwires its own tree on the same
    // parser.
    Outcome outcome{volume, {}, ntfs_listing::SaveAll(volume.parser, out.path())};
    // emplace keeps the first index for a path listed twice, so such a path counts once in Listed
    // and EndingWith.
    for (const auto& item : ntfs_listing::Walk(volume.parser))
        outcome.paths.emplace(item.path, item.index);

    // Entries the corruption did not touch are as before.
    for (const std::wstring path : {L"frag.bin", L"exact-two-clusters.bin", L"sparse.bin"}) {
        // No case edits these three files, so each must be listed and saved at the size the
        // pristine parse gives it. The ASSERT ends the case at the first one missing.
        ASSERT_TRUE(outcome.Listed(path)) << WideToUtf8(path);
        EXPECT_EQ(fixtures::FileSize(outcome.SavedPath(path)),
                  pristine.parser.EntryDataSize(pristine.IndexOf(path)));
    }
    // The case's own check runs after the shared one.
    GetParam().check(outcome);
}

const HostileCase kCases[] = {
    {"update sequence past the record",
     [](Bytes& b, const Context& c) {
         // Offsets 4 and 6 of the record header hold the update sequence array's offset and entry
         // count. The array is put at byte 1022 with 65535 entries, far past the 1024-byte record.
         Put(b, c.Record(L"small.txt") + 4, 1022, 2);
         Put(b, c.Record(L"small.txt") + 6, 0xFFFF, 2);
     },
     [](const Outcome& o) {
         ASSERT_TRUE(o.Listed(L"small.txt"));
         // 14 bytes is small.txt's whole content, "hello resident" as the empty-name case reads
         // it, so the resident data is still read.
         EXPECT_EQ(fixtures::FileSize(o.SavedPath(L"small.txt")), 14u);
     }},
    {"first attribute past the record",
     [](Bytes& b, const Context& c) { Put(b, c.Record(L"docs/report.bin") + 20, 0xFFF0, 2); },
     [](const Outcome& o) {
         // Offset 20 of the record header is the first attribute's offset. At 0xFFF0 no attribute
         // is read and the name is lost, while another entry under docs stays listed.
         EXPECT_FALSE(o.Listed(L"docs/report.bin"));
         EXPECT_TRUE(o.Listed(L"docs/nested/n.txt"));
     }},
    {"attribute of length 0 before the name",
     [](Bytes& b, const Context& c) { Put(b, AttributeAt(b, c.Record(L"large.bin"), 0x10) + 4, 0, 4); },
     [](const Outcome& o) { EXPECT_FALSE(o.Listed(L"large.bin")); }},
    {"attribute reaching past the record",
     [](Bytes& b, const Context& c) { Put(b, AttributeAt(b, c.Record(L"large.bin"), 0x30) + 4, 0x7FFFFFFF, 4); },
     [](const Outcome& o) {
         // The name is read; the $DATA after it is not reached.
         ASSERT_TRUE(o.Listed(L"large.bin"));
         // The $FILE_NAME attribute's length field is set to 0x7FFFFFFF. The walk still yields
         // that attribute but stops after it, as the structures test of the same name shows, so
         // $DATA is never found and the saved file is empty.
         EXPECT_EQ(fixtures::FileSize(o.SavedPath(L"large.bin")), 0u);
     }},
    {"runs past the volume",
     [](Bytes& b, const Context& c) {
         // The first run of large.bin's $DATA is replaced.
         runPastTheVolume(b, runList(b, AttributeAt(b, c.Record(L"large.bin"), 0x80)));
     },
     [](const Outcome& o) {
         // Zeros in place of what cannot be read, and the save says so.
         EXPECT_EQ(o.saved.failed, 1u);
         const auto data = fixtures::ReadFileBytes(o.SavedPath(L"large.bin"));
         // 16 clusters of 4096 bytes: 65,536 bytes, all zeros.
         EXPECT_EQ(data.size(), 16u * 4096u);
         EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::uint8_t x) { return x == 0; }));
     }},
    {"runs that cover less than the size",
     [](Bytes& b, const Context& c) { Put(b, AttributeAt(b, c.Record(L"large.bin"), 0x80) + 48, 6000000, 8); },
     [](const Outcome& o) {
         // Saved as far as the runs go, and reported.
         EXPECT_EQ(o.saved.failed, 1u);
         // Offset 48 of the non-resident $DATA header is the real size, here set to 6,000,000
         // bytes. The runs cover 733 clusters, or 3,002,368 bytes, so the save stops there.
         EXPECT_EQ(fixtures::FileSize(o.SavedPath(L"large.bin")), 733u * 4096u);
     }},
    {"a run list that cannot be decoded",
     [](Bytes& b, const Context& c) { b[runList(b, AttributeAt(b, c.Record(L"large.bin"), 0x80))] = 0x90; },
     [](const Outcome& o) {
         // With no run decoded nothing is read: the file is saved empty and counted as failed.
         EXPECT_EQ(o.saved.failed, 1u);
         EXPECT_EQ(fixtures::FileSize(o.SavedPath(L"large.bin")), 0u);
     }},
    {"runs that map the whole volume twice",
     [](Bytes& b, const Context& c) {
         const std::size_t data = AttributeAt(b, c.Record(L"large.bin"), 0x80);
         const std::size_t runs = runList(b, data);
         // Eight bytes fill the run list to the attribute's end, which
         // ends it.
         const Bytes twice = {0x12, 0x00, 0x40, 0x00, 0x12, 0x00, 0x40, 0x00};
         // The attribute's length is the field at offset 4, of which only the low 16 bits are read
         // here; the eight run bytes must end within it.
         ASSERT_LE(runs + twice.size(), data + (b[data + 4] | (b[data + 5] << 8)));
         std::copy(twice.begin(), twice.end(), b.begin() + static_cast<std::ptrdiff_t>(runs));
         // Offset 24 holds the last VCN, now 32767, so the attribute claims 32768 clusters.
         Put(b, data + 24, 2 * 16384 - 1, 8);
         // Offsets 40, 48 and 56 hold the allocated, real and initialized sizes. Each claims 128
         // MiB, which is 32768 clusters of 4096 bytes.
         for (const std::size_t size : {40u, 48u, 56u})
             Put(b, data + size, std::uint64_t{128} << 20, 8);
     },
     [](const Outcome& o) {
         // No more data than the volume holds.
         EXPECT_EQ(o.saved.failed, 1u);
         // Of the 128 MiB claimed, at most 64 MiB may be written.
         EXPECT_LE(fixtures::FileSize(o.SavedPath(L"large.bin")), std::uint64_t{64} << 20);
     }},
    {"a file name of no characters",
     [](Bytes& b, const Context& c) { b[fileNameValue(b, c.Record(L"small.txt")) + 0x40] = 0; },
     [](const Outcome& o) {
         // Listed without a name, and saved as "_".
         ASSERT_TRUE(o.Listed(L""));
         // The corruption zeroed byte 0x40 of small.txt's $FILE_NAME value, the name's length in
         // characters. The name is therefore empty, and so is the listed path.
         const std::string saved = o.SavedPath(L"");
         // The text from the last '/' of the saved path on is "/" plus the file's own name.
         EXPECT_EQ(saved.substr(saved.rfind('/')), "/_");
         const auto data = fixtures::ReadFileBytes(saved);
         EXPECT_EQ(std::string(data.begin(), data.end()), "hello resident");
         EXPECT_EQ(o.saved.failed, 0u);
     }},
    {"attribute list past the volume",
     [](Bytes& b, const Context& c) {
         // The paths are links/ followed by 199 'h' and a digit from 1 to 6; the first of them
         // found in the pristine tree is the one corrupted.
         const std::wstring links = L"links/" + std::wstring(199, L'h');
         std::uint64_t record = 0;
         // The loop stops at the first k whose path is found. record stays 0 when none is, and the
         // ASSERT below ends the case.
         for (int k = 1; k <= 6 && record == 0; ++k) {
             for (const auto& item : ntfs_listing::Walk(c.pristine)) {
                 if (item.path == links + std::to_wstring(k))
                     record = c.pristine.entries[static_cast<std::size_t>(item.index)].recordPos;
             }
         }
         ASSERT_NE(record, 0u);
         // Type 0x20 is $ATTRIBUTE_LIST. Its first run now points past the volume, so the list
         // cannot be read.
         runPastTheVolume(b, runList(b, AttributeAt(b, record, 0x20)));
     },
     [](const Outcome& o) {
         // The name kept in the base record still names the file.
         const auto found = o.EndingWith(L"1");
         // Exactly one path under links/hhh… ends in "1": that file is neither lost nor listed
         // twice.
         EXPECT_EQ(std::count_if(found.begin(), found.end(),
                                 [](const std::wstring& p) { return p.rfind(L"links/hhh", 0) == 0; }),
                   1);
     }},
    {"extension record of another file",
     [](Bytes& b, const Context& c) {
         const INT64 alt = c.Index(L"alt.bin");
         for (const NtfsEntry& entry : c.pristine.entries) {
             // Only the first extension record of alt.bin, in entry order, is changed.
             if (entry.extension && entry.baseRecord == static_cast<std::uint64_t>(alt)) {
                 // Offset 32 of the record header is the base record reference. Its low six bytes,
                 // the record number, now name small.txt.
                 Put(b, entry.recordPos + 32, static_cast<std::uint64_t>(c.Index(L"small.txt")), 6);
                 break;
             }
         }
     },
     [](const Outcome& o) {
         // alt.bin's name lived in that record.
         EXPECT_FALSE(o.Listed(L"alt.bin"));
         // The file the extension record now claims is still listed under its own name.
         EXPECT_TRUE(o.Listed(L"small.txt"));
     }},
    {"first data extent turned into a named stream",
     [](Bytes& b, const Context& c) { b[AttributeAt(b, c.Record(L"alt.bin"), 0x80) + 9] = 1; },
     [](const Outcome& o) {
         // Only the extents in extension records are left: the size is
         // their clusters, and they keep their place in the file; the file
         // is not whole.
         ASSERT_TRUE(o.Listed(L"alt.bin"));
         const INT64 alt = o.paths.at(L"alt.bin");
         // Byte 9 of the $DATA header is the name length. At 1, the base record's extent for VCNs
         // 0 to 254 becomes a named stream, yet the size still runs to the end of the last extent,
         // as UnnamedDataSizes gives it for a stream with no extent from VCN 0.
         EXPECT_EQ(o.volume.parser.GetSizeText(alt), CString(L"12.00 MB"));
         EXPECT_EQ(o.saved.failed, 1u);
         const auto data = fixtures::ReadFileBytes(o.SavedPath(L"alt.bin"));
         // icat of the pristine image is the reference for the bytes that remain.
         auto expected = sleuthkit::Icat(VolumeImage(), static_cast<std::uint64_t>(alt), "128-2");
         ASSERT_EQ(data.size(), expected.size());
         const std::size_t firstExtent = 255 * 4096;
         // The first 1,044,480 bytes, whose extent is lost, are zeros.
         EXPECT_TRUE(std::all_of(data.begin(), data.begin() + firstExtent, [](std::uint8_t x) { return x == 0; }));
         EXPECT_TRUE(std::equal(data.begin() + firstExtent, data.end(), expected.begin() + firstExtent));
     }},
    {"first data extent gone, the size kept with the name",
     [](Bytes& b, const Context& c) {
         // As in the case before, the base record's extent becomes a named stream. The real size
         // at 0x30 of the $FILE_NAME value in the extension record holding the name is then
         // lowered.
         b[AttributeAt(b, c.Record(L"alt.bin"), 0x80) + 9] = 1;
         // The name's record keeps a size that ends inside the last
         // extent: 3584 bytes short of the clusters.
         Put(b, fileNameValue(b, c.ExtensionRecord(b, L"alt.bin", 0x30)) + 0x30, kAltBytes - 3584, 8);
     },
     [](const Outcome& o) {
         ASSERT_TRUE(o.Listed(L"alt.bin"));
         // The size comes from the name: 12,582,912 − 3584 = 12,579,328 bytes.
         EXPECT_EQ(o.volume.parser.EntryDataSize(o.paths.at(L"alt.bin")), kAltBytes - 3584);
         EXPECT_EQ(o.saved.failed, 1u);
         const auto data = fixtures::ReadFileBytes(o.SavedPath(L"alt.bin"));
         ASSERT_EQ(data.size(), kAltBytes - 3584);
         const auto& expected = altAsIcatReadsIt(o.paths.at(L"alt.bin"));
         EXPECT_TRUE(allZero(data.begin(), data.begin() + kAltFirstExtent));
         EXPECT_TRUE(std::equal(data.begin() + kAltFirstExtent, data.end(), expected.begin() + kAltFirstExtent));
     }},
    {"an extent in the middle gone",
     [](Bytes& b, const Context& c) {
         // The extension record holding alt.bin's extent from VCN 963.
         const std::uint64_t record = c.ExtensionRecord(b, L"alt.bin", 0x80, 963);
         // All 1024 bytes are zeroed, signature included, so the record is no longer read at all.
         std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(record), 1024, 0);
     },
     [](const Outcome& o) {
         // Its VCNs (963 to 1316) read as zeros, the rest as it is, and the
         // file is not whole.
         ASSERT_TRUE(o.Listed(L"alt.bin"));
         EXPECT_EQ(o.saved.failed, 1u);
         const auto data = fixtures::ReadFileBytes(o.SavedPath(L"alt.bin"));
         ASSERT_EQ(data.size(), kAltBytes);
         const auto& expected = altAsIcatReadsIt(o.paths.at(L"alt.bin"));
         // The gap starts 963 × 4096 = 3,944,448 bytes in and ends at 1317 × 4096 = 5,394,432, so
         // it spans 354 clusters.
         const auto gap = data.begin() + 963 * 4096;
         const auto after = data.begin() + 1317 * 4096;
         EXPECT_TRUE(std::equal(data.begin(), gap, expected.begin()));
         EXPECT_TRUE(allZero(gap, after));
         EXPECT_TRUE(std::equal(after, data.end(), expected.begin() + 1317 * 4096));
     }},
    {"resident attribute list naming an extension record",
     [](Bytes& b, const Context& c) {
         // The record number that extension records name as their base: small.txt's entry index.
         const auto small = static_cast<std::uint64_t>(c.Index(L"small.txt"));
         const std::uint64_t base = c.Record(L"small.txt");
         // Record 20 (reserved, unused) becomes an extension record of
         // small.txt holding its $FILE_NAME, renamed "moved.txt".
         const std::uint64_t extension = c.pristine.entries[20].recordPos;
         // Copies the whole 1024-byte base record into record 20's slot, so record 20 starts out
         // with all of small.txt's attributes, $FILE_NAME included.
         std::copy(b.begin() + static_cast<std::ptrdiff_t>(base), b.begin() + static_cast<std::ptrdiff_t>(base + 1024),
                   b.begin() + static_cast<std::ptrdiff_t>(extension));
         // Offset 32 is the base record reference, now small.txt; offset 44 is the record's own
         // number, 20.
         Put(b, extension + 32, small, 6);
         Put(b, extension + 44, 20, 4);
         const std::wstring moved = L"moved.txt";
         // Name characters start at 0x42 of the $FILE_NAME value, two bytes each. "moved.txt" and
         // "small.txt" both have nine characters, so the copied length byte at 0x40 still fits.
         for (std::size_t i = 0; i < moved.size(); ++i)
             Put(b, fileNameValue(b, extension) + 0x42 + 2 * i, static_cast<std::uint64_t>(moved[i]), 2);
         // In the base record the $FILE_NAME gives way to a resident
         // attribute list of the same length.
         const std::size_t list = AttributeAt(b, base, 0x30);
         // Type 0x20 ($ATTRIBUTE_LIST). The length field at offset 4 is kept, so the walk still
         // finds the next attribute where it was.
         Put(b, list, 0x20, 4);
         // Resident (byte 8 is 0) and without a name (byte 9 is 0).
         b[list + 8] = 0;
         b[list + 9] = 0;
         // Value length 64, two 32-byte entries, starting 24 bytes into the attribute, right after
         // the resident header.
         Put(b, list + 16, 64, 4);
         Put(b, list + 20, 24, 2);
         const std::uint32_t types[] = {0x10, 0x30};
         const std::uint64_t records[] = {small, 20};
         for (std::size_t i = 0; i < 2; ++i) {
             // Entry 0 puts $STANDARD_INFORMATION in the base record itself; entry 1 puts
             // $FILE_NAME in record 20.
             const std::size_t at = list + 24 + 32 * i;
             std::fill(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 32), 0);
             Put(b, at, types[i], 4);
             // Each entry is 32 bytes long. Byte 7, where an entry's name would start, is 0x1A,
             // just past its fixed fields.
             Put(b, at + 4, 32, 2);
             b[at + 7] = 0x1A;
             // The record reference at offset 16 takes six bytes of record number.
             Put(b, at + 16, records[i], 6);
         }
     },
     [](const Outcome& o) {
         // The name now comes only from record 20, so the file is listed as moved.txt with
         // small.txt's 14 bytes.
         EXPECT_FALSE(o.Listed(L"small.txt"));
         ASSERT_TRUE(o.Listed(L"moved.txt"));
         EXPECT_EQ(fixtures::FileSize(o.SavedPath(L"moved.txt")), 14u);
         // The extension record is not an entry of its own.
         EXPECT_FALSE(o.volume.parser.entries[20].named);
     }},
    {"compression unit too large",
     [](Bytes& b, const Context& c) { Put(b, AttributeAt(b, c.Record(L"comp/mixed.txt"), 0x80) + 34, 31, 2); },
     [](const Outcome& o) { EXPECT_TRUE(o.Listed(L"comp/mixed.txt")); }},
    {"parent cycle",
     [](Bytes& b, const Context& c) {
         // The parent reference is the first six bytes of the $FILE_NAME value. deeper now names
         // its own child, deepest, as its parent: a cycle of two.
         Put(b, fileNameValue(b, c.Record(L"docs/nested/deeper")),
             static_cast<std::uint64_t>(c.Index(L"docs/nested/deeper/deepest")), 6);
     },
     [](const Outcome& o) {
         // The cycle is cut: deeper and deepest are each listed once, away from docs/nested, with
         // leaf.txt under ORPHAN_ENTRY.
         EXPECT_FALSE(o.Listed(L"docs/nested/deeper"));
         EXPECT_EQ(o.EndingWith(L"/deeper").size(), 1u);
         EXPECT_EQ(o.EndingWith(L"/deepest").size(), 1u);
         const auto leaf = o.EndingWith(L"deepest/leaf.txt");
         ASSERT_EQ(leaf.size(), 1u);
         EXPECT_EQ(leaf[0].rfind(L"ORPHAN_ENTRY/", 0), 0u);
     }},
    {"parent is a file",
     [](Bytes& b, const Context& c) {
         // n.txt's parent becomes small.txt, a file, so n.txt is listed under ORPHAN_ENTRY.
         Put(b, fileNameValue(b, c.Record(L"docs/nested/n.txt")), static_cast<std::uint64_t>(c.Index(L"small.txt")), 6);
     },
     [](const Outcome& o) { EXPECT_TRUE(o.Listed(L"ORPHAN_ENTRY/n.txt")); }},
    {"directory is its own parent",
     [](Bytes& b, const Context& c) {
         // docs becomes its own parent, so the whole docs subtree moves under ORPHAN_ENTRY.
         Put(b, fileNameValue(b, c.Record(L"docs")), static_cast<std::uint64_t>(c.Index(L"docs")), 6);
     },
     [](const Outcome& o) { EXPECT_TRUE(o.Listed(L"ORPHAN_ENTRY/docs/nested/n.txt")); }},
    {"parent far past the MFT",
     [](Bytes& b, const Context& c) { Put(b, fileNameValue(b, c.Record(L"docs/report.bin")), 0x7FFFFFFFFF, 6); },
     [](const Outcome& o) { EXPECT_TRUE(o.Listed(L"ORPHAN_ENTRY/report.bin")); }},
};

// Test names may hold only letters, digits and '_', so "parent is a file" becomes
// "parent_is_a_file". The case descriptions all stay distinct after this mapping.
INSTANTIATE_TEST_SUITE_P(Records, NtfsHostileTest, ::testing::ValuesIn(kCases), [](const auto& param) {
    std::string name;
    for (const char* p = param.param.what; *p != 0; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

} // namespace
