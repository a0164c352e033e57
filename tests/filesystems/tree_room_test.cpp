// The results tree within its room: a folder is filled with its first
// children, in order, as far as the room goes, and the rest are counted;
// the root level of a parse the same; a new root item looks at the
// process's room afresh.
#include "slot_volumes.h"
#include "tree_children.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/exfat_volume_parser.h"
#include "filesystems/dispatch/fat_volume_parser.h"
#include "filesystems/dispatch/tree_expansion.h"
#include "tests/support/address_space_cap.h"
#include "tests/support/memory_disk_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Kind { Fat16, Fat32, ExFat };

struct KindCase {
    const char* name;
    Kind kind;
};

const KindCase kKinds[] = {{"Fat16Slots", Kind::Fat16}, {"Fat32Slots", Kind::Fat32}, {"ExFatSets", Kind::ExFat}};

std::string NameOf(const ::testing::TestParamInfo<KindCase>& param) { return param.param.name; }

constexpr std::size_t kVolume = std::size_t{1} << 20;

// A volume of the kind, every few bytes an entry, nearly all of them
// below "ORPHAN ENTRY" after the advanced parse.
std::vector<std::uint8_t> VolumeOf(Kind kind)
{
    if (kind == Kind::ExFat)
        return slot_volumes::EntrySetVolume(kVolume).first;
    return slot_volumes::SlotVolume(kVolume, kind == Kind::Fat16 ? FatWidth::Fat16 : FatWidth::Fat32, 0).first;
}

// The advanced parse of the volume through the results page's steps.
class TreeRoomTest : public ::testing::TestWithParam<KindCase> {
protected:
    void SetUp() override
    {
        const Kind kind = GetParam().kind;
        m_bytes = VolumeOf(kind);
        m_reader = std::make_unique<MemoryDiskReader>(m_bytes);
        m_reader->Open(CString(L""));
        VolumeInfo volume;
        volume.sizeText = L"1";
        CandidateChoice choice;
        choice.candidate = 0;
        choice.heap = 0;
        if (kind == Kind::ExFat) {
            auto exfat = std::make_unique<ExFatVolumeParser>();
            exfat->Parser().fatCandidates = {slot_volumes::kTable};
            exfat->Parser().heapCandidates = {slot_volumes::kHeap};
            m_parser = std::move(exfat);
            volume.fileSystem = L"exFAT";
        } else {
            m_parser = std::make_unique<FatVolumeParser>(kind == Kind::Fat16 ? FatWidth::Fat16 : FatWidth::Fat32);
            volume.fileSystem = kind == Kind::Fat16 ? L"FAT16" : L"FAT32";
            choice.clusterValue = 1;
        }
        m_host.Wire(*m_parser, m_reader.get(), volume);
        if (kind != Kind::ExFat) {
            ASSERT_EQ(m_parser->SearchCandidates(1, std::atomic<BYTE>{0}).candidates, 1);
        }
        m_parser->ChooseCandidate(choice);
        ASSERT_EQ(m_host.Parse(*m_parser, kScanModeAdvanced).outcome, ParseOutcome::Completed);
        for (const HTREEITEM item : TreeChildrenOf(m_host.Tree(), m_host.Tree().GetRootItem())) {
            if (m_host.Tree().GetItemText(item) == CString(L"ORPHAN ENTRY"))
                m_orphans = item;
        }
        ASSERT_NE(m_orphans, nullptr);
    }

    // The records below a folder item, in link order.
    std::vector<LPARAM> ChildRecords(HTREEITEM folder)
    {
        std::vector<LPARAM> records;
        m_parser->ForEachChild(static_cast<LPARAM>(m_host.Tree().GetItemData(folder)), false,
                               [&](const ChildItem& child) { records.push_back(child.data); });
        return records;
    }
    std::vector<LPARAM> ItemRecords(HTREEITEM folder)
    {
        std::vector<LPARAM> records;
        for (const HTREEITEM item : TreeChildrenOf(m_host.Tree(), folder))
            records.push_back(static_cast<LPARAM>(m_host.Tree().GetItemData(item)));
        return records;
    }

    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<MemoryDiskReader> m_reader;
    std::unique_ptr<VolumeParser> m_parser;
    parse_tool::ParseHost m_host{nullptr};
    HTREEITEM m_orphans = nullptr;
};

// A room of 256 KiB holds a part of the orphans' thousands of items: the
// folder shows its first children, in order, counts the others, and the
// tool's note gives both numbers; a fill of the folder later inserts
// nothing more.
TEST_P(TreeRoomTest, AFolderShowsItsFirstChildrenAsFarAsTheRoomGoes)
{
    const std::vector<LPARAM> records = ChildRecords(m_orphans);
    ASSERT_GT(records.size(), 10000u);
    m_parser->Frame().viewRoom = ViewRoom(256 << 10);
    m_host.Tree().Expand(m_orphans, TVE_EXPAND);
    const std::vector<LPARAM> shown = ItemRecords(m_orphans);
    ASSERT_GT(shown.size(), 100u);
    ASSERT_LT(shown.size(), records.size());
    EXPECT_EQ(shown, std::vector<LPARAM>(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(shown.size())));
    const UINT64 rootLevel = m_parser->Frame().rootLevelShown;
    EXPECT_EQ(m_host.TreeNote(), TreeShortOfMemoryNote(rootLevel + shown.size(), rootLevel + records.size()));

    const FolderFill again = FillFolderItem(m_host.Tree(), *m_parser, m_orphans, m_parser->LabelClickFill());
    EXPECT_TRUE(again.inserted.empty());
    EXPECT_EQ(again.leftOut, 0u);
    EXPECT_EQ(ItemRecords(m_orphans).size(), shown.size());
}

// With its room spent, a folder whose placeholder is replaced shows none
// of its children and counts them all; given back what it took, the room
// holds them again for a new fill.
TEST_P(TreeRoomTest, ASpentRoomShowsNothingAndRowsGivenBackMakeRoomAgain)
{
    const std::vector<LPARAM> records = ChildRecords(m_orphans);
    m_parser->Frame().viewRoom = ViewRoom(0);
    const FolderFill spent = FillFolderItem(m_host.Tree(), *m_parser, m_orphans, m_parser->ExpansionFill());
    EXPECT_TRUE(spent.inserted.empty());
    EXPECT_EQ(spent.leftOut, records.size());
    EXPECT_TRUE(TreeChildrenOf(m_host.Tree(), m_orphans).empty());

    // The folder has no child item now: a label click fills it.
    m_parser->Frame().viewRoom.Give(64 << 20);
    const FolderFill whole = FillFolderItem(m_host.Tree(), *m_parser, m_orphans, m_parser->LabelClickFill());
    EXPECT_EQ(whole.leftOut, 0u);
    EXPECT_EQ(ItemRecords(m_orphans), records);
}

INSTANTIATE_TEST_SUITE_P(Volumes, TreeRoomTest, ::testing::ValuesIn(kKinds), NameOf);

// The parsers' own insertions below the root item take from the same
// room: a root level that does not fit is shown in part and counted; a new
// root item starts a tree whose room is looked at afresh.
class RootLevelFrame : public ParserFrame {
public:
    using ParserFrame::InsertRootTreeItem;
    using ParserFrame::InsertTreeItem;
};

TEST(TreeRoom, TheRootLevelShowsWhatFitsAndANewRootLooksAgain)
{
    parse_tool::ParseHost host(nullptr);
    RootLevelFrame frame;
    frame.tree = &host.Tree();
    constexpr int kEntries = 2000;
    const auto fill = [&] {
        for (int i = 0; i < kEntries; ++i)
            frame.InsertTreeItem(CString((L"entry " + std::to_wstring(i)).c_str()), i % 2 == 0, frame.rootItem,
                                 static_cast<LPARAM>(i + 1), false);
    };
    frame.rootItem = frame.InsertRootTreeItem();
    ASSERT_NE(frame.rootItem, nullptr);
    frame.viewRoom = ViewRoom(32 << 10);
    fill();
    const std::vector<HTREEITEM> shown = TreeChildrenOf(host.Tree(), frame.rootItem);
    EXPECT_GT(frame.rootLevelShown, 0u);
    EXPECT_GT(frame.rootLevelLeftOut, 0u);
    EXPECT_EQ(frame.rootLevelShown + frame.rootLevelLeftOut, static_cast<UINT64>(kEntries));
    ASSERT_EQ(shown.size(), frame.rootLevelShown);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(host.Tree().GetItemData(shown[i]), i + 1);

    host.Tree().DeleteAllItems();
    frame.rootItem = frame.InsertRootTreeItem();
    fill();
    EXPECT_EQ(frame.rootLevelShown, static_cast<UINT64>(kEntries));
    EXPECT_EQ(frame.rootLevelLeftOut, 0u);
}

// Memory that other work comes to hold after the tree's room was first
// looked at (a search's walk, a finished worker's heap) shrinks the room:
// in a process capped 256 MiB above what it holds, the room is looked at
// (about 128 MiB), then 160 MiB go elsewhere, and the tree may take no
// more than half of what is left then, give or take what it takes
// between two looks. It took the whole first figure and ran out.
TEST(TreeRoom, MemoryHeldElsewhereSinceTheFirstLookShrinksTheRoom)
{
    if (address_space_cap::SanitizerBuild())
        GTEST_SKIP() << "a sanitizer build reserves more address space than the cap leaves";
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const auto takesLittle = [&] {
        ViewRoom room;
        if (!room.Take(1))
            return false;
        std::vector<char> elsewhere(160 * kMiB);
        std::memset(elsewhere.data(), 1, elsewhere.size());
        std::size_t taken = 0;
        while (taken < 256 * kMiB && room.Take(kMiB))
            taken += kMiB;
        std::fprintf(stderr, "taken after the others: %zu MiB\n", taken / kMiB);
        // Half of the 96 MiB left, and one look's worth on top.
        return taken <= (48 + 16) * kMiB;
    };
    EXPECT_TRUE(address_space_cap::EndsWithin(address_space_cap::HeldBytes() + 256 * kMiB, 60, takesLittle));
}

} // namespace
