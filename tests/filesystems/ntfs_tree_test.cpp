// Deep mode's placement under ORPHAN_ENTRY, on entries made here: every
// directory at the head of ORPHAN_ENTRY's children up to 100,001 of them,
// files under the directory linked last, and files found before the first
// directory kept under ORPHAN_ENTRY.
#include "filesystems/ntfs/ntfs.h"

#include <gtest/gtest.h>

#include <set>

namespace {

NtfsEntry entry(INT64 index, bool directory)
{
    NtfsEntry e;
    e.sig = {'F', 'I', 'L', 'E'};
    e.self = index;
    e.kind = directory ? 'D' : 0;
    e.named = true;
    e.orphan = 1;
    e.name = directory ? L"dir" : L"file";
    // Leftovers of links made while parsing, which deep mode replaces.
    e.firstChild = 7;
    e.nextSibling = 3;
    return e;
}

TEST(NtfsDeepPlacement, DirectoriesUnderOrphanEntryFilesUnderTheLastDirectory)
{
    constexpr INT64 kDirectories = 100003;
    ntfs parser;
    parser.scanMode = kScanModeDeep;
    // The deep scan's empty slot 0, two files, then the directories with a
    // file after each of the first two and after the last.
    parser.entries.emplace_back();
    parser.entries.push_back(entry(1, false));
    parser.entries.push_back(entry(2, false));
    std::vector<INT64> directories;
    std::vector<INT64> filesAfter;
    for (INT64 d = 0; d < kDirectories; ++d) {
        directories.push_back(static_cast<INT64>(parser.entries.size()));
        parser.entries.push_back(entry(static_cast<INT64>(parser.entries.size()), true));
        if (d < 2 || d == kDirectories - 1) {
            filesAfter.push_back(static_cast<INT64>(parser.entries.size()));
            parser.entries.push_back(entry(static_cast<INT64>(parser.entries.size()), false));
        }
    }
    NtfsEntry orphan = entry(static_cast<INT64>(parser.entries.size()), true);
    orphan.firstChild = 0;
    orphan.nextSibling = 0;
    parser.orphanIndex = orphan.self;
    parser.entries.push_back(orphan);
    parser.rootIndex = static_cast<INT64>(parser.entries.size());

    ASSERT_EQ(parser.LinkOrphans(), 1);

    // Under ORPHAN_ENTRY, the entry linked last first: the 100,001st
    // directory down to the first, then the two early files; the empty
    // slot 0 is linked nowhere.
    const auto top = parser.ChildEntries(parser.orphanIndex);
    ASSERT_EQ(top.size(), 100001u + 2u);
    EXPECT_EQ(top.front(), directories[100000]);
    EXPECT_EQ(top[100000], directories[0]);
    EXPECT_EQ(top[100001], 2);
    EXPECT_EQ(top.back(), 1);
    EXPECT_EQ(parser.entries[0].firstChild, 0);
    // The file after the first directory is its child, the one after the
    // second the second's.
    EXPECT_EQ(parser.ChildEntries(directories[0]), std::vector<INT64>{filesAfter[0]});
    EXPECT_EQ(parser.ChildEntries(directories[1]), std::vector<INT64>{filesAfter[1]});
    // Directories past the bound are placed like files, under the last
    // directory linked, most recent first.
    EXPECT_EQ(parser.ChildEntries(directories[100000]),
              (std::vector<INT64>{filesAfter[2], directories[100002], directories[100001]}));
    EXPECT_EQ(parser.entries[static_cast<std::size_t>(directories[100001])].firstChild, 0);
}

} // namespace
