// The exFAT parse thread's steps: what ends them, the box the parser shows
// itself, its status texts, and the root level it leaves in the results
// tree.
#include "exfat_image_builder.h"
#include "exfat_test_volume.h"
#include "support/edition_guard.h"
#include "support/memory_disk_reader.h"
#include "support/printers.h"

#include "filesystems/dispatch/tree_expansion.h"
#include "platform/win32/message_box.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/controls/shell_file_info.h"

#include <gtest/gtest.h>

namespace {

using namespace exfat_test;
using Bytes = std::vector<std::uint8_t>;

// Returns the texts of all recorded message boxes in the order they were shown. It also checks
// each box's caption and its OK-with-information type, so the cases compare only the wording.
std::vector<std::wstring> boxTexts()
{
    std::vector<std::wstring> texts;
    for (const MessageBoxRequest& box : RecordedMessageBoxes()) {
        EXPECT_EQ(box.caption, L"Quillmoor");
        EXPECT_EQ(box.type, MB_OK | MB_ICONINFORMATION);
        texts.push_back(box.text);
    }
    return texts;
}

// A volume with one file and one folder holding a deleted file.
Bytes smallVolume()
{
    ExFatImageBuilder builder;
    Bytes root;
    SetSpec file;
    file.name = u"file.txt";
    ExFatImageBuilder::AddSet(root, file);
    SetSpec folder;
    folder.name = u"folder";
    // Attribute 0x10 is exFAT's directory bit, so this set is the folder whose entries sit in
    // cluster 3.
    folder.attributes = 0x10;
    folder.firstCluster = 3;
    folder.validDataLength = 512;
    ExFatImageBuilder::AddSet(root, folder);
    // The root's sets go in cluster 2, so file.txt's set begins the root at slot 0 and the
    // folder's set follows it.
    builder.PlaceDirectory(root, {2});
    Bytes inside;
    SetSpec gone;
    // Type 0x05 is a file entry with its in-use bit clear, so the folder holds only a deleted set.
    gone.type = 0x05;
    gone.name = u"gone.txt";
    ExFatImageBuilder::AddSet(inside, gone);
    builder.PlaceDirectory(inside, {3});
    return builder.bytes;
}

// Runs the parser with only its frame wired to an in-memory reader, with no host and no results
// tree. It clears earlier boxes first, so boxTexts reports only this parse's boxes.
ParseResult parseWithoutPage(const Bytes& bytes, INT64 startSector)
{
    MemoryDiskReader reader(bytes);
    ExFatVolumeParser parser;
    parser.Frame().reader = &reader;
    parser.Frame().volume.startSector = startSector;
    parser.Frame().volume.sizeText = L"1";
    ClearRecordedMessageBoxes();
    return parser.Parse(kScanModeStandard);
}

// The parser shows one box of its own; the boxes after the parse are the
// row's (the file-system table's test follows them).
TEST(ExFatParseSteps, EachStepThatFailsEndsTheParseItsWay)
{
    Bytes noRoot = smallVolume();
    // Replaces the low byte of the boot sector's root-cluster field so the root's cluster falls
    // outside the heap.
    noRoot[0x60] = 0xF0;
    Bytes notExFat = smallVolume();
    // Byte 3 starts the boot sector's file-system name, so the volume no longer reads as exFAT.
    notExFat[3] = 'N';
    const struct {
        const char* what;
        Edition edition;
        const Bytes* volume;
        INT64 startSector;
        ParseOutcome outcome;
        std::vector<std::wstring> boxes;
    } cases[] = {
        {"a whole parse", Edition::Calvether, nullptr, 0, ParseOutcome::Completed, {}},
        // Nothing on the volume shows where the root lies: the parse ends,
        // and says the root could not be listed.
        {"the root's cluster outside the heap", Edition::Brunsolt, &noRoot, 0, ParseOutcome::Completed, {}},
        {"no exFAT boot sector", Edition::Calvether, &notExFat, 0, ParseOutcome::Refused, {}},
        {"a boot sector past the disk", Edition::Calvether, nullptr, 1000000, ParseOutcome::Refused, {L"cant read file"}},
        {"the same in Brunsolt", Edition::Brunsolt, nullptr, 1000000, ParseOutcome::Refused, {L"cannot read file"}},
    };
    // Cases with a null volume parse this unchanged image.
    const Bytes good = smallVolume();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The edition is set for each case because the read-failure box is worded by edition, as
        // the last two cases show.
        EditionGuard edition(c.edition);
        // A start sector of 1000000 puts the boot sector past the end of the image, so reading it
        // fails.
        const ParseResult result = parseWithoutPage(c.volume != nullptr ? *c.volume : good, c.startSector);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(boxTexts(), c.boxes);
        // Every outcome except Refused asks for the recycle-bin names to be restored.
        EXPECT_EQ(result.restoreRecycleBinNames, c.outcome != ParseOutcome::Refused);
    }
}

TEST(ExFatParseSteps, TheRootLevelGoesInWithStatusTextsRedDeletedItemsAndPlaceholders)
{
    Bytes bytes = smallVolume();
    // The first set is deleted: its item is red.
    bytes[ExFatImageBuilder().ClusterAt(2)] = 0x05;
    // Clearing the in-use bit of the stream extension (0xC0 to 0x40) and of the name entry (0xC1
    // to 0x41) leaves a whole deleted set in slots 0 to 2.
    bytes[ExFatImageBuilder().ClusterAt(2) + 32] = 0x40;
    bytes[ExFatImageBuilder().ClusterAt(2) + 64] = 0x41;
    MemoryDiskReader reader(bytes);
    // A host with no parent gives the parse a headless results tree. Recording is switched on
    // before the parse so that its status texts can be read back afterwards.
    parse_tool::ParseHost host(nullptr);
    ExFatVolumeParser parser;
    VolumeInfo volume;
    volume.sizeText = L"1";
    host.Record(true);
    host.Wire(parser, &reader, volume);
    ASSERT_EQ(host.Parse(parser, kScanModeStandard).outcome, ParseOutcome::Completed);

    const std::vector<std::wstring> statuses = host.StatusTexts();
    // The two fill texts are numbered 0 and 3, the slots where the root's two sets begin, because
    // file.txt's set takes three 32-byte slots.
    const std::vector<std::wstring> expected = {L"processing file and directory entries...",
                                                L"Finding Fat64 File And Directory entries recursively....",
                                                L"creating tree Structure...", L"filling entry =0 in tree ",
                                                L"filling entry =3 in tree "};
    EXPECT_EQ(statuses, expected);

    CCheckTreeCtrl& tree = host.Tree();
    const HTREEITEM root = tree.GetRootItem();
    EXPECT_EQ(tree.GetItemText(root), CString(L"ROOT"));
    // The root item is left expanded after the parse.
    EXPECT_NE(tree.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
    const HTREEITEM file = tree.GetChildItem(root);
    ASSERT_NE(file, nullptr);
    const HTREEITEM folder = tree.GetNextSiblingItem(file);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(tree.GetNextSiblingItem(folder), nullptr);
    EXPECT_EQ(tree.GetItemText(file), CString(L"file.txt"));
    // The deleted set's item is drawn in pure red, and the live folder's item is not.
    EXPECT_EQ(tree.GetItemDataRecord(file)->look().textColor, RGB(255, 0, 0));
    EXPECT_NE(tree.GetItemDataRecord(folder)->look().textColor, RGB(255, 0, 0));
    int image = 0;
    int selected = 0;
    tree.GetItemImage(folder, image, selected);
    // Folders take the shell's folder icon.
    EXPECT_EQ(image, CShellFileInfo::GetFolderIconIndex());
    // The folder's one child comes when it is first expanded.
    const HTREEITEM placeholder = tree.GetChildItem(folder);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(tree.GetItemText(placeholder), CString(kPlaceholderText));
    EXPECT_EQ(tree.GetNextSiblingItem(placeholder), nullptr);
    // A file's item gets no placeholder.
    EXPECT_EQ(tree.GetChildItem(file), nullptr);
}

} // namespace
