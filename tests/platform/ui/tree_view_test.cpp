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

// Images, selected images, text colours, state and the children an item
// claims, as inserted and as changed: an image changed alone leaves the
// selected image as it was and the other way round; tens of thousands of
// distinct colours each stay with their item, through deletions and an
// emptied tree.
TEST_F(TreeView, ItemFieldsHoldTheirValuesThroughChanges)
{
    const HWND tree = makeTree();
    ASSERT_NE(tree, nullptr);
    struct Fields {
        int image;
        int selectedImage;
        UINT state;
        bool claimsChildren;
    };
    auto fieldsOf = [&](HTREEITEM item) {
        TVITEMW request;
        request.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN;
        request.hItem = item;
        request.stateMask = 0xFFFFFFFF;
        EXPECT_NE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request)), 0);
        return Fields{request.iImage, request.iSelectedImage, request.state, request.cChildren != 0};
    };
    auto colorOf = [&](HTREEITEM item) {
        return static_cast<COLORREF>(SendMessageW(tree, TVM_GETITEMTEXTCOLOR, reinterpret_cast<WPARAM>(item), 0));
    };
    auto setColor = [&](HTREEITEM item, COLORREF color) {
        return SendMessageW(tree, TVM_SETITEMTEXTCOLOR, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(color));
    };
    auto change = [&](HTREEITEM item, UINT mask, int image, int selectedImage, int children) {
        TVITEMW request;
        request.mask = mask;
        request.hItem = item;
        request.iImage = image;
        request.iSelectedImage = selectedImage;
        request.cChildren = children;
        return SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&request));
    };

    struct Case {
        UINT mask;
        int image;
        int selectedImage;
        UINT state;
        int children;
        Fields expected;
    };
    const Case cases[] = {
        {TVIF_TEXT, 5, 6, 0x2000, 1, {0, 0, 0, false}},
        {TVIF_IMAGE | TVIF_SELECTEDIMAGE, 7, 7, 0, 0, {7, 7, 0, false}},
        {TVIF_IMAGE | TVIF_SELECTEDIMAGE, -1, 2147483647, 0, 0, {-1, 2147483647, 0, false}},
        {TVIF_IMAGE, 9, 3, 0, 0, {9, 0, 0, false}},
        {TVIF_SELECTEDIMAGE, 9, 3, 0, 0, {0, 3, 0, false}},
        {TVIF_STATE | TVIF_CHILDREN, 0, 0, 0xF070, 1, {0, 0, 0xF070, true}},
        {TVIF_STATE | TVIF_CHILDREN, 0, 0, 0x1000 | TVIS_SELECTED | TVIS_DROPHILITED, 0, {0, 0, 0x1000, false}},
        // Images past what a small field holds, and its very edges.
        {TVIF_IMAGE | TVIF_SELECTEDIMAGE, 40000, 40000, 0, 0, {40000, 40000, 0, false}},
        {TVIF_IMAGE | TVIF_SELECTEDIMAGE, -32768, -32768, 0, 0, {-32768, -32768, 0, false}},
        {TVIF_IMAGE | TVIF_SELECTEDIMAGE, 32767, -32767, 0, 0, {32767, -32767, 0, false}},
        {TVIF_IMAGE | TVIF_SELECTEDIMAGE, -2147483647 - 1, 5, 0, 0, {-2147483647 - 1, 5, 0, false}},
    };
    std::vector<HTREEITEM> items;
    for (const Case& c : cases) {
        TVINSERTSTRUCTW insert;
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = c.mask | TVIF_TEXT;
        insert.item.pszText = const_cast<LPWSTR>(L"x");
        insert.item.iImage = c.image;
        insert.item.iSelectedImage = c.selectedImage;
        insert.item.state = c.state;
        insert.item.stateMask = 0xFFFFFFFF;
        insert.item.cChildren = c.children;
        items.push_back(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert))));
        ASSERT_NE(items.back(), nullptr);
        const Fields got = fieldsOf(items.back());
        EXPECT_EQ(got.image, c.expected.image) << &c - cases;
        EXPECT_EQ(got.selectedImage, c.expected.selectedImage) << &c - cases;
        EXPECT_EQ(got.state, c.expected.state) << &c - cases;
        EXPECT_EQ(got.claimsChildren, c.expected.claimsChildren) << &c - cases;
        EXPECT_EQ(colorOf(items.back()), CLR_DEFAULT);
    }

    // One of the pair changed alone leaves the other as it was.
    ASSERT_NE(change(items[2], TVIF_IMAGE, 4, 0, 0), 0);
    EXPECT_EQ(fieldsOf(items[2]).image, 4);
    EXPECT_EQ(fieldsOf(items[2]).selectedImage, 2147483647);
    ASSERT_NE(change(items[2], TVIF_SELECTEDIMAGE, 0, 4, 0), 0);
    EXPECT_EQ(fieldsOf(items[2]).selectedImage, 4);
    ASSERT_NE(change(items[2], TVIF_IMAGE, 8, 0, 0), 0);
    EXPECT_EQ(fieldsOf(items[2]).image, 8);
    EXPECT_EQ(fieldsOf(items[2]).selectedImage, 4);
    ASSERT_NE(change(items[1], TVIF_SELECTEDIMAGE, 0, -2, 0), 0);
    EXPECT_EQ(fieldsOf(items[1]).image, 7);
    EXPECT_EQ(fieldsOf(items[1]).selectedImage, -2);
    // A claim of children is taken back; one is made.
    ASSERT_NE(change(items[5], TVIF_CHILDREN, 0, 0, 0), 0);
    EXPECT_FALSE(fieldsOf(items[5]).claimsChildren);
    ASSERT_NE(change(items[0], TVIF_CHILDREN, 0, 0, 1), 0);
    EXPECT_TRUE(fieldsOf(items[0]).claimsChildren);
    // The selected item is drawn with its selected image.
    ASSERT_NE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(items[2])), 0);
    bool drawn = false;
    for (const ui::TreeRow& row : ui::VisibleTreeRows(tree)) {
        if (row.item == items[2]) {
            EXPECT_EQ(row.image, 4);
            drawn = true;
        } else if (row.item == items[1]) {
            EXPECT_EQ(row.image, 7);
        }
    }
    EXPECT_TRUE(drawn);
    // An image kept apart comes back into the node and goes out again; its
    // selected image follows it where it is the same.
    ASSERT_NE(change(items[7], TVIF_IMAGE, 3, 0, 0), 0);
    EXPECT_EQ(fieldsOf(items[7]).image, 3);
    EXPECT_EQ(fieldsOf(items[7]).selectedImage, 40000);
    ASSERT_NE(change(items[7], TVIF_IMAGE | TVIF_SELECTEDIMAGE, 70000, 70000, 0), 0);
    EXPECT_EQ(fieldsOf(items[7]).image, 70000);
    EXPECT_EQ(fieldsOf(items[7]).selectedImage, 70000);
    ASSERT_NE(change(items[10], TVIF_SELECTEDIMAGE, 0, -2147483647 - 1, 0), 0);
    EXPECT_EQ(fieldsOf(items[10]).image, -2147483647 - 1);
    EXPECT_EQ(fieldsOf(items[10]).selectedImage, -2147483647 - 1);
    for (const ui::TreeRow& row : ui::VisibleTreeRows(tree)) {
        if (row.item == items[8]) {
            EXPECT_EQ(row.image, -32768);
        }
    }

    // More distinct colours than any small index counts, each on its own
    // item, some changed again, some items deleted.
    const HTREEITEM parent = items[0];
    constexpr int kColored = 70000;
    std::vector<HTREEITEM> colored;
    for (int i = 0; i < kColored; ++i) {
        colored.push_back(insert(tree, parent, L"c", i));
        ASSERT_NE(colored.back(), nullptr);
        ASSERT_NE(setColor(colored.back(), static_cast<COLORREF>(i * 7 + 1)), 0);
    }
    for (int i = 0; i < kColored; i += 5)
        ASSERT_NE(setColor(colored[static_cast<std::size_t>(i)], i % 2 == 0 ? CLR_DEFAULT : RGB(255, 0, 0)), 0);
    for (int i = 1; i < kColored; i += 1000)
        ASSERT_NE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(colored[static_cast<std::size_t>(i)])), 0);
    const HTREEITEM late = insert(tree, parent, L"late", -1);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(colorOf(late), CLR_DEFAULT);
    for (int i = 0; i < kColored; ++i) {
        const HTREEITEM item = colored[static_cast<std::size_t>(i)];
        if (i % 1000 == 1) {
            EXPECT_EQ(colorOf(item), CLR_DEFAULT) << i;
            continue;
        }
        const COLORREF expected = i % 5 != 0 ? static_cast<COLORREF>(i * 7 + 1) : (i % 2 == 0 ? CLR_DEFAULT : RGB(255, 0, 0));
        ASSERT_EQ(colorOf(item), expected) << i;
    }

    // An emptied tree's new items start with the defaults.
    EXPECT_NE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)), 0);
    const HTREEITEM fresh = insert(tree, TVI_ROOT, L"fresh", 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(colorOf(fresh), CLR_DEFAULT);
    EXPECT_EQ(fieldsOf(fresh).selectedImage, 0);
    ASSERT_NE(setColor(fresh, RGB(1, 2, 3)), 0);
    EXPECT_EQ(colorOf(fresh), RGB(1, 2, 3));
    DestroyWindow(tree);
}

// Texts too long to share a block each take one of their own; when the
// tree can make no more, an insertion or a rename fails and changes
// nothing, and emptying the tree makes room again.
TEST_F(TreeView, ATextThatFindsNoRoomFailsItsInsertion)
{
    const HWND tree = makeTree();
    ASSERT_NE(tree, nullptr);
    const std::wstring longText(17000, L'n');
    const HTREEITEM first = insert(tree, TVI_ROOT, L"item 0", 0);
    ASSERT_NE(first, nullptr);
    UINT inserted = 1;
    HTREEITEM refused = nullptr;
    for (int i = 1; i < 5000; ++i) {
        refused = insert(tree, TVI_ROOT, longText, i);
        if (refused == nullptr)
            break;
        ++inserted;
    }
    EXPECT_EQ(refused, nullptr);
    EXPECT_GT(inserted, 1000u);
    EXPECT_EQ(count(tree), inserted);
    EXPECT_EQ(insert(tree, TVI_ROOT, longText, -1), nullptr);
    EXPECT_EQ(count(tree), inserted);
    // A rename that finds no room leaves the text as it was.
    EXPECT_EQ(rename(tree, first, longText), FALSE);
    EXPECT_EQ(textOf(tree, first), L"item 0");
    const HTREEITEM last = next(tree, first, TVGN_LASTVISIBLE);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(textOf(tree, last), longText);

    EXPECT_NE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)), 0);
    const HTREEITEM again = insert(tree, TVI_ROOT, longText, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(textOf(tree, again), longText);
    DestroyWindow(tree);
}

} // namespace
