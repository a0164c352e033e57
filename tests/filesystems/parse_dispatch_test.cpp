// The parse as the results page runs it: the parser chosen by the volume's
// file-system text, its steps on a worker thread filling the check-box
// tree of a headless user-interface thread, the placeholders, and the
// lazy filling of folders; what reaches the owner window and the status
// control on the way.
#include "ntfs_test_volume.h"
#include "tree_children.h"
#include "support/fixtures.h"
#include "support/printers.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/ntfs_volume_parser.h"
#include "filesystems/dispatch/tree_expansion.h"
#include "imaging/file_read_seek_vhdx.h"
#include "platform/win32/text_encoding.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/controls/shell_file_info.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ntfs_test;

// The cases show that matching ignores letter case ("nTfS" is NTFS) but not extra characters
// ("NTFS " is rejected). They also show that "fat" maps to FAT16 and "FAT64" to exFAT, while FAT12
// and the empty text get no parser.
TEST(ParserChoice, TheFileSystemTextChoosesAsThePageDoes)
{
    FileReadSeekVHDX reader;
    // Each case pairs a file-system text with the parser kind ChooseParser should pick and the
    // action DispatchVolume should take.
    const struct {
        const wchar_t* fileSystem;
        ParserKind kind;
        DispatchAction action;
    } cases[] = {
        {L"NTFS", ParserKind::Ntfs, DispatchAction::Start},
        {L"nTfS", ParserKind::Ntfs, DispatchAction::Start},
        {L"FAT32", ParserKind::Fat32, DispatchAction::Start},
        {L"FAT16", ParserKind::Fat16, DispatchAction::Start},
        {L"fat", ParserKind::Fat16, DispatchAction::Start},
        {L"EXTX", ParserKind::Ext, DispatchAction::Start},
        {L"exFAT", ParserKind::ExFat, DispatchAction::Start},
        {L"FAT64", ParserKind::ExFat, DispatchAction::Start},
        {L"hfs+", ParserKind::HfsPlus, DispatchAction::Start},
        {L"FAT12", ParserKind::None, DispatchAction::NotValidDrive},
        {L"NTFS ", ParserKind::None, DispatchAction::NotValidDrive},
        {L"", ParserKind::None, DispatchAction::NotValidDrive},
    };
    for (const auto& c : cases) {
        // The wide text is converted to UTF-8 so that a failing case names the file-system text it
        // came from.
        SCOPED_TRACE(WideToUtf8(c.fileSystem));
        VolumeInfo volume;
        volume.fileSystem = c.fileSystem;
        EXPECT_EQ(ChooseParser(volume.fileSystem).kind, c.kind);
        const DispatchDecision decision = DispatchVolume(volume, &reader);
        EXPECT_EQ(decision.action, c.action);
        // A parser is handed back exactly when the action is Start; every rejected text leaves the
        // decision's parser null.
        EXPECT_EQ(decision.parser != nullptr, c.action == DispatchAction::Start);
    }
    VolumeInfo ntfsVolume;
    ntfsVolume.fileSystem = L"NTFS";
    // A text that starts a parse with a reader gives NoReader when the reader is null.
    EXPECT_EQ(DispatchVolume(ntfsVolume, nullptr).action, DispatchAction::NoReader);
    EXPECT_STREQ(ChooseParser(L"NTFS").selectedStatus, L"ntfs partition selected....");
    EXPECT_STREQ(NotValidDriveText(), L"Not a valid drive.");
    // For the guard's scope, Edition::Brunsolt is in force, and the not-valid text differs only in
    // its first letter.
    EditionGuard brunsolt(Edition::Brunsolt);
    EXPECT_STREQ(NotValidDriveText(), L"not a valid drive.");
}

// Each test opens the NTFS fixture disk and describes its volume as NTFS starting at sector 2048
// with size text "64".
class ParseThroughTheTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty result from Ensure means the image script produced nothing, so the test stops
        // before opening the disk.
        ASSERT_FALSE(fixtures::Ensure("ntfs_images.sh").empty());
        ASSERT_TRUE(m_reader.Open(CString(Utf8ToWide(fixtures::Path("ntfs-disk.vhdx")))));
        m_volume.fileSystem = L"NTFS";
        m_volume.startSector = 2048;
        m_volume.sizeText = L"64";
    }

    // The parse of `mode` through the host; the parser stays wired to it.
    ParseResult Parse(ScanMode mode)
    {
        // The decision is kept in a member so that Parser() and Ntfs() reach the same parser after
        // the parse. Both dereference its parser pointer, so they are only usable after a Start
        // decision.
        m_decision = DispatchVolume(m_volume, &m_reader);
        EXPECT_EQ(m_decision.action, DispatchAction::Start);
        m_host.Record(true);
        m_host.Wire(Parser(), &m_reader, m_volume);
        return m_host.Parse(Parser(), mode);
    }
    VolumeParser& Parser() { return *m_decision.parser; }
    // The static_cast relies on the dispatched parser being the NTFS one, which holds because
    // SetUp sets the volume's text to "NTFS".
    ntfs& Ntfs() { return static_cast<NtfsVolumeParser&>(Parser()).Parser(); }
    CCheckTreeCtrl& Tree() { return m_host.Tree(); }

    std::vector<HTREEITEM> ChildrenOf(HTREEITEM item) { return TreeChildrenOf(Tree(), item); }
    // A placeholder is recognised by four facts together: the placeholder text, image 1, selected
    // image 1 and item data 0, which means no entry.
    bool IsPlaceholder(HTREEITEM item)
    {
        int image = 0;
        int selected = 0;
        Tree().GetItemImage(item, image, selected);
        return Tree().GetItemText(item) == CString(kPlaceholderText) && image == 1 && selected == 1 &&
               Tree().GetItemData(item) == 0;
    }
    const NtfsEntry* EntryOf(HTREEITEM item)
    {
        // Item data holds the address of an entry in the parser's entries vector; the root and
        // placeholders hold 0.
        return reinterpret_cast<const NtfsEntry*>(Tree().GetItemData(item));
    }
    // A deleted entry's item has pure red text in the look of its data record.
    bool Red(HTREEITEM item) { return Tree().GetItemDataRecord(item)->look().textColor == RGB(255, 0, 0); }

    FileReadSeekVHDX m_reader;
    VolumeInfo m_volume;
    DispatchDecision m_decision;
    parse_tool::ParseHost m_host{nullptr};
};

TEST_F(ParseThroughTheTree, StandardParseFillsTheRootLevelWithIconsRedDeletedItemsAndPlaceholders)
{
    const ParseResult result = Parse(kScanModeStandard);
    EXPECT_EQ(result.outcome, ParseOutcome::Completed);
    EXPECT_EQ(result.boxText, CString(L"Scanning process completed."));
    EXPECT_TRUE(result.restoreRecycleBinNames);

    // The root item: "ROOT", the folder icon, no record, expanded.
    const int folderIcon = CShellFileInfo::GetFolderIconIndex();
    const HTREEITEM root = Tree().GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Tree().GetNextSiblingItem(root), nullptr);
    EXPECT_EQ(Tree().GetItemText(root), CString(L"ROOT"));
    int image = -1;
    int selected = -1;
    Tree().GetItemImage(root, image, selected);
    EXPECT_EQ(image, folderIcon);
    EXPECT_EQ(selected, folderIcon);
    EXPECT_EQ(Tree().GetItemData(root), 0u);
    EXPECT_NE(Tree().GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);

    // Its children: the root directory's entries in link order, then
    // ORPHAN_ENTRY.
    const std::vector<HTREEITEM> top = ChildrenOf(root);
    // RootLevelEntries gives indexes into entries in the order the root's child items must appear.
    const std::vector<INT64> expected = Ntfs().RootLevelEntries();
    ASSERT_EQ(top.size(), expected.size());
    int red = 0;
    int withPlaceholder = 0;
    for (std::size_t i = 0; i < top.size(); ++i) {
        const NtfsEntry* entry = EntryOf(top[i]);
        // Addresses are compared, so each item must point into the parser's own entries vector
        // rather than at a copy.
        ASSERT_EQ(entry, &Ntfs().entries[static_cast<std::size_t>(expected[i])]);
        SCOPED_TRACE(WideToUtf8(entry->name.str()));
        EXPECT_EQ(Tree().GetItemText(top[i]), entry->name);
        // Folders get the folder icon, and files get the icon looked up by their name, used for
        // both image and selected image.
        const int icon = entry->kind == 'D' ? folderIcon : CShellFileInfo::GetFileIconIndex(entry->name.str(), TRUE);
        Tree().GetItemImage(top[i], image, selected);
        EXPECT_EQ(image, icon);
        EXPECT_EQ(selected, icon);
        EXPECT_EQ(Red(top[i]), entry->IsDeleted());
        red += Red(top[i]) ? 1 : 0;
        // A folder with children carries exactly one placeholder.
        const std::vector<HTREEITEM> below = ChildrenOf(top[i]);
        // A positive firstChild marks a folder with children. Until it is expanded, such a folder
        // holds one placeholder instead of its entries.
        if (entry->kind == 'D' && entry->firstChild > 0) {
            ASSERT_EQ(below.size(), 1u);
            EXPECT_TRUE(IsPlaceholder(below[0]));
            ++withPlaceholder;
        } else {
            EXPECT_TRUE(below.empty());
        }
    }
    // The fixture must hold at least one deleted root-level entry and more than one folder with
    // children, or the loop above would prove nothing about them.
    EXPECT_GT(red, 0);
    EXPECT_GT(withPlaceholder, 1);
    EXPECT_EQ(Tree().GetItemText(top.back()), CString(L"ORPHAN_ENTRY"));
    // ORPHAN_ENTRY comes last, and its entry's self index is the parser's orphanIndex.
    EXPECT_EQ(EntryOf(top.back())->self, Ntfs().orphanIndex);
}

TEST_F(ParseThroughTheTree, ExpandingAFolderReplacesItsPlaceholderOnce)
{
    Parse(kScanModeStandard);
    // ORPHAN_ENTRY holds the deleted folder's children, some deleted.
    const std::vector<HTREEITEM> top = ChildrenOf(Tree().GetRootItem());
    const HTREEITEM orphan = top.back();
    const std::vector<INT64> children = Ntfs().ChildEntries(Ntfs().orphanIndex);
    ASSERT_FALSE(children.empty());

    // The folder is checked before it is expanded so the test can show that the expansion copies
    // the folder's check state to each new child.
    Tree().SetCheck(orphan, TRUE);
    Tree().Expand(orphan, TVE_EXPAND);
    std::vector<HTREEITEM> filled = ChildrenOf(orphan);
    ASSERT_EQ(filled.size(), children.size());
    for (std::size_t i = 0; i < filled.size(); ++i) {
        const NtfsEntry& entry = Ntfs().entries[static_cast<std::size_t>(children[i])];
        EXPECT_EQ(EntryOf(filled[i]), &entry);
        // Filled by the expansion: the folder's check state, no red.
        EXPECT_TRUE(Tree().GetCheck(filled[i]));
        // Children inserted by expansion are not drawn red, even though some of ORPHAN_ENTRY's
        // children are deleted.
        EXPECT_FALSE(Red(filled[i]));
        if (entry.kind == 'D' && entry.firstChild > 0) {
            ASSERT_EQ(ChildrenOf(filled[i]).size(), 1u);
            EXPECT_TRUE(IsPlaceholder(ChildrenOf(filled[i])[0]));
        }
    }
    // Collapsing and expanding again inserts nothing.
    Tree().Expand(orphan, TVE_COLLAPSE);
    Tree().Expand(orphan, TVE_EXPAND);
    // FillFolderItem on an already filled folder must insert nothing: the child handles stay
    // identical to those from the first expansion.
    FillFolderItem(Tree(), Parser(), orphan, Parser().ExpansionFill());
    EXPECT_EQ(ChildrenOf(orphan), filled);

    // The listing expands everything: no placeholder is left behind.
    const auto listed = m_host.ExpandAndList();
    // Expanding every folder and listing the tree must reach as many items as walking the parsed
    // entries directly.
    EXPECT_EQ(listed.size(), ntfs_listing::Walk(Ntfs()).size());
}

TEST_F(ParseThroughTheTree, ProgressReachesTheOwnerAndStatusTextsTheStatusControl)
{
    Parse(kScanModeStandard);
    const auto texts = m_host.StatusTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), L" ParsingBasedOnMFT is going on....");
    // The parser's texts follow in the order of its steps.
    auto at = [&](const std::wstring& prefix) {
        // rfind(prefix, 0) == 0 tests whether t starts with prefix, and find_if returns the first
        // such text.
        return std::find_if(texts.begin(), texts.end(), [&](const std::wstring& t) { return t.rfind(prefix, 0) == 0; });
    };
    const auto bootFine = at(L"boot sector is fine.Getting run of mft entry...");
    const auto gotRun = at(L"Got run...");
    // The "parsing " prefix also matches "parsing MFT entry …" texts, so mftRun may be the same
    // element as entry, which is why the order check uses <=.
    const auto mftRun = at(L"parsing ");
    const auto entry = at(L"parsing MFT entry ");
    ASSERT_NE(entry, texts.end());
    EXPECT_TRUE(texts.begin() < bootFine && bootFine < gotRun && gotRun < mftRun && mftRun <= entry);
    // The first "parsing " text names the LCN of the first MFT run, so it comes before any entry
    // text.
    EXPECT_EQ(*mftRun, L"parsing " + std::to_wstring(Ntfs().mftRuns.front().lcn) + L" cluster of MFT run.");
    // The last entry shown is the last one parsed.
    EXPECT_EQ(texts.back(), L"parsing MFT entry " + std::to_wstring(Ntfs().orphanIndex - 1) + L"...");

    const auto progress = m_host.ProgressMessages();
    // The orphan entry's index is one past the last parsed record, so the last record number is
    // records - 1.
    const UINT64 records = static_cast<UINT64>(Ntfs().orphanIndex);
    bool sawRange = false;
    bool sawLastRecord = false;
    for (const auto& message : progress) {
        // WM_USER + 2 carries the range in lParam with a zero wParam. Every other message must be
        // WM_USER + 1, with the position in wParam (at most records + 1) and a zero lParam.
        if (message.message == WM_USER + 2) {
            EXPECT_EQ(message.wParam, 0u);
            sawRange = sawRange || static_cast<UINT64>(message.lParam) == records;
        } else {
            ASSERT_EQ(message.message, WM_USER + 1u);
            EXPECT_EQ(message.lParam, 0);
            EXPECT_LE(message.wParam, records + 1);
            sawLastRecord = sawLastRecord || message.wParam == records - 1;
        }
    }
    EXPECT_TRUE(sawRange);
    EXPECT_TRUE(sawLastRecord);
}

// The deep parse and the advanced parse share one host, so the second parse's tree replaces the
// first's.
TEST_F(ParseThroughTheTree, DeepModeShowsOrphanEntryAloneAndAdvancedWithoutACandidateShowsNothing)
{
    const ParseResult result = Parse(kScanModeDeep);
    EXPECT_EQ(result.outcome, ParseOutcome::Completed);
    ASSERT_FALSE(m_host.StatusTexts().empty());
    EXPECT_EQ(m_host.StatusTexts().front(), L" scanning for mft entries in deep mode ....");
    const std::vector<HTREEITEM> top = ChildrenOf(Tree().GetRootItem());
    // In deep mode the root's only child is ORPHAN_ENTRY, and all its entries wait behind a single
    // placeholder.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(Tree().GetItemText(top[0]), CString(L"ORPHAN_ENTRY"));
    ASSERT_EQ(ChildrenOf(top[0]).size(), 1u);
    EXPECT_TRUE(IsPlaceholder(ChildrenOf(top[0])[0]));

    // No candidate search came first: the tree keeps its root item alone.
    NtfsVolumeParser advanced;
    m_host.Wire(advanced, &m_reader, m_volume);
    EXPECT_EQ(m_host.Parse(advanced, kScanModeAdvanced).outcome, ParseOutcome::Completed);
    EXPECT_EQ(advanced.Parser().mftReady, 0);
    EXPECT_TRUE(ChildrenOf(Tree().GetRootItem()).empty());
}

} // namespace
