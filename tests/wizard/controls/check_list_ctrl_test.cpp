// The file list's header check box, driven as a user would.
#include "control_test_page.h"

#include "platform/ui/list_view.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace control_test;

constexpr int kUncheckedBox = 1;
constexpr int kCheckedBox = 2;

void addRows(ControlPage& page, int count)
{
    for (int i = 0; i < count; ++i) {
        const int row = page.list.InsertItem(i, (L"file" + std::to_wstring(i)).c_str());
        page.list.SetItemText(row, 4, L"1.00 KB");
    }
}

TEST(CheckList, TheHeaderBoxChecksAndUnchecksEveryRow)
{
    PageRun run([](ControlPage& page) { addRows(page, 5); });
    auto& d = run.driver();
    ASSERT_EQ(d.ListColumns(kList).size(), 6u);
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kUncheckedBox);
    EXPECT_EQ(d.ListRowTexts(kList, 3)[0], L"file3");
    EXPECT_EQ(d.ListRowTexts(kList, 3)[4], L"1.00 KB");

    d.ClickListHeader(kList, 0);
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kCheckedBox);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(d.ListCheck(kList, row), 2) << row;

    // Unchecking one row turns the header box off; checking it again on.
    d.ClickListRow(kList, 2, true);
    EXPECT_EQ(d.ListCheck(kList, 2), 1);
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kUncheckedBox);
    d.ClickListRow(kList, 2, true);
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kCheckedBox);

    d.ClickListHeader(kList, 0);
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kUncheckedBox);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(d.ListCheck(kList, row), 1) << row;

    // Another column's header changes nothing.
    d.ClickListHeader(kList, 3);
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kUncheckedBox);
    EXPECT_EQ(d.ListCheck(kList, 0), 1);

    // A second set-up keeps the state.
    run.OnUi([&] { run.page().list.InitHeaderCheckBox(); });
    d.ClickListHeader(kList, 0);
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kCheckedBox);
    EXPECT_EQ(d.ListCheck(kList, 4), 2);
}

TEST(CheckList, OnAnEmptyListTheHeaderBoxOnlyToggles)
{
    PageRun run;
    auto& d = run.driver();
    d.ClickListHeader(kList, 0);
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kCheckedBox);
    EXPECT_EQ(d.ListRowCount(kList), 0);
    d.ClickListHeader(kList, 0);
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kUncheckedBox);
}

TEST(CheckList, SelectingARowReevaluatesTheHeaderBox)
{
    PageRun run([](ControlPage& page) {
        addRows(page, 3);
        for (int row = 0; row < 3; ++row)
            page.list.SetItemState(row, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    });
    auto& d = run.driver();
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kCheckedBox);
    run.OnUi([&] { run.page().list.SetItemState(1, INDEXTOSTATEIMAGEMASK(1), LVIS_STATEIMAGEMASK); });
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kUncheckedBox);
    run.OnUi([&] { run.page().list.SetItemState(1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK); });
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kCheckedBox);
    // A selection is a state change too and keeps the rule.
    d.ClickListRow(kList, 2);
    EXPECT_EQ(d.ListHeaderImage(kList, 0), kCheckedBox);
    EXPECT_EQ(run.page().list.GetNextItem(-1, LVNI_SELECTED), 2);
}

// Home, End, Page Down and Page Up move the selection, a page being the
// rows in view, and scroll it into view; the page hears of each row that
// gains or loses the selection, as with Up and Down.
TEST(CheckList, HomeEndAndPageKeysMoveTheSelectionByTheRowsInView)
{
    constexpr int kRows = 40;
    PageRun run([](ControlPage& page) { addRows(page, kRows); });
    auto& d = run.driver();
    const HWND list = run.page().list.m_hWnd;
    const auto look = [&] {
        ui::ListLook seen;
        run.OnUi([&] { seen = ui::GetListLook(list); });
        return seen;
    };
    const int page = look().pageRows;
    ASSERT_GE(page, 3);
    ASSERT_GT(kRows, 3 * page) << "the list shows too much of itself to page through";
    d.ClickListRow(kList, 0);
    int selected = 0;
    for (const KeyStep& step : PageKeySteps(page, kRows)) {
        SCOPED_TRACE(testing::Message() << "key " << step.key << " from row " << selected);
        run.page().received.clear();
        d.ListKey(kList, step.key);
        EXPECT_EQ(run.page().list.GetNextItem(-1, LVNI_SELECTED), step.row);
        EXPECT_EQ(run.page().list.GetNextItem(-1, LVNI_FOCUSED), step.row);
        EXPECT_EQ(run.page().list.GetNextItem(step.row, LVNI_SELECTED), -1) << "one row selected";
        EXPECT_EQ(look().topIndex, step.top);
        std::vector<std::pair<int, bool>> changes;
        for (const Received& r : run.page().received)
            if (r.message == LVN_ITEMCHANGED)
                changes.emplace_back(static_cast<int>(r.wParam), (r.lParam & LVIS_SELECTED) != 0);
        using Changes = std::vector<std::pair<int, bool>>;
        const Changes moved{{selected, false}, {step.row, true}};
        EXPECT_EQ(changes, step.row == selected ? Changes{} : moved);
        selected = step.row;
    }
    // The first row selected, the view scrolled to the end: Home brings it
    // back into view.
    run.OnUi([&] { SendMessageW(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, kRows), 0); });
    ASSERT_GT(look().topIndex, 0);
    d.ListKey(kList, VK_HOME);
    EXPECT_EQ(look().topIndex, 0);
    EXPECT_EQ(run.page().list.GetNextItem(-1, LVNI_SELECTED), 0);
}

} // namespace
