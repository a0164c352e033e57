// The FAT16 and FAT32 parse threads' steps through the page's dispatch
// into a check-box tree: their status texts and progress in order, the
// root level (folders with the folder icon and a placeholder when they
// have entries, deleted entries red, the root item expanded), a FAT32 root
// directory found from its root cluster, the refusal of a volume of the
// other width, and a folder save of a deleted file beside its namesake.
#include "fat_crafted_volume.h"
#include "fat_dispatched_volume.h"
#include "tree_children.h"
#include "support/fixtures.h"
#include "support/printers.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/fat_volume_parser.h"
#include "filesystems/dispatch/tree_expansion.h"
#include "platform/win32/text_encoding.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/controls/shell_file_info.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace fat_test;

class FatParseThread : public ::testing::TestWithParam<FatWidth> {
protected:
    void SetUp() override { ASSERT_FALSE(fixtures::Ensure("fat_images.sh").empty()); }

    // The fixture volume of the width parsed as `fileSystem` says.
    ParseResult Parse(const char* image, const wchar_t* fileSystem)
    {
        m_file = std::make_unique<MappedFile>(fixtures::Path(image));
        m_reader = std::make_unique<MemoryDiskReader>(m_file->data(), m_file->size());
        m_reader->Open(CString(L""));
        VolumeInfo volume;
        volume.fileSystem = fileSystem;
        volume.sizeText = L"64";
        m_decision = DispatchVolume(volume, m_reader.get());
        EXPECT_EQ(m_decision.action, DispatchAction::Start);
        m_host.Record(true);
        m_host.Wire(*m_decision.parser, m_reader.get(), volume);
        return m_host.Parse(*m_decision.parser, kScanModeStandard);
    }
    FatParser& Fat() { return static_cast<FatVolumeParser&>(*m_decision.parser).Parser(); }
    CCheckTreeCtrl& Tree() { return m_host.Tree(); }
    std::vector<HTREEITEM> ChildrenOf(HTREEITEM item) { return TreeChildrenOf(Tree(), item); }

    std::unique_ptr<MappedFile> m_file;
    std::unique_ptr<MemoryDiskReader> m_reader;
    DispatchDecision m_decision;
    parse_tool::ParseHost m_host{nullptr};
};

TEST_P(FatParseThread, StepsReportAndFillTheRootLevel)
{
    const bool fat16 = GetParam() == FatWidth::Fat16;
    const ParseResult result = Parse(fat16 ? "fat16-volume.raw" : "fat32-volume.raw", fat16 ? L"FAT16" : L"FAT32");
    EXPECT_EQ(result.outcome, ParseOutcome::Completed);
    EXPECT_EQ(result.boxText, CString(fat16 ? L"Scanning process completed..." : L"Scanning process completed."));
    EXPECT_EQ(result.restoreRecycleBinNames, !fat16);

    // The status texts in the order of the steps; the last record filled
    // is the last one named.
    const auto texts = m_host.StatusTexts();
    auto at = [&](const std::wstring& text) { return std::find(texts.begin(), texts.end(), text); };
    const auto finding = at(fat16 ? L"Finding Fat16 File And Directory entries recursively...."
                                  : L"Finding Fat32 File And Directory entries recursively....");
    const auto linking = at(L"maintaining tree Structure in vector...");
    const auto creating = at(L"Creating Tree Structure....");
    const auto filled = at(L"filling entry =" + std::to_wstring(Fat().entries.size() - 1) + L" in tree ");
    const auto created = at(L"Tree Structure Created.");
    ASSERT_NE(created, texts.end());
    EXPECT_TRUE(finding < linking && linking < creating && creating < filled && filled < created);

    // FAT16 reports its linking in thousandths and ends at 100 of 100;
    // FAT32 sends no progress.
    const auto progress = m_host.ProgressMessages();
    if (fat16) {
        ASSERT_GE(progress.size(), 4u);
        EXPECT_EQ(progress.front().message, WM_USER + 2u);
        EXPECT_EQ(progress.front().lParam, 1000);
        EXPECT_EQ(progress[progress.size() - 3].wParam, 1000u);
        EXPECT_EQ(progress[progress.size() - 2].lParam, 100);
        EXPECT_EQ(progress.back().wParam, 100u);
        EXPECT_LE(progress.size(), 1004u) << "one position per thousandth at most";
    } else {
        EXPECT_TRUE(progress.empty());
    }

    // The root level: every folder and file of the root directory in
    // their order, whatever other attribute bits they have (the hidden
    // file too), the volume label alone left out; folders with entries
    // carry a placeholder.
    const HTREEITEM root = Tree().GetRootItem();
    EXPECT_NE(Tree().GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
    const int folderIcon = CShellFileInfo::GetFolderIconIndex();
    std::vector<const FatEntry*> shown;
    for (const FatEntry* child = Fat().entries[0].firstChild; child != nullptr; child = child->nextSibling) {
        if ((child->attr & 0x08) == 0)
            shown.push_back(child);
    }
    const std::vector<HTREEITEM> top = ChildrenOf(root);
    ASSERT_EQ(top.size(), shown.size());
    ASSERT_GT(top.size(), 20u);
    for (std::size_t i = 0; i < top.size(); ++i) {
        const FatEntry* entry = shown[i];
        SCOPED_TRACE(WideToUtf8(entry->name.str()));
        EXPECT_EQ(static_cast<LPARAM>(Tree().GetItemData(top[i])), reinterpret_cast<LPARAM>(entry));
        EXPECT_EQ(Tree().GetItemText(top[i]), entry->name);
        int image = -1;
        int selected = -1;
        Tree().GetItemImage(top[i], image, selected);
        const bool folder = (entry->attr & 0x10) != 0;
        EXPECT_EQ(image == folderIcon, folder);
        EXPECT_EQ(Tree().GetItemDataRecord(top[i])->look().textColor == RGB(255, 0, 0), entry->deleted == 1);
        const std::vector<HTREEITEM> below = ChildrenOf(top[i]);
        EXPECT_EQ(below.size(), folder && entry->firstChild != nullptr ? 1u : 0u);
        if (!below.empty()) {
            EXPECT_EQ(Tree().GetItemText(below[0]), CString(kPlaceholderText));
        }
    }
}

TEST_P(FatParseThread, AVolumeOfTheOtherWidthIsRefused)
{
    const bool fat16 = GetParam() == FatWidth::Fat16;
    const ParseResult result = Parse(fat16 ? "fat32-volume.raw" : "fat16-volume.raw", fat16 ? L"FAT16" : L"FAT32");
    EXPECT_EQ(result.outcome, ParseOutcome::Refused);
    EXPECT_EQ(result.boxText,
              CString(fat16 ? L"Selected Drive is not in Fat16 Format" : L"Selected Drive is not in Fat32 Format"));
    EXPECT_EQ(Fat().boot.fault, FatFault::OtherWidth);
    EXPECT_TRUE(Fat().entries.empty());
    ASSERT_NE(Tree().GetRootItem(), nullptr);
    EXPECT_TRUE(ChildrenOf(Tree().GetRootItem()).empty());
}

INSTANTIATE_TEST_SUITE_P(Widths, FatParseThread, ::testing::Values(FatWidth::Fat16, FatWidth::Fat32),
                         [](const ::testing::TestParamInfo<FatWidth>& width) {
                             return width.param == FatWidth::Fat16 ? std::string("Fat16") : std::string("Fat32");
                         });

// A file deleted and then written again in the same folder under a name
// equal but for case, as editors do: the folder save keeps both, each with
// its own data, the live one under its name and the deleted one numbered.
TEST(FatFolderSave, ADeletedFileAndItsNamesakeWrittenAgainAreBothKept)
{
    for (const FatWidth width : {FatWidth::Fat16, FatWidth::Fat32}) {
        SCOPED_TRACE(width == FatWidth::Fat16 ? "FAT16" : "FAT32");
        CraftedFat volume(width, width == FatWidth::Fat16 ? 4400 : 6000);
        SlotWriter root = SlotWriter::Root(volume, width);
        root.Short("DIR", 0x10, 10);
        volume.Chain({10});
        SlotWriter dir = SlotWriter::Directory(volume, {10});
        dir.Dots(10, 0);
        // The deleted one: its slots marked, its cluster 11 freed.
        const std::size_t deletedRun = volume.ClusterOffset(10) + 2 * 32;
        dir.Long(u"Notes.txt");
        volume.bytes[deletedRun] = 0xE5;
        dir.Short("NOTES   TXT", 0x20, 11, 4)[0] = 0xE5;
        dir.Long(u"notes.txt");
        dir.Short("NOTES   TXT", 0x20, 12, 4);
        volume.Chain({12});
        std::memcpy(volume.bytes.data() + volume.ClusterOffset(11), "old\n", 4);
        std::memcpy(volume.bytes.data() + volume.ClusterOffset(12), "new\n", 4);

        MemoryDiskReader reader(volume.bytes);
        reader.Open(CString(L""));
        DispatchedVolume parsed(reader, width == FatWidth::Fat16 ? L"FAT16" : L"FAT32", L"8");
        ASSERT_EQ(parsed.decision.action, DispatchAction::Start);
        ASSERT_EQ(parsed.outcome, ParseOutcome::Completed);

        fixtures::TempDir out("fat-namesakes");
        const parse_tool::SaveReport report = parsed.host.SaveAll(out.path());
        EXPECT_EQ(report.files, 2u);
        EXPECT_EQ(report.failed, 0u);
        const auto text = [&](const char* name) {
            const std::vector<std::uint8_t> bytes = fixtures::ReadFileBytes(out / (std::string("DIR/") + name));
            return std::string(bytes.begin(), bytes.end());
        };
        EXPECT_EQ(text("notes.txt"), "new\n");
        EXPECT_EQ(text("Notes (1).txt"), "old\n");
    }
}

// FAT32's root directory is the chain from the boot sector's root
// cluster, wherever it lies and however it is broken up; cluster 2 is
// some other directory's.
TEST(Fat32Root, IsTheChainFromTheRootCluster)
{
    CraftedFat volume(FatWidth::Fat32, 6000, 40);
    // The four root clusters 40..43 as made; then the chain rerouted to
    // 40 → 50 → 41 so that 42 and 43 are no longer the root's.
    volume.Chain({40, 50, 41});
    SlotWriter root = SlotWriter::Directory(volume, {40, 50, 41});
    auto shortName = [](std::string base) {
        base.resize(8, ' ');
        return base + "TXT";
    };
    for (int i = 0; i < 48; ++i)
        root.Short(shortName("R" + std::to_string(i)), 0x20);
    SlotWriter notRoot = SlotWriter::Directory(volume, {2, 42});
    for (int i = 0; i < 32; ++i)
        notRoot.Short(shortName("X" + std::to_string(i)), 0x20);
    CraftedParse parse(volume.bytes, FatWidth::Fat32);
    ASSERT_TRUE(parse.accepted);
    const std::vector<std::wstring> paths = parse.Paths();
    // DUMMY ENTRY takes the first slot's fields; the 48 files follow.
    ASSERT_EQ(paths.size(), 48u);
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(paths[static_cast<std::size_t>(i)], L"R" + std::to_wstring(i) + L".TXT");
}

// A root chain that breaks after its second cluster (the link freed) is
// read on into the cluster that follows by number while that holds the
// rest of the root; where it holds a file's data instead, the root is
// listed as far as it was read and said not to be listed whole.
TEST(Fat32Root, ABrokenChainIsReadOnOrReported)
{
    const struct {
        const char* what;
        UINT32 third;
        std::size_t listed;
        bool whole;
    } cases[] = {
        {"the rest next by number", 42, 48, true},
        {"the rest elsewhere", 50, 32, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedFat volume(FatWidth::Fat32, 6000, 40);
        volume.Chain({40, 41, c.third});
        volume.Link(41, 0);
        SlotWriter root = SlotWriter::Directory(volume, {40, 41, c.third});
        const bool dataAfter = c.third != 42;
        root.Short("DATA    BIN", 0x20, dataAfter ? 42 : 0, dataAfter ? 512 : 0);
        if (dataAfter) {
            volume.Chain({42});
            std::memset(volume.bytes.data() + volume.ClusterOffset(42), 'x', 512);
        }
        for (int i = 1; i < 48; ++i)
            root.Short("R" + std::to_string(i) + std::string(7 - std::to_string(i).size(), ' ') + "TXT", 0x20);
        CraftedParse parse(volume.bytes, FatWidth::Fat32);
        ASSERT_TRUE(parse.accepted);
        EXPECT_EQ(parse.Paths().size(), c.listed);
        EXPECT_EQ(parse.parser->RootListedWhole(), c.whole);
    }
}

} // namespace
