// CCheckTreeCtrl: the tree of the results and raw-recovery pages. It keeps
// one record per item (CHECKTREEDATA) beside the tree view's own item
// data, draws tri-state check boxes from its own state images, propagates
// a check to the branch and the ancestors, colours items, and tells its
// parent of label clicks and its other events.
//
// Workers insert items from their own threads: every operation of this
// class runs on the user-interface thread (a call from another thread is
// carried there while the caller waits), so the records and their map are
// only ever touched by that thread. Every walk over items is a loop.
#pragma once

#include "item_record_table.h"

#include "platform/framework/afxwin.h"
#include "platform/ui/gdi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

constexpr UINT WM_TREE_LABELCLICK = WM_USER + 117;
constexpr UINT WM_TREE_RCLICK = WM_USER + 118;

// What the registered messages carry in wParam; it lives for the send.
struct TreeNotifyInfo {
    HWND hwnd = nullptr;
    UINT id = 0;
    HTREEITEM item = nullptr;
};

// One per item of a large tree: its states are single bits.
struct CHECKTREEDATA {
    bool checked : 1 = false;
    bool enabled : 1 = true;
    bool separator : 1 = false;
    bool expanded : 1 = false;
    bool hasBeenExpanded : 1 = false;

private:
    friend class CCheckTreeCtrl;
    // The state image the tree view shows for the item, kept by the
    // control in what would be padding after the states. The control's
    // own: a record copied over another's carries it along, and the
    // control would then take the image shown for the one it copied.
    std::uint8_t m_stateImage = 0;

public:
    int descendantCount = 0;
    int checkedCount = 0;
    int separatorCount = 0;
    // The tooltip note and how the item is drawn.
    struct Look {
        std::wstring note;
        int noteWidth = 0;
        // -1 is the tree's colour.
        COLORREF textColor = CLR_NONE;
        COLORREF linkColor = 0xFF0000;
        COLORREF backgroundColor = CLR_NONE;
        COLORREF textBackgroundColor = CLR_NONE;
        UINT drawFlags = 0x824;  // DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX
        BOOL bold = 0;
        BOOL italic = 0;
        BOOL underline = 0;
        BOOL strikeOut = 0;
        LOGFONTW font{};
        int textRight = 0;
        RECT linkRect{};
        BOOL link = 0;
    };
    // The item's look; the defaults until one is changed.
    const Look& look() const { return m_look.Get(); }
    Look& ChangeLook() { return m_look.Change(); }

    // What the process's store of items' own looks holds: the looks alive
    // and the room it has made for them (room a dropped look leaves is
    // taken by the next one made).
    struct LookStoreFigures {
        std::size_t held = 0;
        std::size_t room = 0;
    };
    static LookStoreFigures LookStore();

private:
    // Draws the text in red. An item whose look is otherwise the default
    // shares one red look: the deleted items of a volume, often most of
    // its items, cost no look of their own.
    void showTextRed() { m_look.ShowTextRed(); }

    // Held apart and made when first changed: most items keep the default
    // look all their life, and a tree of 100,000 items would carry 25 MB of
    // defaults. A record holds its look by a 32-bit number, not a pointer,
    // so it stays within half a cache line with its handle.
    class HeldLook {
    public:
        HeldLook() = default;
        HeldLook(const HeldLook& other) : m_number(copyOf(other.m_number)) {}
        HeldLook& operator=(const HeldLook& other)
        {
            if (this != &other) {
                const std::uint32_t copy = copyOf(other.m_number);
                release(m_number);
                m_number = copy;
            }
            return *this;
        }
        ~HeldLook() { release(m_number); }
        const Look& Get() const
        {
            static const Look defaults;
            if (m_number == kDefaults)
                return defaults;
            return m_number == kRed ? redText() : owned(m_number);
        }
        Look& Change()
        {
            if (m_number < kFirstOwned)
                m_number = make(Get());
            return owned(m_number);
        }
        void ShowTextRed()
        {
            if (m_number == kDefaults)
                m_number = kRed;
            else if (m_number >= kFirstOwned)
                owned(m_number).textColor = RGB(255, 0, 0);
        }

    private:
        // 0 is the defaults, 1 the shared red look, any other number a look
        // of the item's own in the process's store.
        static constexpr std::uint32_t kDefaults = 0;
        static constexpr std::uint32_t kRed = 1;
        static constexpr std::uint32_t kFirstOwned = 2;

        // Never destroyed: records let go of it at any time.
        static const Look& redText()
        {
            static const Look* const red = [] {
                auto* look = new Look;
                look->textColor = RGB(255, 0, 0);
                return look;
            }();
            return *red;
        }
        // An owned look; it stays where it is until its number is released.
        static Look& owned(std::uint32_t number);
        // A new owned look holding `value`, and its number.
        static std::uint32_t make(const Look& value);
        // A number for a copy: a new owned look for an owned one, the same
        // number otherwise.
        static std::uint32_t copyOf(std::uint32_t number);
        static void release(std::uint32_t number) noexcept
        {
            if (number >= kFirstOwned)
                drop(number);
        }
        static void drop(std::uint32_t number) noexcept;

        std::uint32_t m_number = kDefaults;
    };
    HeldLook m_look;
};

class CCheckTreeCtrl : public CTreeCtrl {
public:
    CCheckTreeCtrl();
    ~CCheckTreeCtrl() override;

    // The tree's colours; a custom colour other than -1 replaces the
    // system's.
    struct TreeColorSet {
        COLORREF background = 0;
        COLORREF text = 0;
        COLORREF link = 0xFF0000;
        COLORREF grey = 0;
        COLORREF highlight = 0;
        COLORREF highlightText = 0;
        COLORREF separator = 0;
    };

    void Initialize();
    void CreateCheckBoxImages();
    void SetDefaultColors();
    // Shows the current TreeColors (after a caller changed them).
    void ApplyTreeColors();

    // The bytes the control and its tree view hold for an item with
    // `text`.
    static std::size_t ItemBytes(std::wstring_view text);
    HTREEITEM InsertItemStruct(const TVINSERTSTRUCTW* insert);
    using CTreeCtrl::InsertItem;
    HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert) override { return InsertItemStruct(insert); }
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCWSTR text);
    // Draws the item's text in red; the colour it had before.
    COLORREF SetItemTextColor(HTREEITEM item);
    BOOL Expand(HTREEITEM item, UINT code);
    void SetCheck(HTREEITEM item, BOOL check);
    BOOL GetCheck(HTREEITEM item);
    CHECKTREEDATA* GetItemDataRecord(HTREEITEM item);
    int GetStateImageIndex(HTREEITEM item);
    LRESULT NotifyParent(UINT message, HTREEITEM item, LPARAM lParam);
    BOOL SelectItemNotify(HTREEITEM item);

    int GetCheckedCount();
    virtual HTREEITEM FindItem(const CString& text, BOOL matchCase, BOOL wholeWord, BOOL wrapAround,
                               HTREEITEM start = nullptr);
    virtual BOOL IsFindValid(HTREEITEM item);
    void ExpandBranch(HTREEITEM item);
    void CollapseBranch(HTREEITEM item);
    CString GetItemNote(HTREEITEM item);
    int GetItemNoteWidth(HTREEITEM item);

    BOOL PreTranslateMessage(MSG* message) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    virtual BOOL PreCreateWindow(CREATESTRUCTW& create);

    // The state the pages set after Initialize.
    BOOL readOnly = 0;
    BOOL checkPropagation = 0;
    BOOL checkBoxes = 0;
    BOOL selectFollowsCheck = 1;
    BOOL markup = 0;
    BOOL toolTips = 0;
    BOOL showImages = 1;
    BOOL destroying = 0;
    BOOL rebuildToolTips = 1;
    HTREEITEM hotCheckItem = nullptr;
    HTREEITEM lastSelection = nullptr;
    int checkBoxSize = 16;
    int toolTipCount = 0;
    BOOL fixedTipWidth = 0;
    CImageList stateImageList;
    CToolTipCtrl* toolTipCtrl = nullptr;
    int savedScrollPos = 0;
    COLORREF customBackground = CLR_NONE;
    COLORREF customTextColor = CLR_NONE;
    TreeColorSet TreeColors;

protected:
    void PreSubclassWindow() override;
    virtual BOOL OnToolTipText(NMHDR* header, LRESULT* result);

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnDoubleClickMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSizeMessage(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnClick(NMHDR* header, LRESULT* result);
    afx_msg BOOL OnDblClick(NMHDR* header, LRESULT* result);
    afx_msg BOOL OnSelChanging(NMHDR* header, LRESULT* result);
    afx_msg BOOL OnSelChanged(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    // An entry's number in the table.
    using Place = std::uint32_t;
    // The control's own entry per item: the record (with the state image
    // last shown) and the number of the parent's entry (for the walks up
    // without a message per step). The table keeps the item's handle.
    struct ItemEntry {
        CHECKTREEDATA record;
        Place parent = ~Place{0};
    };
    static constexpr Place kNoEntry = ~Place{0};
    // Four words with the table's handle: a block of the table's largest
    // size then holds 65,536 of them, and two share a cache line.
    static_assert(sizeof(void*) != 8 || sizeof(ItemEntry) + sizeof(void*) == 32);

    ItemEntry* entryOf(HTREEITEM item);
    Place placeOf(HTREEITEM item);
    int updateCheckedCount(int delta, Place place);
    int stateImageIndex(ItemEntry* entry);
    void showStateImage(HTREEITEM item, ItemEntry* entry, int index);
    void checkBranch(HTREEITEM item, BOOL check);
    void setCheckOne(HTREEITEM item, BOOL check);
    void deleteLeaf(HTREEITEM item);
    // Expands or collapses the item and every folder below it.
    void expandWholeBranch(HTREEITEM item, UINT code);
    void freeRecords();
    void rebuildToolTipTools();
    void paintPass();
    BOOL prepareToolTip(NMTTDISPINFOW* info);
    int defaultTipWidth();
    HTREEITEM nextEnabledVisible(HTREEITEM from, bool down);

    ItemRecordTable<HTREEITEM, ItemEntry> itemData;
    CPoint m_lastClick;
    CPoint m_lastMouse;
    // What the press under way hit, before the control's own handling
    // could scroll another item under the point (selecting a row shown
    // in part scrolls it into view): its click toggles that check box.
    struct PressHit {
        bool active = false;
        HTREEITEM item = nullptr;
        UINT flags = 0;
    } m_pressHit;
};
