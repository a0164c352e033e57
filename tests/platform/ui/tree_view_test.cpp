// The tree view's items as a large tree uses them: handles and links that
// hold while the tree grows by thousands, deleted items and emptied trees
// whose handles find nothing, handles of another tree refused.
#include "platform/backend/headless/headless_backend.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TreeView : public ::testing::Test {
protected:
    void SetUp() override { ui::Initialize(m_backend); }
    void TearDown() override { ui::Shutdown(); }

    static HWND makeTree()
    {
        return CreateWindowExW(0, L"SysTreeView32", L"", WS_POPUP | TVS_HASBUTTONS, 0, 0, 200, 300, nullptr, nullptr,
                               nullptr, nullptr);
    }

    static HTREEITEM insert(HWND tree, HTREEITEM parent, const std::wstring& text, LPARAM data)
    {
        TVINSERTSTRUCTW item;
        item.hParent = parent;
        item.hInsertAfter = TVI_LAST;
        item.item.mask = TVIF_TEXT | TVIF_PARAM;
        item.item.pszText = const_cast<LPWSTR>(text.c_str());
        item.item.lParam = data;
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }

    static HTREEITEM next(HWND tree, HTREEITEM item, WPARAM code)
    {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }

    // The data and text of an item; false when the handle finds none.
    static bool read(HWND tree, HTREEITEM item, LPARAM* data, std::wstring* text)
    {
        wchar_t buffer[64] = {};
        TVITEMW request;
        request.mask = TVIF_PARAM | TVIF_TEXT;
        request.hItem = item;
        request.pszText = buffer;
        request.cchTextMax = 64;
        if (SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request)) == 0)
            return false;
        *data = request.lParam;
        *text = buffer;
        return true;
    }

    // The data of the children of `parent`, in order, each checked against
    // its text.
    static std::vector<LPARAM> children(HWND tree, HTREEITEM parent)
    {
        std::vector<LPARAM> found;
        for (HTREEITEM child = next(tree, parent, TVGN_CHILD); child != nullptr; child = next(tree, child, TVGN_NEXT)) {
            LPARAM data = 0;
            std::wstring text;
            EXPECT_TRUE(read(tree, child, &data, &text));
            EXPECT_EQ(text, L"item " + std::to_wstring(data));
            EXPECT_EQ(next(tree, child, TVGN_PARENT), parent);
            found.push_back(data);
        }
        return found;
    }

    static UINT count(HWND tree) { return static_cast<UINT>(SendMessageW(tree, TVM_GETCOUNT, 0, 0)); }

    headless::HeadlessBackend m_backend{headless::HeadlessBackend::Mode::Unattended, nullptr};
};

TEST_F(TreeView, HandlesAndLinksHoldWhileTheTreeGrowsAndShrinks)
{
    const HWND tree = makeTree();
    ASSERT_NE(tree, nullptr);
    const HTREEITEM root = insert(tree, TVI_ROOT, L"item 0", 0);
    ASSERT_NE(root, nullptr);
    constexpr int kItems = 3000;
    std::vector<HTREEITEM> items;
    for (int i = 1; i <= kItems; ++i) {
        items.push_back(insert(tree, root, L"item " + std::to_wstring(i), i));
        ASSERT_NE(items.back(), nullptr);
    }
    EXPECT_EQ(count(tree), static_cast<UINT>(kItems + 1));
    std::vector<LPARAM> expected;
    for (int i = 1; i <= kItems; ++i)
        expected.push_back(i);
    EXPECT_EQ(children(tree, root), expected);
    // The first handles still find their items after all that growth.
    LPARAM data = 0;
    std::wstring text;
    ASSERT_TRUE(read(tree, items.front(), &data, &text));
    EXPECT_EQ(data, 1);

    // Every third item goes; its handle finds nothing any more.
    expected.clear();
    for (int i = 1; i <= kItems; ++i) {
        if (i % 3 == 0)
            EXPECT_NE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(items[i - 1])), 0);
        else
            expected.push_back(i);
    }
    EXPECT_EQ(children(tree, root), expected);
    EXPECT_FALSE(read(tree, items[2], &data, &text));
    EXPECT_EQ(count(tree), static_cast<UINT>(kItems - kItems / 3 + 1));

    // An emptied tree takes new items; no old handle finds one of them.
    EXPECT_NE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)), 0);
    EXPECT_EQ(count(tree), 0u);
    EXPECT_EQ(next(tree, nullptr, TVGN_ROOT), nullptr);
    const HTREEITEM fresh = insert(tree, TVI_ROOT, L"item 7", 7);
    ASSERT_NE(fresh, nullptr);
    for (const HTREEITEM old : {root, items[0], items[1], items[kItems - 1]})
        EXPECT_FALSE(read(tree, old, &data, &text));
    ASSERT_TRUE(read(tree, fresh, &data, &text));
    EXPECT_EQ(text, L"item 7");
    EXPECT_EQ(count(tree), 1u);

    // Another tree's handles are refused, as parents too.
    const HWND other = makeTree();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(read(other, fresh, &data, &text));
    EXPECT_EQ(insert(other, fresh, L"item 9", 9), nullptr);
    DestroyWindow(other);
    DestroyWindow(tree);
}

} // namespace
