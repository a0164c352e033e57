// The report list's columns as the user handles them: columns wider than
// the list scroll sideways (the cells, the check boxes and the header move
// together, and the scroll bars take their room from the rows), a header
// divider dragged sets its column's width, and a double click on it fits
// the column to its widest text.
#include "platform/backend/headless/headless_backend.h"
#include "platform/ui/list_view.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 120;

class ListView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Initialize(m_backend);
        m_list = CreateWindowExW(0, L"SysListView32", L"", WS_POPUP | WS_VISIBLE | LVS_REPORT, 0, 0, kWidth, kHeight, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(m_list, nullptr);
        SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        const wchar_t* names[] = {L"Name", L"Size", L"Attribute"};
        const int widths[] = {120, 80, 70};
        for (int i = 0; i < 3; ++i) {
            LVCOLUMNW column;
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = const_cast<LPWSTR>(names[i]);
            column.cx = widths[i];
            SendMessageW(m_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
        }
    }
    void TearDown() override { ui::Shutdown(); }

    void addRow(const std::wstring& name, const std::wstring& attributes)
    {
        LVITEMW item;
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = const_cast<LPWSTR>(name.c_str());
        const int row = static_cast<int>(SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        LVITEMW sub;
        sub.iSubItem = 2;
        sub.pszText = const_cast<LPWSTR>(attributes.c_str());
        SendMessageW(m_list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
    }

    HWND header() const { return reinterpret_cast<HWND>(SendMessageW(m_list, LVM_GETHEADER, 0, 0)); }
    int width(int column) const { return static_cast<int>(SendMessageW(m_list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0)); }
    RECT headerPlace() const
    {
        RECT r;
        GetWindowRect(header(), &r);
        return r;
    }
    void mouse(HWND window, UINT message, int x, WPARAM buttons)
    {
        SendMessageW(window, message, buttons, MAKELPARAM(x, 5));
    }

    headless::HeadlessBackend m_backend{headless::HeadlessBackend::Mode::Unattended, nullptr};
    HWND m_list = nullptr;
};

TEST_F(ListView, ColumnsWiderThanTheListScrollSideways)
{
    for (int i = 0; i < 3; ++i)
        addRow(L"file" + std::to_wstring(i), L"-A");
    ui::ListLook look = ui::GetListLook(m_list);
    ASSERT_TRUE(look.horizontalBar);
    EXPECT_FALSE(look.verticalBar);
    EXPECT_EQ(look.contentWidth, 270);
    EXPECT_EQ(look.viewWidth, kWidth);
    // The bar takes its room from the rows: what is left holds whole rows.
    EXPECT_EQ(look.pageRows, (kHeight - look.headerHeight - look.barExtent) / look.itemHeight);

    SendMessageW(m_list, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50), 0);
    look = ui::GetListLook(m_list);
    EXPECT_EQ(look.scrollX, 50);
    EXPECT_EQ(headerPlace().left, -50) << "the header moves with the columns";
    EXPECT_EQ(headerPlace().right, kWidth);
    std::vector<ui::ListRow> rows = ui::VisibleListRows(m_list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cells[0].left, -50);
    EXPECT_EQ(rows[0].cells[2].right, 220);
    EXPECT_EQ(rows[0].stateIcon.left, 2 - 50) << "the check box moves with its column";
    // A click lands on the cell shown under it.
    LVHITTESTINFO hit;
    hit.pt = POINT{150, static_cast<LONG>(rows[1].row.top) + 3};
    SendMessageW(m_list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.iItem, 1);
    EXPECT_EQ(hit.iSubItem, 2);

    // No further than the last column's end; a line step; back to the start.
    SendMessageW(m_list, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
    EXPECT_EQ(ui::GetListLook(m_list).scrollX, 70);
    EXPECT_EQ(ui::VisibleListRows(m_list)[0].cells[2].right, kWidth);
    SendMessageW(m_list, WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    EXPECT_LT(ui::GetListLook(m_list).scrollX, 70);
    SendMessageW(m_list, WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
    EXPECT_EQ(ui::GetListLook(m_list).scrollX, 0);

    // Enough rows for a vertical bar too: it narrows what the columns see.
    for (int i = 3; i < 20; ++i)
        addRow(L"file" + std::to_wstring(i), L"-A");
    look = ui::GetListLook(m_list);
    EXPECT_TRUE(look.verticalBar);
    EXPECT_EQ(look.viewWidth, kWidth - look.barExtent);
    SendMessageW(m_list, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
    EXPECT_EQ(ui::GetListLook(m_list).scrollX, 270 - (kWidth - look.barExtent));
    EXPECT_EQ(headerPlace().right, kWidth - look.barExtent);
    // Narrowed columns that fit leave nothing to scroll.
    SendMessageW(m_list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(20, 0));
    look = ui::GetListLook(m_list);
    EXPECT_FALSE(look.horizontalBar);
    EXPECT_EQ(look.scrollX, 0);
    EXPECT_EQ(headerPlace().left, 0);
}

TEST_F(ListView, ADividerDraggedOrDoubleClickedSetsItsColumn)
{
    addRow(L"a-rather-long-file-name.txt", L"-A");
    addRow(L"b.txt", L"RHSA");
    const HWND h = header();
    EXPECT_EQ(ui::HeaderDividerAt(h, 119), 0);
    EXPECT_EQ(ui::HeaderDividerAt(h, 121), 0);
    EXPECT_EQ(ui::HeaderDividerAt(h, 60), -1);
    EXPECT_EQ(ui::HeaderDividerAt(h, 199), 1);

    // Dragged from just left of the divider: the column follows the pointer.
    mouse(h, WM_LBUTTONDOWN, 118, MK_LBUTTON);
    mouse(h, WM_MOUSEMOVE, 150, MK_LBUTTON);
    EXPECT_EQ(width(0), 152) << "the column follows while the button is held";
    EXPECT_EQ(ui::VisibleListRows(m_list)[0].cells[1].left, 152);
    mouse(h, WM_LBUTTONUP, 98, 0);
    EXPECT_EQ(width(0), 100);
    // Once released, moves change nothing.
    mouse(h, WM_MOUSEMOVE, 40, 0);
    EXPECT_EQ(width(0), 100);
    // A divider is not dragged below nothing.
    mouse(h, WM_LBUTTONDOWN, 100, MK_LBUTTON);
    mouse(h, WM_LBUTTONUP, -30, 0);
    EXPECT_EQ(width(0), 0);
    // Right of a divider that ends a column narrowed to nothing: that
    // column, so it can be widened again.
    mouse(h, WM_LBUTTONDOWN, 1, MK_LBUTTON);
    mouse(h, WM_LBUTTONUP, 61, 0);
    EXPECT_EQ(width(0), 60);

    // A double click on the Attribute column's right divider fits it to the
    // widest of its cells, as the backend measures them.
    const int attributeRight = 60 + 80 + 70;
    mouse(h, WM_LBUTTONDBLCLK, attributeRight - 1, MK_LBUTTON);
    EXPECT_EQ(width(2), ui::GenericTextWidth(L"RHSA") + 2 * ui::kListCellMargin);
    // The first column's fit keeps room for its check box.
    mouse(h, WM_LBUTTONDBLCLK, 59, MK_LBUTTON);
    EXPECT_EQ(width(0), 2 + 16 + 2 + 2 * ui::kListFirstCellMargin + ui::GenericTextWidth(L"a-rather-long-file-name.txt"));
    // A column with no text fits its header.
    SendMessageW(m_list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE, 0));
    EXPECT_EQ(width(1), ui::GenericTextWidth(L"Size") + 2 * ui::kListCellMargin);

    // A double click inside a column is no divider's.
    const int before = width(1);
    mouse(h, WM_LBUTTONDBLCLK, width(0) + 5, MK_LBUTTON);
    EXPECT_EQ(width(1), before);
}

} // namespace
