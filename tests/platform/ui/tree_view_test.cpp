// The tree view's items as a large tree uses them: handles and links that
// hold while the tree grows by thousands, deleted items and emptied trees
// whose handles find nothing, handles of another tree refused; texts that
// hold through renames, deletions and the tree's reuse of their room.
#include "platform/backend/headless/headless_backend.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"

#include <gtest/gtest.h>

#include <cstdint>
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

    static BOOL rename(HWND tree, HTREEITEM item, const std::wstring& text)
    {
        TVITEMW change;
        change.mask = TVIF_TEXT;
        change.hItem = item;
        change.pszText = const_cast<LPWSTR>(text.c_str());
        return static_cast<BOOL>(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change)));
    }

    // The whole text of an item, however long.
    static std::wstring textOf(HWND tree, HTREEITEM item)
    {
        std::vector<wchar_t> buffer(20000, L'?');
        TVITEMW request;
        request.mask = TVIF_TEXT;
        request.hItem = item;
        request.pszText = buffer.data();
        request.cchTextMax = static_cast<int>(buffer.size());
        if (SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request)) == 0)
            return L"<none>";
        return buffer.data();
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

// Texts renamed over and over, long and empty ones, deleted items among
// them, with characters below 256 only (kept a byte each) and beyond (kept
// whole) side by side: each item keeps exactly its latest text while the
// room of the texts let go is taken back; a handle whose number passes
// what the tree can count finds nothing.
TEST_F(TreeView, TextsHoldThroughRenamesDeletionsAndLongNames)
{
    const HWND tree = makeTree();
    ASSERT_NE(tree, nullptr);
    const HTREEITEM root = insert(tree, TVI_ROOT, L"", 0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(textOf(tree, root), L"");
    constexpr int kItems = 2000;
    std::vector<HTREEITEM> items;
    std::vector<std::wstring> texts;
    for (int i = 0; i < kItems; ++i) {
        texts.push_back(L"item " + std::to_wstring(i));
        items.push_back(insert(tree, root, texts.back(), i));
        ASSERT_NE(items.back(), nullptr);
    }
    const std::wstring longText = std::wstring(15000, L'x') + L"end";
    const std::wstring endings[] = {L"", L" caf\u00e9 \u00ff", L" \u65e5\u672c", L" \U0001F600", L" \u0100",
                                    L" \u00e9\u00e9\u00e9"};
    for (int round = 0; round < 12; ++round) {
        for (int i = round % 3; i < kItems; i += 3) {
            const std::wstring& ending = endings[static_cast<std::size_t>(i + round) % std::size(endings)];
            std::wstring text;
            if (i % 97 == 0)
                text = longText + std::to_wstring(round) + ending;
            else if (i % 89 == 0)
                text = L"";
            else
                text = L"renamed " + std::to_wstring(round) + L" of item " + std::to_wstring(i) + ending;
            ASSERT_TRUE(rename(tree, items[static_cast<std::size_t>(i)], text));
            texts[static_cast<std::size_t>(i)] = text;
        }
        // Some items go, others come in their stead.
        if (round % 4 == 1) {
            for (int i = round; i < kItems; i += 50) {
                EXPECT_NE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(items[static_cast<std::size_t>(i)])), 0);
                texts[static_cast<std::size_t>(i)] = L"new " + std::to_wstring(round) + L"/" + std::to_wstring(i);
                items[static_cast<std::size_t>(i)] = insert(tree, root, texts[static_cast<std::size_t>(i)], i);
            }
        }
        for (int i = 0; i < kItems; ++i)
            ASSERT_EQ(textOf(tree, items[static_cast<std::size_t>(i)]), texts[static_cast<std::size_t>(i)]) << "round " << round << ", item " << i;
    }
    EXPECT_EQ(textOf(tree, root), L"");
    EXPECT_EQ(count(tree), static_cast<UINT>(kItems + 1));

    const auto forged = reinterpret_cast<HTREEITEM>(reinterpret_cast<std::uintptr_t>(items.front()) | (std::uintptr_t{1} << 33));
    EXPECT_EQ(textOf(tree, forged), L"<none>");
    DestroyWindow(tree);
}

} // namespace
