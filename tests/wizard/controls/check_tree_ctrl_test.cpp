// The check-box tree driven as a user would, through the headless driver.
#include "control_test_page.h"

#include "platform/framework/worker_thread.h"
#include "platform/ui/tool_tip.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/ui_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

using namespace control_test;
using headless::TreePart;

// State-image indices as this tree reports them: 1 unchecked, 2 checked, 3 partly checked. They
// match cells 1 to 3 of the 17-cell check-box strip.
constexpr int kUnchecked = 1;
constexpr int kChecked = 2;
constexpr int kPartly = 3;

// ROOT
//   Docs: a.txt, b.txt, Old: x.jpg
//   Pics: p.jpg
void fillSample(ControlPage& page)
{
    // Old is listed both as a child of Docs and as a key of its own. The tests later find it as a
    // folder with a placeholder child and the folder icon.
    page.folders = {{L"Docs", {L"a.txt", L"b.txt", L"Old"}}, {L"Old", {L"x.jpg"}}, {L"Pics", {L"p.jpg"}}};
    const int folder = CShellFileInfo::GetFolderIconIndex();
    // The root goes in directly rather than through AddEntry. Docs and Pics each arrive with only
    // a placeholder child until expanded.
    HTREEITEM root = page.tree.InsertItem(L"ROOT", folder, folder, TVI_ROOT);
    page.AddEntry(L"Docs", root);
    page.AddEntry(L"Pics", root);
    // Expanding the root makes Docs and Pics visible rows, so the driver can click them.
    page.tree.Expand(root, TVE_EXPAND);
}

// Finds the item by its labels from the root down and returns its raw state image. That value may
// still carry the hot bits, so callers mask it where a click just happened.
int stateOf(PageRun& run, const std::vector<std::wstring>& path)
{
    return run.driver().TreeItem(kTree, run.driver().TreeItemAt(kTree, path)).stateImage;
}

TEST(CheckTree, CheckingAFolderChecksItsLoadedChildrenAndMarksTheAncestorsPartly)
{
    PageRun run(fillSample);
    auto& d = run.driver();
    // Both folders are expanded first so their children are loaded; the check on Docs can only
    // reach items that exist.
    d.ClickTreeItem(kTree, d.TreeItemAt(kTree, {L"ROOT", L"Docs"}), TreePart::Button);
    d.ClickTreeItem(kTree, d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"Old"}), TreePart::Button);

    d.ClickTreeItem(kTree, d.TreeItemAt(kTree, {L"ROOT", L"Docs"}), TreePart::CheckBox);
    const struct {
        std::vector<std::wstring> path;
        int state;
    } afterCheck[] = {
        {{L"ROOT"}, kPartly},
        {{L"ROOT", L"Docs"}, kChecked},
        {{L"ROOT", L"Docs", L"a.txt"}, kChecked},
        {{L"ROOT", L"Docs", L"b.txt"}, kChecked},
        {{L"ROOT", L"Docs", L"Old"}, kChecked},
        {{L"ROOT", L"Docs", L"Old", L"x.jpg"}, kChecked},
        {{L"ROOT", L"Pics"}, kUnchecked},
    };
    // The mask keeps the low three bits, so a hot checked image such as 10 reads as 10 & 7 = 2,
    // the same as a plain checked box.
    for (const auto& c : afterCheck) {
        SCOPED_TRACE(::testing::PrintToString(c.path.back()));
        // The clicked box also shows its hot image until recomputed.
        EXPECT_EQ(stateOf(run, c.path) & 7, c.state);
    }
    // GetCheck is true only for a fully checked item; the partly checked root reads as false.
    HTREEITEM docs = d.TreeItemAt(kTree, {L"ROOT", L"Docs"});
    HTREEITEM root = d.TreeItemAt(kTree, {L"ROOT"});
    EXPECT_TRUE(run.page().tree.GetCheck(docs));
    EXPECT_FALSE(run.page().tree.GetCheck(root));
    // Propagation to children and ancestors sends no notices of its own: the one click yields
    // exactly one message.
    ASSERT_EQ(run.page().Count(g_checkTreeCheckboxClicked), 1);

    // Unchecking one child leaves its folder and the root partly checked.
    d.ClickTreeItem(kTree, d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"a.txt"}), TreePart::CheckBox);
    // Docs now holds a.txt unchecked and b.txt and Old checked, so it becomes partly checked, and
    // the root stays partly checked.
    EXPECT_EQ(stateOf(run, {L"ROOT", L"Docs"}), kPartly);
    EXPECT_EQ(stateOf(run, {L"ROOT"}), kPartly);
    EXPECT_EQ(stateOf(run, {L"ROOT", L"Docs", L"Old"}), kChecked);
    EXPECT_FALSE(run.page().tree.GetCheck(docs));
    // The notice carries the clicked item itself, not its folder, with the new state FALSE in
    // lParam.
    const Received last = run.page().received.back();
    EXPECT_EQ(last.message, g_checkTreeCheckboxClicked);
    EXPECT_EQ(last.item, d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"a.txt"}));
    EXPECT_EQ(last.lParam, FALSE);

    // An unchecked child added under a fully checked folder makes it partly
    // checked.
    HTREEITEM old = d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"Old"});
    // Old was fully checked; y.txt arrives unchecked, which makes Old partly checked and clears
    // its record's own checked flag.
    run.OnUi([&] { run.page().tree.InsertItem(L"y.txt", 0, 0, old); });
    EXPECT_EQ(stateOf(run, {L"ROOT", L"Docs", L"Old"}), kPartly);
    EXPECT_EQ(run.page().tree.GetItemDataRecord(old)->checked, FALSE);

    // Checking the root reaches every loaded item, also the unexpanded
    // folder's placeholder.
    d.ClickTreeItem(kTree, root, TreePart::CheckBox);
    for (const auto& c : afterCheck)
        EXPECT_EQ(stateOf(run, c.path) & 7, kChecked);
    // Pics was never expanded, so its only child is the placeholder, and the root's check still
    // reaches it.
    EXPECT_EQ(stateOf(run, {L"ROOT", L"Pics", L"..DUMY.."}), kChecked);
    // Every item in the tree, placeholders included, now counts as checked.
    EXPECT_EQ(run.page().tree.GetCheckedCount(), run.driver().TreeItemCount(kTree));
}

TEST(CheckTree, ALabelClickReachesTheParentAndARightClickTheMainWindow)
{
    PageRun run(fillSample);
    auto& d = run.driver();
    HTREEITEM docs = d.TreeItemAt(kTree, {L"ROOT", L"Docs"});
    const struct {
        const char* what;
        TreePart part;
        bool labelClick;
    } clicks[] = {
        {"label", TreePart::Label, true},
        {"label of the selected item", TreePart::Label, true},
        {"check box", TreePart::CheckBox, false},
        {"expand button", TreePart::Button, false},
        {"icon", TreePart::Icon, false},
    };
    // The second label row clicks Docs again while it is already selected. The parent must hear of
    // that label click too.
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.what);
        run.page().received.clear();
        d.ClickTreeItem(kTree, docs, c.part);
        const auto& got = run.page().received;
        const int labelClicks = run.page().Count(WM_TREE_LABELCLICK);
        EXPECT_EQ(labelClicks, c.labelClick ? 1 : 0);
        for (const Received& r : got)
            if (r.message == WM_TREE_LABELCLICK) {
                EXPECT_EQ(r.wParam, TVHT_ONITEMLABEL);
                EXPECT_EQ(reinterpret_cast<HTREEITEM>(r.lParam), docs);
            }
        // No click of any part passes NM_CLICK on to the parent page.
        EXPECT_EQ(run.page().Count(NM_CLICK), 0) << "the tree keeps NM_CLICK to itself";
        // Every part clicked, the check box and expand button included, leaves Docs selected.
        EXPECT_EQ(d.TreeSelection(kTree), docs);
    }
    // None of the left clicks reach the main window.
    EXPECT_TRUE(run.host().received.empty());

    // Right clicks: the main window hears of them, the parent does not.
    HTREEITEM pics = d.TreeItemAt(kTree, {L"ROOT", L"Pics"});
    run.page().received.clear();
    // A right click goes to the main window only. It carries the hit flag and the item, and it
    // moves the selection to that item.
    d.RightClickTreeItem(kTree, pics);
    ASSERT_EQ(run.host().received.size(), 1u);
    EXPECT_EQ(run.host().received[0].message, WM_TREE_RCLICK);
    EXPECT_EQ(run.host().received[0].wParam, TVHT_ONITEMLABEL);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(run.host().received[0].lParam), pics);
    EXPECT_EQ(d.TreeSelection(kTree), pics);
    EXPECT_EQ(run.page().Count(WM_TREE_RCLICK), 0);

    // On empty space the item is null and the selection stays.
    d.RightClickTreeSpace(kTree);
    // The second notice, for empty space, has a null item in lParam.
    ASSERT_EQ(run.host().received.size(), 2u);
    EXPECT_EQ(run.host().received[1].lParam, 0);
    EXPECT_EQ(d.TreeSelection(kTree), pics);

    // A double click reaches the parent (the results page opens folders on
    // it) and the tree then expands the item.
    run.page().received.clear();
    // The page hears the double click once. The tree then expands Pics, records it as expanded and
    // sends one expansion notice.
    d.DoubleClickTreeItem(kTree, pics);
    EXPECT_EQ(run.page().Count(NM_DBLCLK), 1);
    EXPECT_TRUE(d.TreeItem(kTree, pics).expanded);
    EXPECT_EQ(run.page().tree.GetItemDataRecord(pics)->expanded, TRUE);
    EXPECT_EQ(run.page().Count(g_checkTreeItemExpanded), 1);

    // An empty tree ignores a right click.
    run.OnUi([&] { run.page().tree.DeleteAllItems(); });
    // With no items left, a right click on empty space sends the main window nothing, not even a
    // null-item notice.
    run.host().received.clear();
    d.RightClickTreeSpace(kTree);
    EXPECT_TRUE(run.host().received.empty());
}

TEST(CheckTree, SelectingAnItemItselfTellsTheParentOnce)
{
    PageRun run(fillSample);
    HTREEITEM pics = run.driver().TreeItemAt(kTree, {L"ROOT", L"Pics"});
    run.page().received.clear();
    // SelectItemNotify tells the parent with TVN_SELCHANGEDW and the new item.
    run.OnUi([&] { run.page().tree.SelectItemNotify(pics); });
    ASSERT_EQ(run.page().Count(TVN_SELCHANGEDW), 1);
    EXPECT_EQ(run.page().received.back().item, pics);
    EXPECT_EQ(run.driver().TreeSelection(kTree), pics);
    // Selecting it again changes nothing.
    run.OnUi([&] { run.page().tree.SelectItemNotify(pics); });
    // A repeat selection of the same item sends no second notice.
    EXPECT_EQ(run.page().Count(TVN_SELCHANGEDW), 1);
}

TEST(CheckTree, TextColourIsPerItem)
{
    PageRun run(fillSample);
    auto& d = run.driver();
    HTREEITEM pics = d.TreeItemAt(kTree, {L"ROOT", L"Pics"});
    COLORREF first = 0;
    COLORREF second = 0;
    run.OnUi([&] {
        // Each call makes the item red; the values returned are CLR_NONE on the first call and red
        // on the second.
        first = run.page().tree.SetItemTextColor(pics);
        second = run.page().tree.SetItemTextColor(pics);
    });
    EXPECT_EQ(first, CLR_NONE);
    EXPECT_EQ(second, RGB(255, 0, 0));
    // The driver reads red back from the control for Pics. Docs, never coloured, shows
    // CLR_DEFAULT, although its record holds CLR_NONE.
    EXPECT_EQ(d.TreeItem(kTree, pics).textColor, RGB(255, 0, 0));
    EXPECT_EQ(d.TreeItem(kTree, d.TreeItemAt(kTree, {L"ROOT", L"Docs"})).textColor, CLR_DEFAULT);
    // A null item returns 0 and touches nothing.
    EXPECT_EQ(run.page().tree.SetItemTextColor(nullptr), 0u);
}

TEST(CheckTree, RedItemsShareOneLookUntilOneOfThemChanges)
{
    PageRun run(fillSample);
    auto& d = run.driver();
    auto& tree = run.page().tree;
    HTREEITEM docs = d.TreeItemAt(kTree, {L"ROOT", L"Docs"});
    // Docs is expanded first so that a.txt and b.txt exist to be coloured.
    d.ClickTreeItem(kTree, docs, TreePart::Button);
    HTREEITEM a = d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"a.txt"});
    HTREEITEM b = d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"b.txt"});
    HTREEITEM pics = d.TreeItemAt(kTree, {L"ROOT", L"Pics"});
    run.OnUi([&] {
        tree.SetItemTextColor(a);
        tree.SetItemTextColor(b);
    });
    // Deleted items are all red: they hold no look of their own.
    EXPECT_EQ(&tree.GetItemDataRecord(a)->look(), &tree.GetItemDataRecord(b)->look());
    // a and b share one look object, as the address check above shows, and it is red.
    EXPECT_EQ(tree.GetItemDataRecord(a)->look().textColor, RGB(255, 0, 0));
    // An item never coloured keeps the default look, with no colour.
    EXPECT_EQ(tree.GetItemDataRecord(pics)->look().textColor, CLR_NONE);

    // Changing one item's look changes no other, and it stays red.
    run.OnUi([&] { tree.GetItemDataRecord(a)->ChangeLook().note = L"a note"; });
    EXPECT_EQ(tree.GetItemNote(a), CString(L"a note"));
    EXPECT_EQ(tree.GetItemDataRecord(a)->look().textColor, RGB(255, 0, 0));
    EXPECT_EQ(tree.GetItemNote(b), CString());
    EXPECT_EQ(tree.GetItemDataRecord(b)->look().textColor, RGB(255, 0, 0));
    EXPECT_EQ(tree.GetItemDataRecord(pics)->look().textColor, CLR_NONE);
    COLORREF again = 0;
    // Colouring a again keeps its own look and note and still returns red.
    run.OnUi([&] { again = tree.SetItemTextColor(a); });
    EXPECT_EQ(again, RGB(255, 0, 0));
    EXPECT_EQ(tree.GetItemNote(a), CString(L"a note"));

    // An item that takes a red item's storage starts with the defaults.
    run.OnUi([&] { tree.DeleteItem(b); });
    HTREEITEM added = nullptr;
    // The new item may reuse b's storage, yet it must not inherit red.
    run.OnUi([&] { added = tree.InsertItem(L"c.txt", 0, 0, docs); });
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(tree.GetItemDataRecord(added)->look().textColor, CLR_NONE);
}

// Items' own looks live in one store of the process: a copied record owns
// a copy, a dropped look is freed, and its room goes to the next one made.
TEST(CheckTree, OwnedLooksAreCopiedFreedAndTheirRoomTakenAgain)
{
    // A snapshot of the shared look store: held counts looks in use, room the space reserved for
    // them.
    const CHECKTREEDATA::LookStoreFigures before = CHECKTREEDATA::LookStore();
    {
        CHECKTREEDATA a;
        a.ChangeLook().note = L"a";
        // Copying a record that owns a look copies the look, so b's later change leaves a's note
        // alone.
        CHECKTREEDATA b = a;
        b.ChangeLook().note = L"b";
        CHECKTREEDATA c;
        // Copy assignment behaves the same. c starts from b's note and then takes a blue colour
        // that b never sees.
        c = b;
        c.ChangeLook().textColor = RGB(0, 0, 255);
        EXPECT_EQ(a.look().note, L"a");
        EXPECT_EQ(b.look().note, L"b");
        EXPECT_EQ(c.look().note, L"b");
        EXPECT_EQ(b.look().textColor, CLR_NONE);
        EXPECT_EQ(c.look().textColor, RGB(0, 0, 255));
        // a, b and c each own one look: three more than before.
        EXPECT_EQ(CHECKTREEDATA::LookStore().held, before.held + 3);
        // Assigning a default record drops c's own look. c then shares the default look that any
        // fresh record uses, and held falls to two more than before.
        c = CHECKTREEDATA{};
        EXPECT_EQ(&c.look(), &CHECKTREEDATA{}.look());
        EXPECT_EQ(CHECKTREEDATA::LookStore().held, before.held + 2);
    }
    // Leaving the scope destroys a and b and frees their looks.
    EXPECT_EQ(CHECKTREEDATA::LookStore().held, before.held);

    // The loop below makes and drops two looks per pass, 2,000 in all. room must not grow past
    // what was reserved, or past the two live at once, which shows that freed space is reused.
    const std::size_t room = CHECKTREEDATA::LookStore().room;
    for (int i = 0; i < 1000; ++i) {
        CHECKTREEDATA record;
        record.ChangeLook().noteWidth = i;
        const CHECKTREEDATA copy = record;
        ASSERT_EQ(copy.look().noteWidth, i);
    }
    EXPECT_EQ(CHECKTREEDATA::LookStore().held, before.held);
    EXPECT_LE(CHECKTREEDATA::LookStore().room, std::max(room, before.held + 2));

    // The tree's records let go of their looks with their items.
    PageRun run(fillSample);
    auto& tree = run.page().tree;
    run.OnUi([&] {
        // GetNextItem with TVGN_CHILD steps to the first child each time. The walk therefore gives
        // notes to ROOT, Docs and Docs' placeholder, then stops where there is no child.
        for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextItem(item, TVGN_CHILD))
            tree.GetItemDataRecord(item)->ChangeLook().note = L"note";
    });
    EXPECT_GT(CHECKTREEDATA::LookStore().held, before.held);
    // Deleting the items frees every look their records owned, so held returns to the snapshot.
    run.OnUi([&] { tree.DeleteAllItems(); });
    EXPECT_EQ(CHECKTREEDATA::LookStore().held, before.held);
}

TEST(CheckTree, LazyExpansionInsertsChildrenOnce)
{
    PageRun run(fillSample);
    auto& d = run.driver();
    HTREEITEM docs = d.TreeItemAt(kTree, {L"ROOT", L"Docs"});
    // Before expansion, Docs holds a single placeholder item.
    ASSERT_EQ(d.TreeChildren(kTree, docs).size(), 1u);
    EXPECT_EQ(d.TreeItem(kTree, d.TreeChildren(kTree, docs)[0]).text, kPlaceholder);

    const auto texts = [&] {
        std::vector<std::wstring> result;
        for (HTREEITEM child : d.TreeChildren(kTree, docs))
            result.push_back(d.TreeItem(kTree, child).text);
        return result;
    };
    const std::vector<std::wstring> expected{L"a.txt", L"b.txt", L"Old"};
    // The first expansion replaces the placeholder with the folder's three entries. Collapsing and
    // expanding again must neither refill nor duplicate them.
    d.ClickTreeItem(kTree, docs, TreePart::Button);  // expand
    EXPECT_EQ(texts(), expected);
    d.ClickTreeItem(kTree, docs, TreePart::Button);  // collapse
    EXPECT_FALSE(d.TreeItem(kTree, docs).expanded);
    d.ClickTreeItem(kTree, docs, TreePart::Button);  // expand again
    EXPECT_EQ(texts(), expected);
    // The page filled a folder exactly once over the three button clicks.
    EXPECT_EQ(run.page().fills, 1);
    // The sub-folder still carries its placeholder; files have icons of
    // their kind, folders the folder icon.
    HTREEITEM old = d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"Old"});
    EXPECT_EQ(d.TreeItem(kTree, d.TreeChildren(kTree, old)[0]).text, kPlaceholder);
    // Old, a folder, uses the shell folder icon; a.txt uses the icon for its file type.
    EXPECT_EQ(d.TreeItem(kTree, old).image, CShellFileInfo::GetFolderIconIndex());
    EXPECT_EQ(d.TreeItem(kTree, d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"a.txt"})).image,
              CShellFileInfo::GetFileIconIndex(L"a.txt", TRUE));
}

TEST(CheckTree, TheKeyboard)
{
    PageRun run(fillSample);
    auto& d = run.driver();
    auto& tree = run.page().tree;
    HTREEITEM root = d.TreeItemAt(kTree, {L"ROOT"});
    HTREEITEM docs = d.TreeItemAt(kTree, {L"ROOT", L"Docs"});
    HTREEITEM pics = d.TreeItemAt(kTree, {L"ROOT", L"Pics"});
    // A plain click selects Docs, so the keys below act on it.
    d.ClickTreeItem(kTree, docs);

    // Space toggles the selected item's box.
    d.TreeKey(kTree, VK_SPACE);
    // Space toggles the selected item's check box without a mouse click.
    EXPECT_EQ(d.TreeItem(kTree, docs).stateImage, kChecked);
    d.TreeKey(kTree, VK_SPACE);
    EXPECT_EQ(d.TreeItem(kTree, docs).stateImage, kUnchecked);

    // Right expands (filling the folder), Left collapses.
    d.TreeKey(kTree, VK_RIGHT);
    // Right expands Docs, filling it from the page, and records the expansion on the item's
    // record.
    EXPECT_TRUE(d.TreeItem(kTree, docs).expanded);
    EXPECT_EQ(tree.GetItemDataRecord(docs)->expanded, TRUE);
    EXPECT_EQ(d.TreeChildren(kTree, docs).size(), 3u);
    d.TreeKey(kTree, VK_LEFT);
    EXPECT_FALSE(d.TreeItem(kTree, docs).expanded);
    EXPECT_EQ(tree.GetItemDataRecord(docs)->expanded, FALSE);

    // Down and Up skip a disabled item.
    run.OnUi([&] { tree.GetItemDataRecord(docs)->enabled = FALSE; });
    // Docs is collapsed and disabled, so Down from ROOT passes over it to Pics, and Up from Pics
    // passes back over it to ROOT.
    d.ClickTreeItem(kTree, root);
    d.TreeKey(kTree, VK_DOWN);
    EXPECT_EQ(d.TreeSelection(kTree), pics);
    d.TreeKey(kTree, VK_UP);
    EXPECT_EQ(d.TreeSelection(kTree), root);
    // Docs is enabled again so the branch keys below can select it.
    run.OnUi([&] { tree.GetItemDataRecord(docs)->enabled = TRUE; });

    // Keypad *: the whole branch below; + and -: the selected item.
    d.ClickTreeItem(kTree, docs);
    // Keypad multiply expands the whole branch. Old gets expanded and filled, which loads x.jpg.
    d.TreeKey(kTree, VK_MULTIPLY);
    EXPECT_TRUE(d.TreeItem(kTree, d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"Old"})).expanded);
    EXPECT_EQ(d.TreeItem(kTree, d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"Old", L"x.jpg"})).text, L"x.jpg");
    d.TreeKey(kTree, VK_SUBTRACT);
    EXPECT_FALSE(d.TreeItem(kTree, docs).expanded);
    d.TreeKey(kTree, VK_ADD);
    EXPECT_TRUE(d.TreeItem(kTree, docs).expanded);

    // Read-only: space goes on to the tree and checks nothing.
    run.OnUi([&] { tree.readOnly = TRUE; });
    // With readOnly set, Space leaves the box unchecked.
    d.TreeKey(kTree, VK_SPACE);
    EXPECT_EQ(d.TreeItem(kTree, docs).stateImage, kUnchecked);
}

// Page Down and Page Up move the selection by the rows in view and scroll
// it into view, telling the page of each move as Up and Down do; Home
// scrolls an item it finds selected back into view.
TEST(CheckTree, PageKeysMoveTheSelectionByTheRowsInView)
{
    // rows[0] is the root and rows[1] to rows[40] are its files, so a step's row number is also an
    // index into this vector.
    std::vector<HTREEITEM> rows;
    PageRun run([&](ControlPage& page) {
        const int folder = CShellFileInfo::GetFolderIconIndex();
        rows.push_back(page.tree.InsertItem(L"ROOT", folder, folder, TVI_ROOT));
        for (int i = 0; i < 40; ++i)
            rows.push_back(page.AddEntry(L"file" + std::to_wstring(i) + L".txt", rows.front()));
        page.tree.Expand(rows.front(), TVE_EXPAND);
    });
    auto& d = run.driver();
    const HWND tree = run.page().tree.m_hWnd;
    const auto look = [&] {
        ui::TreeLook seen;
        run.OnUi([&] { seen = ui::GetTreeLook(tree); });
        return seen;
    };
    const int page = look().pageRows;
    const int count = static_cast<int>(rows.size());
    ASSERT_GE(page, 3);
    // With the root expanded, all 41 items are visible rows.
    ASSERT_EQ(look().rowCount, count);
    ASSERT_GT(count, 3 * page) << "the tree shows too much of itself to page through";
    d.ClickTreeItem(kTree, rows.front());
    int selected = 0;
    // Each step gives a key and the row and top row expected after it, starting from the root
    // selected at row 0.
    for (const KeyStep& step : PageKeySteps(page, count)) {
        SCOPED_TRACE(testing::Message() << "key " << step.key << " from row " << selected);
        run.page().received.clear();
        d.TreeKey(kTree, step.key);
        EXPECT_EQ(d.TreeSelection(kTree), rows[static_cast<std::size_t>(step.row)]);
        EXPECT_EQ(look().topRow, step.top);
        // The page hears one TVN_SELCHANGEDW only when the selection actually moves. A key that
        // leaves it in place, such as Page Up at the top, sends none.
        EXPECT_EQ(run.page().Count(TVN_SELCHANGEDW), step.row != selected ? 1 : 0);
        if (step.row != selected && !run.page().received.empty()) {
            EXPECT_EQ(run.page().received.back().item, rows[static_cast<std::size_t>(step.row)]);
        }
        selected = step.row;
    }
    // The first item selected, the view scrolled to the end: Home brings
    // it back into view, with nothing to tell.
    run.OnUi([&] { SendMessageW(tree, WM_VSCROLL, SB_BOTTOM, 0); });
    ASSERT_GT(look().topRow, 0);
    run.page().received.clear();
    d.TreeKey(kTree, VK_HOME);
    EXPECT_EQ(look().topRow, 0);
    EXPECT_EQ(d.TreeSelection(kTree), rows.front());
    // Home finds the first row already selected, so it only scrolls and tells the page nothing.
    EXPECT_EQ(run.page().Count(TVN_SELCHANGEDW), 0);
}

TEST(CheckTree, DeletionKeepsTheCountsRight)
{
    PageRun run(fillSample);
    auto& d = run.driver();
    auto& tree = run.page().tree;
    HTREEITEM root = d.TreeItemAt(kTree, {L"ROOT"});
    HTREEITEM docs = d.TreeItemAt(kTree, {L"ROOT", L"Docs"});
    // Docs is expanded so a.txt and Old exist as items with records.
    d.ClickTreeItem(kTree, docs, TreePart::Button);
    HTREEITEM a = d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"a.txt"});
    HTREEITEM old = d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"Old"});
    d.ClickTreeItem(kTree, a, TreePart::CheckBox);

    // ROOT has Docs(a, b, Old(placeholder)) and Pics(placeholder): 7 below.
    ASSERT_EQ(tree.GetItemDataRecord(root)->descendantCount, 7);
    // Only a.txt is checked, so the root counts one checked descendant.
    EXPECT_EQ(tree.GetItemDataRecord(root)->checkedCount, 1);

    // A branch: Old and its placeholder go, the counts follow.
    run.OnUi([&] { tree.DeleteItem(old); });
    // Old and its placeholder go: the root drops from 7 to 5, and Docs from 4 to 2.
    EXPECT_EQ(tree.GetItemDataRecord(root)->descendantCount, 5);
    EXPECT_EQ(tree.GetItemDataRecord(docs)->descendantCount, 2);
    // A deleted item no longer yields a record.
    EXPECT_EQ(tree.GetItemDataRecord(old), nullptr);

    // The checked leaf: its ancestors count one checked item less.
    run.OnUi([&] { tree.DeleteItem(a); });
    // Removing a.txt takes the root to 4 descendants and clears the checked counts up the chain.
    // The tree then holds ROOT, Docs, b.txt, Pics and Pics' placeholder: 5 items.
    EXPECT_EQ(tree.GetItemDataRecord(root)->descendantCount, 4);
    EXPECT_EQ(tree.GetItemDataRecord(root)->checkedCount, 0);
    EXPECT_EQ(tree.GetItemDataRecord(docs)->checkedCount, 0);
    EXPECT_EQ(d.TreeItemCount(kTree), 5);

    run.OnUi([&] { tree.DeleteAllItems(); });
    EXPECT_EQ(d.TreeItemCount(kTree), 0);
    EXPECT_EQ(tree.GetItemDataRecord(root), nullptr);

    // Initialize empties a filled tree and brings back its defaults.
    run.OnUi([&] {
        // The sample is filled and propagation switched on only to show that Initialize undoes
        // both.
        fillSample(run.page());
        tree.checkPropagation = TRUE;
        tree.Initialize();
    });
    EXPECT_EQ(d.TreeItemCount(kTree), 0);
    EXPECT_EQ(tree.checkPropagation, FALSE);
    EXPECT_EQ(tree.toolTips, TRUE);
    // Initialize also installs the 17-cell check-box strip as the state image list.
    EXPECT_EQ(ImageList_GetImageCount(tree.GetImageList(TVSIL_STATE)), 17);
}

// A worker fills the tree through the control while the user-interface
// thread keeps answering the test's reads.
TEST(CheckTree, AWorkerInsertsManyItemsWhileTheTreeIsRead)
{
    PageRun run;
    constexpr int kFolders = 100;
    constexpr int kFiles = 999;
    // The job is shared with the worker thread. done is atomic and set last, so the reading loop
    // ends only after every insert.
    struct Job {
        CCheckTreeCtrl* tree;
        std::atomic<bool> done{false};
    } job{&run.page().tree};
    // The captureless lambda converts to the plain thread function that AfxBeginThread takes.
    AfxBeginThread(
        [](LPVOID parameter) -> UINT {
            auto* j = static_cast<Job*>(parameter);
            const int folder = CShellFileInfo::GetFolderIconIndex();
            HTREEITEM root = j->tree->InsertItem(L"ROOT", folder, folder, TVI_ROOT);
            for (int f = 0; f < kFolders; ++f) {
                HTREEITEM dir = j->tree->InsertItem((L"dir" + std::to_wstring(f)).c_str(), folder, folder, root);
                for (int i = 0; i < kFiles; ++i) {
                    // Odd-numbered files end in .jpg and even ones in .txt, so file998 is a .txt.
                    const std::wstring name = L"file" + std::to_wstring(i) + (i % 2 ? L".jpg" : L".txt");
                    const int icon = CShellFileInfo::GetFileIconIndex(name, TRUE);
                    HTREEITEM item = j->tree->InsertItem(name.c_str(), icon, icon, dir);
                    // Item data numbers the files across folders: dir99's file998 gets 99 × 999 +
                    // 998 = 99,899.
                    j->tree->SetItemData(item, static_cast<DWORD_PTR>(f * kFiles + i));
                    // Every seventh file is made red. 994 = 7 × 142 is red, while 998 leaves
                    // remainder 4 and keeps the default colour.
                    if (i % 7 == 0)
                        j->tree->SetItemTextColor(item);
                }
            }
            j->tree->Expand(root, TVE_EXPAND);
            j->done = true;
            return 0;
        },
        &job);
    int reads = 0;
    int lastCount = 0;
    // The count read from the user-interface thread must never shrink while the worker inserts.
    while (!job.done) {
        const int count = run.driver().TreeItemCount(kTree);
        EXPECT_GE(count, lastCount);
        lastCount = count;
        run.driver().TreeChildren(kTree);
        ++reads;
    }
    run.driver().WaitForWorkers();
    EXPECT_GT(reads, 0);
    // One root plus 100 folders of 1 + 999 items each gives 100,001 items.
    EXPECT_EQ(run.driver().TreeItemCount(kTree), 1 + kFolders * (1 + kFiles));
    HTREEITEM root = run.driver().TreeItemAt(kTree, {L"ROOT"});
    EXPECT_EQ(run.page().tree.GetItemDataRecord(root)->descendantCount, kFolders * (1 + kFiles));
    HTREEITEM last = run.driver().TreeItemAt(kTree, {L"ROOT", L"dir99", L"file998.txt"});
    const headless::TreeItemSeen seen = run.driver().TreeItem(kTree, last);
    EXPECT_EQ(seen.data, 99 * kFiles + 998);
    EXPECT_EQ(seen.textColor, CLR_DEFAULT);
    EXPECT_EQ(run.driver().TreeItem(kTree, run.driver().TreeItemAt(kTree, {L"ROOT", L"dir99", L"file994.txt"})).textColor,
              RGB(255, 0, 0));
}

// A chain 1,000 folders deep with 99 files at each level: checking the top
// reaches all 100,000 items and the counts hold at every level.
TEST(CheckTree, PropagationOverADeepLargeTree)
{
    PageRun run;
    constexpr int kDepth = 1000;
    constexpr int kFilesPerLevel = 99;
    std::vector<HTREEITEM> chain;
    std::vector<HTREEITEM> lastFiles;
    auto& tree = run.page().tree;
    run.OnUi([&] {
        // Each new folder goes under the one before, starting at the top level, which builds a
        // chain 1,000 deep.
        HTREEITEM parent = TVI_ROOT;
        for (int level = 0; level < kDepth; ++level) {
            parent = tree.InsertItem(L"dir", 3, 3, parent);
            chain.push_back(parent);
            HTREEITEM file = nullptr;
            for (int i = 0; i < kFilesPerLevel; ++i)
                file = tree.InsertItem(L"f.txt", 1, 1, parent);
            lastFiles.push_back(file);
        }
    });
    // 1,000 levels of one folder and 99 files make 100,000 items.
    ASSERT_EQ(run.driver().TreeItemCount(kTree), kDepth * (1 + kFilesPerLevel));
    const auto started = std::chrono::steady_clock::now();
    run.OnUi([&] { tree.SetCheck(chain.front(), TRUE); });
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_EQ(tree.GetCheckedCount(), kDepth * (1 + kFilesPerLevel));
    // This samples levels 0, 111, … 999.
    for (int level = 0; level < kDepth; level += 111) {
        const CHECKTREEDATA* record = tree.GetItemDataRecord(chain[static_cast<std::size_t>(level)]);
        // A folder at level L has (1000 − L) × 100 − 1 items below it. Level 0 has 99,999; level
        // 999 has just its 99 files.
        EXPECT_EQ(record->descendantCount, (kDepth - level) * (1 + kFilesPerLevel) - 1);
        EXPECT_EQ(record->checkedCount, record->descendantCount);
        EXPECT_EQ(tree.GetStateImageIndex(chain[static_cast<std::size_t>(level)]), kChecked);
    }

    // Unchecking one file at the bottom leaves every folder of the chain
    // partly checked: each counts the file and the folders below it, now
    // partly checked themselves, as unchecked.
    run.OnUi([&] { tree.SetCheck(lastFiles.back(), FALSE); });
    for (int level = 0; level < kDepth; level += 111) {
        const CHECKTREEDATA* record = tree.GetItemDataRecord(chain[static_cast<std::size_t>(level)]);
        // At level L, the file and the 999 − L partly checked folders below count as unchecked,
        // which is 1000 − L in all. Level 999 gives 99 − 1 = 98; level 0 gives 99,999 − 1,000.
        EXPECT_EQ(record->checkedCount, record->descendantCount - (kDepth - level));
        EXPECT_EQ(tree.GetStateImageIndex(chain[static_cast<std::size_t>(level)]), kPartly);
        EXPECT_FALSE(tree.GetCheck(chain[static_cast<std::size_t>(level)]));
    }
    EXPECT_EQ(tree.GetStateImageIndex(chain.back()), kPartly);
}

} // namespace

namespace {

// What the tooltip shows after a mouse move over the start of the item's
// label, and how many messages it was relayed so far.
std::pair<std::wstring, LRESULT> hoverLabel(PageRun& run, HTREEITEM item)
{
    std::pair<std::wstring, LRESULT> seen;
    HWND tree = run.page().tree.m_hWnd;
    POINT point{};
    run.OnUi([&] {
        // The point lies 10 pixels into the item's label, at its vertical middle; it stays at 0,0
        // if the item is not a visible row.
        for (const ui::TreeRow& row : ui::VisibleTreeRows(tree))
            if (row.item == item)
                point = POINT{row.label.left + 10, (row.label.top + row.label.bottom) / 2};
    });
    // The move is posted and the test waits for idle, so the tree handles it as real mouse input
    // before the tooltip is read.
    PostMessageW(tree, WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    run.driver().WaitUntilIdle();
    run.OnUi([&] {
        HWND tip = run.page().tree.toolTipCtrl->m_hWnd;
        wchar_t text[128] = {};
        // The text the tooltip shows, read into a 128-character buffer, and the number of messages
        // relayed to it.
        SendMessageW(tip, TTM_GETSHOWNTEXT, 128, reinterpret_cast<LPARAM>(text));
        seen = {text, SendMessageW(tip, TTM_GETRELAYCOUNT, 0, 0)};
    });
    return seen;
}

TEST(CheckTree, ACutOffLabelShowsATooltipOnlyWhileTooltipsAreOn)
{
    // The name is 34 + 60 + 4 = 98 characters, too wide for the tree's width.
    const std::wstring longName = L"a name far too long for the tree, " + std::wstring(60, L'x') + L".txt";
    PageRun run([&](ControlPage& page) { page.tree.InsertItem(longName.c_str(), 1, 1, TVI_ROOT); });
    HTREEITEM item = run.driver().TreeItemAt(kTree, {longName});

    // The pages' setting: no tooltip, yet the control hears every message.
    const auto [offText, offRelayed] = hoverLabel(run, item);
    // Tooltips are off: nothing is shown, yet the mouse move was still relayed.
    EXPECT_EQ(offText, L"");
    EXPECT_GE(offRelayed, 1);

    run.OnUi([&] {
        run.page().tree.toolTips = TRUE;
        // Tooltips are switched on, and rebuildToolTips is set alongside them.
        run.page().tree.rebuildToolTips = TRUE;
    });
    const auto [onText, onRelayed] = hoverLabel(run, item);
    // The tooltip shows the first 78 of the 98 characters.
    EXPECT_EQ(onText, longName.substr(0, 78));
    EXPECT_GT(onRelayed, offRelayed);
}

} // namespace

namespace {

// The pages rely on it: expanding in code tells the parent only until the
// item was first expanded, while the user's expansions always tell it.
TEST(CheckTree, ExpansionInCodeIsToldOnlyUntilTheFirstExpansion)
{
    PageRun run(fillSample);
    auto& d = run.driver();
    HTREEITEM docs = d.TreeItemAt(kTree, {L"ROOT", L"Docs"});
    const struct {
        const char* step;
        bool byUser;
        UINT code;
        bool told;
        bool expandedAfter;
    } steps[] = {
        {"first expansion in code", false, TVE_EXPAND, true, true},
        {"collapse in code", false, TVE_COLLAPSE, false, false},
        {"expand in code again", false, TVE_EXPAND, false, true},
        {"the user collapses", true, 0, true, false},
        {"the user expands", true, 0, true, true},
    };
    // Steps run in order on the same item, so each depends on the expansions before it.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        run.page().received.clear();
        // The user's path clicks the expand button, which toggles the item.
        if (s.byUser)
            d.ClickTreeItem(kTree, docs, TreePart::Button);
        else
            run.OnUi([&] { run.page().tree.Expand(docs, s.code); });
        // TVN_ITEMEXPANDINGW reaches the page for the first expansion in code and for every user
        // toggle, but not for later expansions in code.
        EXPECT_EQ(run.page().Count(TVN_ITEMEXPANDINGW), s.told ? 1 : 0);
        EXPECT_EQ(d.TreeItem(kTree, docs).expanded, s.expandedAfter);
    }
    // Across all five steps the folder is filled only once.
    EXPECT_EQ(run.page().fills, 1);
}

TEST(CheckTree, ABranchExpandsAndCollapsesToItsDeepestFolder)
{
    PageRun run(fillSample);
    auto& d = run.driver();
    HTREEITEM root = d.TreeItemAt(kTree, {L"ROOT"});
    const std::vector<std::vector<std::wstring>> folders = {
        {L"ROOT"}, {L"ROOT", L"Docs"}, {L"ROOT", L"Docs", L"Old"}, {L"ROOT", L"Pics"}};

    // ExpandBranch reaches the deepest folder, Old, and fills it on the way, so x.jpg now exists.
    run.OnUi([&] { run.page().tree.ExpandBranch(root); });
    for (const auto& path : folders)
        EXPECT_TRUE(d.TreeItem(kTree, d.TreeItemAt(kTree, path)).expanded) << path.size();
    EXPECT_NE(d.TreeItemAt(kTree, {L"ROOT", L"Docs", L"Old", L"x.jpg"}), nullptr);

    // CollapseBranch collapses every folder in the branch, not only the root.
    run.OnUi([&] { run.page().tree.CollapseBranch(root); });
    for (const auto& path : folders)
        EXPECT_FALSE(d.TreeItem(kTree, d.TreeItemAt(kTree, path)).expanded) << path.size();
}

} // namespace
