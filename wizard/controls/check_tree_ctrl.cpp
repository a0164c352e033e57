/*
 * Implements a tree view with its own check boxes, per-item records and row tooltips, and runs
 * most public operations on the user-interface thread through onUi. Each tree item has an entry in
 * itemData holding a CHECKTREEDATA record and the place of its parent. When checkPropagation is
 * on, records also count descendants, checked descendants and separators. Inserts, deletes and
 * SetCheck walk the parent places upward to keep those counts and the shown state images in step.
 * Looks made through HeldLook::make live in a process-wide numbered store under a mutex, and
 * dropped numbers are reused. Mouse, keyboard and selection handlers keep disabled items from
 * being selected, expanded or checked; the parent hears of checks, expansions and tooltips through
 * NotifyParent, and the destroying flag blanks record lookups during teardown.
 */
#include "check_tree_ctrl.h"

#include "check_box_images.h"

#include "wizard/app_globals.h"

#include "platform/ui/ui_thread.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Double clicks also count on the expand button; tooltips only count over the icon, label or state
// icon.
constexpr UINT kDoubleClickFlags = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMBUTTON | TVHT_ONITEMSTATEICON;
constexpr UINT kToolTipFlags = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
// Tool ids count up from here, one per visible row; rebuildToolTipTools removes the same range it
// added last time.
constexpr UINT_PTR kFirstToolId = 10000;
// prepareToolTip copies at most this many characters, plus a terminator, into the notice's szText
// buffer.
constexpr std::size_t kToolTipChars = 78;

// Runs an operation of the control on the user-interface thread: the
// records and their map belong to that thread alone.
template <typename F>
auto onUi(F&& work) -> decltype(work())
{
    using R = decltype(work());
    // The work runs directly when no user-interface loop is running or when the caller is already
    // on that thread.
    if (!ui::IsRunning() || ui::IsUiThread())
        return work();
    if constexpr (std::is_void_v<R>) {
        // The lambdas capture `work` and `result` by reference, and the result is read right after
        // RunOnUiThread returns. That return must therefore come after the work has run.
        ui::RunOnUiThread([&] { work(); });
    } else {
        // R must be default-constructible; the work's return value overwrites it.
        R result{};
        ui::RunOnUiThread([&] { result = work(); });
        return result;
    }
}

// Keeps the counts of checked descendants, descendants and separators from going negative on
// mismatched updates.
int notBelowZero(int value) { return std::max(value, 0); }

// The looks items have of their own, of every tree in the process (trees
// of different threads share it, hence the lock). A look stays where it was
// made until its number is dropped; a dropped number is the next one given.
struct OwnedLooks {
    // Slot i holds the look numbered i + kFirst. nextFree links only the slots whose number has
    // been dropped.
    struct Slot {
        std::unique_ptr<CHECKTREEDATA::Look> look;
        // The next dropped number after this one, 0 for none.
        std::uint32_t nextFree = 0;
    };
    // The first owned number; slot i holds number i + kFirst.
    static constexpr std::uint32_t kFirst = 2;
    // Guards slots, firstFree and held for trees on any thread.
    std::mutex mutex;
    std::vector<Slot> slots;
    // Head of the dropped-number list; 0 means empty, which works because owned numbers start at
    // 2.
    std::uint32_t firstFree = 0;
    // Count of looks currently given out; LookStore reports it beside the slot count.
    std::size_t held = 0;
};

// Never destroyed: records of static trees let go of their looks at exit.
OwnedLooks& ownedLooks()
{
    // Initialising a function-local static is thread-safe in C++11, so the first callers from two
    // threads get the same store.
    static OwnedLooks* const store = new OwnedLooks;
    return *store;
}

} // namespace

// --- looks ---

CHECKTREEDATA::Look& CHECKTREEDATA::HeldLook::owned(std::uint32_t number)
{
    OwnedLooks& store = ownedLooks();
    const std::lock_guard lock(store.mutex);
    // number must have come from make and not yet been dropped; number 5 reads slot 3.
    return *store.slots[number - OwnedLooks::kFirst].look;
}

std::uint32_t CHECKTREEDATA::HeldLook::make(const Look& value)
{
    static_assert(OwnedLooks::kFirst == kFirstOwned);
    // The copy is made before the lock is taken, so copying the look never holds up other threads.
    auto look = std::make_unique<Look>(value);
    OwnedLooks& store = ownedLooks();
    const std::lock_guard lock(store.mutex);
    // Dropped numbers go out last-in first-out. After dropping 3 and then 5, the next two calls to
    // make return 5 and then 3.
    std::uint32_t number = store.firstFree;
    if (number != 0) {
        OwnedLooks::Slot& slot = store.slots[number - OwnedLooks::kFirst];
        store.firstFree = slot.nextFree;
        slot = OwnedLooks::Slot{std::move(look), 0};
    } else {
        // Every number up to the largest 32-bit one is given before this.
        if (store.slots.size() >= std::size_t{0xFFFFFFFFu} - OwnedLooks::kFirst + 1)
            throw std::bad_alloc();
        store.slots.push_back(OwnedLooks::Slot{std::move(look), 0});
        // The first push makes the size 1, which gives number 2.
        number = static_cast<std::uint32_t>(store.slots.size() - 1 + OwnedLooks::kFirst);
    }
    ++store.held;
    return number;
}

std::uint32_t CHECKTREEDATA::HeldLook::copyOf(std::uint32_t number)
{
    // Numbers below kFirstOwned are not in the store and are shared as they are. An owned look
    // gets a fresh copy under a new number, so either record can drop its own.
    return number >= kFirstOwned ? make(owned(number)) : number;
}

void CHECKTREEDATA::HeldLook::drop(std::uint32_t number) noexcept
{
    // `gone` is declared before the lock, so it is destroyed after the lock is released: the look
    // is freed outside the mutex.
    std::unique_ptr<Look> gone;
    OwnedLooks& store = ownedLooks();
    const std::lock_guard lock(store.mutex);
    OwnedLooks::Slot& slot = store.slots[number - OwnedLooks::kFirst];
    gone = std::move(slot.look);
    // The slot joins the head of the dropped list, so the next make gets this number back.
    slot.nextFree = store.firstFree;
    store.firstFree = number;
    --store.held;
}

CHECKTREEDATA::LookStoreFigures CHECKTREEDATA::LookStore()
{
    OwnedLooks& store = ownedLooks();
    const std::lock_guard lock(store.mutex);
    return LookStoreFigures{store.held, store.slots.size()};
}

BEGIN_MESSAGE_MAP(CCheckTreeCtrl, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_LBUTTONDBLCLK, &CCheckTreeCtrl::OnDoubleClickMessage)
    ON_MESSAGE(WM_SIZE, &CCheckTreeCtrl::OnSizeMessage)
    ON_NOTIFY_REFLECT_EX(NM_CLICK, &CCheckTreeCtrl::OnClick)
    ON_NOTIFY_REFLECT_EX(NM_DBLCLK, &CCheckTreeCtrl::OnDblClick)
    ON_NOTIFY_REFLECT_EX(TVN_SELCHANGINGW, &CCheckTreeCtrl::OnSelChanging)
    ON_NOTIFY_REFLECT_EX(TVN_SELCHANGEDW, &CCheckTreeCtrl::OnSelChanged)
END_MESSAGE_MAP()

CCheckTreeCtrl::CCheckTreeCtrl() { SetDefaultColors(); }

CCheckTreeCtrl::~CCheckTreeCtrl()
{
    // The tooltip control was made with new in Initialize and is owned here.
    delete toolTipCtrl;
    toolTipCtrl = nullptr;
    stateImageList.DeleteImageList();
    itemData.Clear();
}

// --- set-up ---

void CCheckTreeCtrl::PreSubclassWindow()
{
    // The style's check-box flag is read before ModifyStyle removes it, so that request becomes
    // checkBoxes.
    if ((GetStyle() & TVS_CHECKBOXES) != 0)
        checkBoxes = TRUE;
    // Our own check boxes and tooltips replace the native ones.
    ModifyStyle(TVS_CHECKBOXES, TVS_NOTOOLTIPS | TVS_DISABLEDRAGDROP);
    if (checkBoxes)
        CreateCheckBoxImages();
}

BOOL CCheckTreeCtrl::PreCreateWindow(CREATESTRUCTW& create)
{
    // Native tooltips are off from creation; toolTipCtrl supplies tooltips instead.
    create.style |= static_cast<LONG>(TVS_NOTOOLTIPS);
    return TRUE;
}

void CCheckTreeCtrl::Initialize()
{
    onUi([&] {
        // With destroying set, entryOf and placeOf return null during the reset, so the deletions
        // below update no counts and send no record-based notices.
        destroying = TRUE;
        DeleteAllItems();
        delete toolTipCtrl;
        toolTipCtrl = nullptr;
        // The strip is detached from the tree before its image list is destroyed.
        SendMessage(TVM_SETIMAGELIST, TVSIL_STATE, 0);
        stateImageList.DeleteImageList();
        checkBoxes = TRUE;
        toolTips = TRUE;
        checkPropagation = FALSE;
        selectFollowsCheck = TRUE;
        checkBoxSize = 16;
        rebuildToolTips = TRUE;
        hotCheckItem = nullptr;
        SetDefaultColors();
        // A new tooltip control, then the check-box strip is redrawn at the reset size of 16 on
        // the current background.
        toolTipCtrl = new CToolTipCtrl;
        toolTipCtrl->Create(this, 0);
        CreateCheckBoxImages();
        destroying = FALSE;
    });
}

void CCheckTreeCtrl::CreateCheckBoxImages()
{
    onUi([&] {
        HDC dc = ::GetDC(m_hWnd);
        // The strip is painted onto TreeColors.background, so the images keep that colour until
        // CreateCheckBoxImages runs again.
        CreateCheckBoxImageList(checkBoxSize, dc, stateImageList, TreeColors.background);
        ::ReleaseDC(m_hWnd, dc);
        SetImageList(&stateImageList, TVSIL_STATE);
    });
}

// The layer's system colours never change, so no colour-change message
// comes to reload them; and it has no erase step: the backend fills the
// whole client area with the background colour set here before the rows.
void CCheckTreeCtrl::SetDefaultColors()
{
    // A custom colour wins whenever it is not CLR_NONE; otherwise the system colour is used.
    TreeColors.background = customBackground != CLR_NONE ? customBackground : GetSysColor(COLOR_WINDOW);
    TreeColors.text = customTextColor != CLR_NONE ? customTextColor : GetSysColor(COLOR_WINDOWTEXT);
    TreeColors.link = 0xFF0000;
    TreeColors.grey = GetSysColor(COLOR_GRAYTEXT);
    TreeColors.highlight = GetSysColor(COLOR_HIGHLIGHT);
    TreeColors.highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    TreeColors.separator = GetSysColor(COLOR_GRAYTEXT);
    ApplyTreeColors();
}

void CCheckTreeCtrl::ApplyTreeColors()
{
    // Before the window exists the colours are only stored; they are applied on a later call.
    if (m_hWnd == nullptr)
        return;
    SetBkColor(TreeColors.background);
    SetTextColor(TreeColors.text);
}

// --- records ---

CCheckTreeCtrl::ItemEntry* CCheckTreeCtrl::entryOf(HTREEITEM item)
{
    // Lookups return nothing for null items and for any call made while destroying is set.
    if (item == nullptr || destroying)
        return nullptr;
    return itemData.Find(item);
}

CCheckTreeCtrl::Place CCheckTreeCtrl::placeOf(HTREEITEM item)
{
    if (item == nullptr || destroying)
        return kNoEntry;
    return itemData.PlaceOf(item);
}

CHECKTREEDATA* CCheckTreeCtrl::GetItemDataRecord(HTREEITEM item)
{
    return onUi([&]() -> CHECKTREEDATA* {
        ItemEntry* entry = entryOf(item);
        return entry == nullptr ? nullptr : &entry->record;
    });
}

// Index 0 means no box. With propagation, a parent with 5 descendants of which 1 is a separator
// shows 2 at checkedCount 4 and 3 at checkedCount 2. A disabled parent adds 4, so the same parent
// shows 6 or 7.
int CCheckTreeCtrl::stateImageIndex(ItemEntry* entry)
{
    if (entry == nullptr || destroying)
        return 0;
    const CHECKTREEDATA& r = entry->record;
    int index = 0;
    if (checkPropagation && r.descendantCount > 0) {
        if (r.checkedCount == 0)
            index = 1;
        else if (r.checkedCount == r.descendantCount - r.separatorCount)
            index = 2;
        else
            index = 3;
    } else {
        index = r.checked ? 2 : 1;
    }
    return r.enabled ? index : index + 4;
}

int CCheckTreeCtrl::GetStateImageIndex(HTREEITEM item)
{
    return onUi([&] { return stateImageIndex(entryOf(item)); });
}

// Sets the shown state image; the tree view hears only of changes.
void CCheckTreeCtrl::showStateImage(HTREEITEM item, ItemEntry* entry, int index)
{
    // The tree view is told only when the index changes; m_stateImage caches what it shows.
    if (entry->record.m_stateImage == index)
        return;
    entry->record.m_stateImage = static_cast<std::uint8_t>(index);
    SetItemState(item, INDEXTOSTATEIMAGEMASK(index), TVIS_STATEIMAGEMASK);
}

// Returns the delta for the next ancestor up, adjusted for whether this ancestor itself flipped.
// Example: an unchecked ancestor with 3 descendants and 2 checked gets delta 1. It reaches 3,
// becomes checked, and returns 2, which counts both the new check and its own.
int CCheckTreeCtrl::updateCheckedCount(int delta, Place place)
{
    if (place == kNoEntry || destroying)
        return delta;
    ItemEntry* entry = &itemData.At(place);
    CHECKTREEDATA& r = entry->record;
    r.checkedCount = notBelowZero(r.checkedCount + delta);
    const BOOL was = r.checked;
    // A parent's own checked flag follows its counts: it is checked only when every non-separator
    // descendant is.
    r.checked = r.checkedCount == r.descendantCount - r.separatorCount ? TRUE : FALSE;
    showStateImage(itemData.HandleAt(place), entry, stateImageIndex(entry));
    if (!was && r.checked)
        return delta + 1;
    if (was && !r.checked)
        return delta - 1;
    return delta;
}

void CCheckTreeCtrl::freeRecords()
{
    // The previous flag is restored because callers may already be in a teardown of their own.
    const BOOL was = destroying;
    destroying = TRUE;
    itemData.Clear();
    destroying = was;
}

// --- items ---

std::size_t CCheckTreeCtrl::ItemBytes(std::wstring_view text)
{
    // The tree view's cost for the text plus this control's per-item record.
    return ui::TreeViewItemBytes(text) + decltype(itemData)::RecordBytes();
}

HTREEITEM CCheckTreeCtrl::InsertItemStruct(const TVINSERTSTRUCTW* insert)
{
    return onUi([&]() -> HTREEITEM {
        if (insert == nullptr)
            return nullptr;
        // A new record starts unchecked and enabled.
        const CHECKTREEDATA fresh;
        TVINSERTSTRUCTW copy = *insert;
        if (!showImages) {
            // When showImages is off, both image indices are overridden on every insert.
            copy.item.iImage = 0xFFFE;
            copy.item.iSelectedImage = 0xFFFE;
        }
        // With the default record this picks state image 1 or 2, plus 4 when disabled; the
        // record's m_stateImage gets the same index below.
        int index = fresh.checked && checkBoxes ? 2 : 1;
        if (!fresh.enabled)
            index += 4;
        copy.item.mask |= TVIF_STATE;
        copy.item.state = INDEXTOSTATEIMAGEMASK(index);
        copy.item.stateMask = TVIS_STATEIMAGEMASK;
        // The item goes in with a private copy of its text, on the stack
        // for the usual short names.
        wchar_t shortText[64];
        std::wstring longText;
        if ((copy.item.mask & TVIF_TEXT) != 0 && copy.item.pszText != nullptr && copy.item.pszText != LPSTR_TEXTCALLBACKW) {
            const std::size_t length = std::wcslen(copy.item.pszText);
            // A label of up to 63 characters fits the stack buffer with its terminator; 64 or more
            // go to longText. Either copy lives until InsertItem returns.
            if (length < std::size(shortText)) {
                std::wmemcpy(shortText, copy.item.pszText, length + 1);
                copy.item.pszText = shortText;
            } else {
                longText.assign(copy.item.pszText, length);
                copy.item.pszText = longText.data();
            }
        }
        const HTREEITEM item = CTreeCtrl::InsertItem(&copy);
        if (item == nullptr)
            return nullptr;
        // A root insert, or a parent with no entry, gets kNoEntry, so no ancestor is updated.
        const Place parent = insert->hParent == TVI_ROOT ? kNoEntry : placeOf(insert->hParent);
        ItemEntry* added = itemData.Add(item);
        added->record.m_stateImage = static_cast<std::uint8_t>(index);
        // Ancestor walks follow these stored places instead of asking the tree view.
        added->parent = parent;
        const int delta = fresh.checked ? 1 : 0;
        // Each ancestor gains a descendant before its checked state is recomputed. Example: an
        // unchecked child added under a fully checked parent leaves the parent's checked count
        // short by one. The parent turns unchecked and carries -1 to the grandparent.
        if (checkPropagation) {
            int carried = delta;
            for (Place ancestor = parent; ancestor != kNoEntry; ancestor = itemData.At(ancestor).parent) {
                itemData.At(ancestor).record.descendantCount += 1;
                carried = updateCheckedCount(carried, ancestor);
            }
        }
        return item;
    });
}

void CCheckTreeCtrl::deleteLeaf(HTREEITEM item)
{
    // Every ancestor loses one descendant, one checked descendant if the leaf was checked, and one
    // separator if the leaf was one.
    if (ItemEntry* entry = entryOf(item)) {
        const CHECKTREEDATA& leaf = entry->record;
        for (Place ancestor = entry->parent; ancestor != kNoEntry; ancestor = itemData.At(ancestor).parent) {
            CHECKTREEDATA& a = itemData.At(ancestor).record;
            a.descendantCount = notBelowZero(a.descendantCount - 1);
            if (leaf.checked)
                updateCheckedCount(-1, ancestor);
            if (leaf.separator)
                a.separatorCount = notBelowZero(a.separatorCount - 1);
        }
        // The entry is removed with lookups blanked, and the previous destroying state is put back
        // afterwards.
        const BOOL was = destroying;
        destroying = TRUE;
        itemData.Remove(item);
        destroying = was;
    }
    // The tree item goes even when it had no entry.
    CTreeCtrl::DeleteItem(item);
}

BOOL CCheckTreeCtrl::DeleteItem(HTREEITEM item)
{
    return onUi([&]() -> BOOL {
        if (item == nullptr)
            return FALSE;
        if (!ItemHasChildren(item)) {
            deleteLeaf(item);
            return TRUE;
        }
        // A branch: children before their parent, every item once.
        std::vector<std::pair<HTREEITEM, bool>> pending{{item, false}};
        while (!pending.empty()) {
            const auto [current, opened] = pending.back();
            if (opened) {
                pending.pop_back();
                deleteLeaf(current);
                continue;
            }
            pending.back().second = true;
            for (HTREEITEM child = GetChildItem(current); child != nullptr; child = GetNextSiblingItem(child))
                pending.emplace_back(child, false);
        }
        return TRUE;
    });
}

BOOL CCheckTreeCtrl::DeleteAllItems()
{
    return onUi([&]() -> BOOL {
        // Before deleting, the caret item is selected again, every top-level item is collapsed,
        // the root is selected and the view scrolls fully left.
        if (HTREEITEM selected = GetSelectedItem())
            Select(selected, TVGN_CARET);
        for (HTREEITEM top = GetRootItem(); top != nullptr; top = GetNextSiblingItem(top))
            Expand(top, TVE_COLLAPSE);
        SelectItemNotify(GetRootItem());
        SendMessage(WM_HSCROLL, SB_LEFT, 0);
        const BOOL was = destroying;
        destroying = TRUE;
        // The records are cleared only after the tree view's own deletion, with lookups blanked so
        // notices raised by the deletion find no record.
        const BOOL result = CTreeCtrl::DeleteAllItems();
        itemData.Clear();
        destroying = was;
        return result;
    });
}

CString CCheckTreeCtrl::GetItemText(HTREEITEM item) const
{
    // A null item yields an empty string without asking the tree view.
    return item == nullptr ? CString() : CTreeCtrl::GetItemText(item);
}

BOOL CCheckTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text)
{
    return onUi([&]() -> BOOL {
        // Separator labels cannot be changed. Items without an entry can still be renamed.
        if (ItemEntry* entry = entryOf(item); entry != nullptr && entry->record.separator)
            return FALSE;
        return CTreeCtrl::SetItemText(item, text);
    });
}

COLORREF CCheckTreeCtrl::SetItemTextColor(HTREEITEM item)
{
    return onUi([&]() -> COLORREF {
        ItemEntry* entry = entryOf(item);
        if (entry == nullptr)
            return 0;
        // The text always becomes red, in both the record and the view. The caller gets the look's
        // previous text colour, or 0 when there is no entry.
        const COLORREF previous = entry->record.look().textColor;
        entry->record.showTextRed();
        SendMessage(TVM_SETITEMTEXTCOLOR, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(RGB(255, 0, 0)));
        return previous;
    });
}

BOOL CCheckTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    return onUi([&]() -> BOOL {
        if (item != nullptr && !destroying && ItemHasChildren(item)) {
            ItemEntry* entry = entryOf(item);
            if (entry != nullptr && entry->record.enabled) {
                CHECKTREEDATA& r = entry->record;
                const BOOL old = r.expanded;
                // TVE_COLLAPSERESET, or a low-two-bit action of TVE_COLLAPSE, collapses.
                // TVE_EXPAND expands and TVE_TOGGLE flips the record's flag.
                if ((code & TVE_COLLAPSERESET) != 0 || (code & 0x3) == TVE_COLLAPSE)
                    r.expanded = FALSE;
                else if ((code & 0x3) == TVE_EXPAND)
                    r.expanded = TRUE;
                else if ((code & 0x3) == TVE_TOGGLE)
                    r.expanded = old ? FALSE : TRUE;
                if (r.expanded)
                    r.hasBeenExpanded = TRUE;
                // The parent is notified only when the record's flag changed. The tree view's own
                // Expand runs in every case, disabled items and leaves included.
                if (r.expanded != old)
                    NotifyParent(g_checkTreeItemExpanded, item, r.expanded);
            }
        }
        return CTreeCtrl::Expand(item, code);
    });
}

// --- check boxes ---

void CCheckTreeCtrl::SetCheck(HTREEITEM item, BOOL check)
{
    onUi([&] {
        ItemEntry* entry = entryOf(item);
        // A null, unknown, disabled or separator item is ignored, as is any call while check boxes
        // are off. No notice is sent then.
        if (item == nullptr || !checkBoxes || entry == nullptr || !entry->record.enabled || entry->record.separator)
            return;
        CHECKTREEDATA& r = entry->record;
        const bool checking = check != FALSE;
        const bool old = r.checked != FALSE;
        const int before = r.checkedCount;
        r.checked = checking ? TRUE : FALSE;
        showStateImage(item, entry, stateImageIndex(entry));
        if (checkPropagation && checking != old) {
            // The ancestors' change covers this item and its descendants not yet checked. Checking
            // an item with 4 descendants of which 1 is checked gives 4; unchecking one with 3
            // checked gives -4.
            int delta = checking ? r.descendantCount - before + 1 : -(before + 1);
            // Sets the item and its whole branch, then each ancestor's count is corrected with the
            // delta carried upward.
            checkBranch(item, r.checked);
            for (Place ancestor = entry->parent; ancestor != kNoEntry; ancestor = itemData.At(ancestor).parent)
                delta = updateCheckedCount(delta, ancestor);
        }
        // Sent for every call that passes the guards, even when the state did not change.
        NotifyParent(g_checkTreeCheckboxClicked, item, checking ? TRUE : FALSE);
    });
}

void CCheckTreeCtrl::checkBranch(HTREEITEM item, BOOL check)
{
    // Depth-first with an explicit stack; the item itself is set first.
    std::vector<HTREEITEM> pending{item};
    while (!pending.empty()) {
        const HTREEITEM current = pending.back();
        pending.pop_back();
        setCheckOne(current, check);
        for (HTREEITEM child = GetChildItem(current); child != nullptr; child = GetNextSiblingItem(child))
            pending.push_back(child);
    }
}

void CCheckTreeCtrl::setCheckOne(HTREEITEM item, BOOL check)
{
    ItemEntry* entry = entryOf(item);
    if (entry == nullptr || !entry->record.enabled)
        return;
    CHECKTREEDATA& r = entry->record;
    // A separator shows no box and keeps its counts.
    if (r.separator) {
        showStateImage(item, entry, 0);
        return;
    }
    r.checked = check;
    // Checking marks every non-separator descendant as checked; unchecking sets the count to 0.
    r.checkedCount = check ? notBelowZero(r.descendantCount - r.separatorCount) : 0;
    const int kept = entry->record.m_stateImage & (4 | 8);  // the disabled and hot bits it had
    // A hot unchecked item that becomes checked shows 2 + 8 = 10.
    showStateImage(item, entry, (check ? 2 : 1) + kept);
}

BOOL CCheckTreeCtrl::GetCheck(HTREEITEM item)
{
    return onUi([&]() -> BOOL {
        ItemEntry* entry = entryOf(item);
        if (!checkBoxes || entry == nullptr)
            return FALSE;
        const CHECKTREEDATA& r = entry->record;
        // With propagation, a parent's answer comes from its counts, so a partly checked parent
        // reads FALSE.
        if (!checkPropagation || r.descendantCount == 0)
            return r.checked;
        if (r.checkedCount == 0)
            return FALSE;
        return r.checkedCount == r.descendantCount - r.separatorCount ? TRUE : FALSE;
    });
}

int CCheckTreeCtrl::GetCheckedCount()
{
    // Walks the tree structure rather than the visible rows, so checked items in collapsed
    // branches count too. Each checked record counts once, parents included.
    return onUi([&] {
        if (!checkBoxes)
            return 0;
        int count = 0;
        std::vector<HTREEITEM> pending;
        for (HTREEITEM top = GetRootItem(); top != nullptr; top = GetNextSiblingItem(top))
            pending.push_back(top);
        while (!pending.empty()) {
            const HTREEITEM current = pending.back();
            pending.pop_back();
            if (ItemEntry* entry = entryOf(current); entry != nullptr && entry->record.checked)
                ++count;
            for (HTREEITEM child = GetChildItem(current); child != nullptr; child = GetNextSiblingItem(child))
                pending.push_back(child);
        }
        return count;
    });
}

// --- notifications ---

LRESULT CCheckTreeCtrl::NotifyParent(UINT message, HTREEITEM item, LPARAM lParam)
{
    if (m_hWnd == nullptr || !::IsWindow(m_hWnd))
        return 0;
    // The parent of a child tree, the owner of a tree without a parent: the
    // layer's GetParent answers either.
    const HWND parent = ::GetParent(m_hWnd);
    if (parent == nullptr)
        return 0;
    // The notice is passed by address in wParam and is valid only during the SendMessageW call.
    TreeNotifyInfo info;
    info.hwnd = m_hWnd;
    info.id = static_cast<UINT>(GetDlgCtrlID());
    info.item = item;
    return ::SendMessageW(parent, message, reinterpret_cast<WPARAM>(&info), lParam);
}

BOOL CCheckTreeCtrl::SelectItemNotify(HTREEITEM item)
{
    return onUi([&]() -> BOOL {
        const HTREEITEM selected = GetSelectedItem();
        // Choosing the item already selected sends nothing.
        if (item != nullptr && item == selected)
            return TRUE;
        ItemEntry* entry = entryOf(item);
        // A null, unknown or disabled item leaves the caret where it is.
        if (item == nullptr || entry == nullptr || !entry->record.enabled)
            return Select(selected, TVGN_CARET);
        if (const HWND parent = ::GetParent(m_hWnd)) {
            // The parent gets a TVN_SELCHANGEDW naming the new item before Select runs. Only hdr
            // and itemNew.hItem are filled in.
            NMTREEVIEWW notice;
            notice.hdr.hwndFrom = m_hWnd;
            notice.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
            notice.hdr.code = TVN_SELCHANGEDW;
            notice.itemNew.hItem = item;
            ::SendMessageW(parent, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
        }
        return Select(item, TVGN_CARET);
    });
}

// --- input ---

void CCheckTreeCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    // NM_CLICK falls back to a hit test at this point when no press is active.
    m_lastClick = point;
    UINT hitFlags = 0;
    const HTREEITEM item = HitTest(point, &hitFlags);
    if (const HTREEITEM selected = GetSelectedItem())
        SetItemState(selected, 0, TVIS_SELECTED);
    // m_pressHit is live only while Default runs. An NM_CLICK raised during that time reads the
    // press's item and flags from it.
    m_pressHit = PressHit{true, item, hitFlags};
    Default(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    m_pressHit.active = false;
    // A handler run during Default can destroy the window.
    if (m_hWnd == nullptr)
        return;
    SelectItemNotify(item);
    Select(item, TVGN_DROPHILITE);
    if (item != nullptr)
        SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
    // The label-click message is sent only when the hit flags are exactly TVHT_ONITEMLABEL.
    if (item != nullptr && hitFlags == TVHT_ONITEMLABEL)
        ::SendMessageW(::GetParent(m_hWnd), WM_TREE_LABELCLICK, TVHT_ONITEMLABEL, reinterpret_cast<LPARAM>(item));
}

void CCheckTreeCtrl::OnRButtonDown(UINT flags, CPoint point)
{
    // In an empty tree, right clicks get no handling at all, not even the default one.
    if (GetCount() == 0)
        return;
    const HTREEITEM root = GetRootItem();
    if (root != nullptr && GetItemState(root, TVIS_SELECTED) != 0)
        SetItemState(root, 0, TVIS_SELECTED);
    UINT hitFlags = 0;
    const HTREEITEM item = HitTest(point, &hitFlags);
    Default(WM_RBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    if (m_hWnd == nullptr)
        return;
    SelectItemNotify(item);
    Select(item, TVGN_DROPHILITE);
    if (item != nullptr)
        SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
    // The right click goes to the main window, not the parent, with the hit flags in wParam and
    // the item in lParam.
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->m_hWnd != nullptr)
        ::SendMessageW(main->m_hWnd, WM_TREE_RCLICK, hitFlags, reinterpret_cast<LPARAM>(item));
}

LRESULT CCheckTreeCtrl::OnDoubleClickMessage(WPARAM wParam, LPARAM lParam)
{
    m_lastClick = CPoint(lParam);
    return Default(WM_LBUTTONDBLCLK, wParam, lParam);
}

LRESULT CCheckTreeCtrl::OnSizeMessage(WPARAM wParam, LPARAM lParam)
{
    // Tooltip rectangles depend on the size, so they are rebuilt at the next mouse move.
    rebuildToolTips = TRUE;
    return Default(WM_SIZE, wParam, lParam);
}

BOOL CCheckTreeCtrl::OnClick(NMHDR* /*header*/, LRESULT* result)
{
    *result = 0;
    UINT flags = 0;
    // The click of a press: what the press hit, not what the control's
    // own handling has scrolled under the point since.
    const HTREEITEM item = m_pressHit.active ? m_pressHit.item : HitTest(m_lastClick, &flags);
    if (m_pressHit.active)
        flags = m_pressHit.flags;
    ItemEntry* entry = entryOf(item);
    if (entry == nullptr || entry->record.separator)
        return TRUE;
    // A box toggles only on its state icon, for an enabled item, when the tree is not read-only.
    if ((flags & TVHT_ONITEMSTATEICON) != 0 && entry->record.enabled && !readOnly) {
        SetCheck(item, entry->record.checked ? FALSE : TRUE);
        if (selectFollowsCheck)
            SelectItemNotify(item);
        // The entry is looked up again in case parent code run by the notices above removed the
        // item.
        if ((entry = entryOf(item)) != nullptr) {
            // The new state is shown hot: a newly checked enabled item shows 2 + 8 = 10.
            showStateImage(item, entry, stateImageIndex(entry) + 8);
            hotCheckItem = item;
        }
    }
    // TRUE keeps NM_CLICK from reaching the parent, even when nothing was hit.
    return TRUE;
}

BOOL CCheckTreeCtrl::OnDblClick(NMHDR* /*header*/, LRESULT* result)
{
    *result = 0;
    UINT flags = 0;
    const HTREEITEM item = HitTest(m_lastClick, &flags);
    // FALSE passes the double click on to the parent and to default handling.
    if (item == nullptr || (flags & kDoubleClickFlags) == 0)
        return FALSE;
    ItemEntry* entry = entryOf(item);
    // For a disabled item the result suppresses the default expand, and returning TRUE hides the
    // click from the parent.
    if (entry != nullptr && !entry->record.enabled) {
        *result = TRUE;
        return TRUE;
    }
    // The native double-click toggle does not pass through this class's Expand, so the record's
    // flags and the parent notice are updated here.
    if (entry != nullptr && ItemHasChildren(item)) {
        CHECKTREEDATA& r = entry->record;
        r.hasBeenExpanded = TRUE;
        r.expanded = r.expanded ? FALSE : TRUE;
        NotifyParent(g_checkTreeItemExpanded, item, r.expanded);
    }
    return FALSE;
}

BOOL CCheckTreeCtrl::OnSelChanging(NMHDR* header, LRESULT* result)
{
    const auto* notice = reinterpret_cast<const NMTREEVIEWW*>(header);
    ItemEntry* entry = entryOf(notice->itemNew.hItem);
    // A nonzero result cancels a selection change to a disabled item.
    if (entry != nullptr && !entry->record.enabled) {
        *result = TRUE;
        return TRUE;
    }
    return FALSE;
}

BOOL CCheckTreeCtrl::OnSelChanged(NMHDR* header, LRESULT* /*result*/)
{
    const auto* notice = reinterpret_cast<const NMTREEVIEWW*>(header);
    const HTREEITEM item = notice->itemNew.hItem;
    ItemEntry* entry = entryOf(item);
    if (entry != nullptr && !entry->record.enabled) {
        // A disabled item that became selected anyway hands the selection back to the old item.
        SelectItemNotify(notice->itemOld.hItem);
        return TRUE;
    }
    // A repeated notice for the same item is swallowed: returning TRUE keeps it from the parent.
    if (item == lastSelection)
        return TRUE;
    lastSelection = item;
    return FALSE;
}

HTREEITEM CCheckTreeCtrl::nextEnabledVisible(HTREEITEM from, bool down)
{
    // Items without a record count as enabled. Null is returned when only disabled items lie in
    // that direction.
    for (HTREEITEM item = down ? GetNextVisibleItem(from) : GetPrevVisibleItem(from); item != nullptr;
         item = down ? GetNextVisibleItem(item) : GetPrevVisibleItem(item)) {
        ItemEntry* entry = entryOf(item);
        if (entry == nullptr || entry->record.enabled)
            return item;
    }
    return nullptr;
}

BOOL CCheckTreeCtrl::PreTranslateMessage(MSG* message)
{
    if (toolTipCtrl != nullptr && toolTipCtrl->m_hWnd != nullptr) {
        if (message->message == WM_MOUSEMOVE) {
            // The last mouse position is where tooltip hit tests look. The first move after a
            // resize or reset runs paintPass.
            m_lastMouse = CPoint(message->lParam);
            if (rebuildToolTips)
                paintPass();
        }
        toolTipCtrl->RelayEvent(message);
    }
    // Space is swallowed whenever check boxes are on and the tree is not read-only; it toggles the
    // selected item unless that item is a separator.
    if (message->message == WM_CHAR && message->wParam == VK_SPACE && checkBoxes && !readOnly) {
        if (const HTREEITEM item = GetSelectedItem()) {
            ItemEntry* entry = entryOf(item);
            if (entry == nullptr || !entry->record.separator)
                SetCheck(item, entry != nullptr && entry->record.checked ? FALSE : TRUE);
        }
        return TRUE;
    }
    if (message->message != WM_KEYDOWN)
        return CTreeCtrl::PreTranslateMessage(message);
    const HTREEITEM selected = GetSelectedItem();
    ItemEntry* entry = entryOf(selected);
    switch (message->wParam) {
    case VK_RIGHT:
    case VK_LEFT: {
        // Left and right fall through to default handling unless an enabled parent needs its state
        // changed.
        if (entry == nullptr || !entry->record.enabled || !ItemHasChildren(selected))
            break;
        const BOOL want = message->wParam == VK_RIGHT ? TRUE : FALSE;
        if (want == entry->record.expanded)
            break;
        Expand(selected, want ? TVE_EXPAND : TVE_COLLAPSE);
        return TRUE;
    }
    case VK_DOWN:
    case VK_UP: {
        if (selected == nullptr)
            break;
        // Up and down skip disabled items. When none is left in that direction, the key gets
        // default handling.
        if (const HTREEITEM next = nextEnabledVisible(selected, message->wParam == VK_DOWN)) {
            SelectItemNotify(next);
            return TRUE;
        }
        break;
    }
    // The numpad keys are swallowed even with no selection. Multiply expands the whole branch and
    // scrolls fully left.
    case VK_MULTIPLY:
        if (selected != nullptr) {
            ExpandBranch(selected);
            EnsureVisible(selected);
            SendMessage(WM_HSCROLL, SB_LEFT, 0);
        }
        return TRUE;
    case VK_ADD:
    case VK_SUBTRACT:
        if (selected != nullptr)
            Expand(selected, message->wParam == VK_ADD ? TVE_EXPAND : TVE_COLLAPSE);
        return TRUE;
    default:
        break;
    }
    return CTreeCtrl::PreTranslateMessage(message);
}

LRESULT CCheckTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CTreeCtrl::WindowProc(message, wParam, lParam);
}

// The layer's tooltip control asks for its texts in wide characters only:
// there is no ANSI request to answer.
BOOL CCheckTreeCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Only text requests from this control's own tooltip control are answered here.
    if (header != nullptr && header->code == TTN_GETDISPINFOW && toolTipCtrl != nullptr &&
        header->hwndFrom == toolTipCtrl->m_hWnd) {
        *result = 0;
        return OnToolTipText(const_cast<NMHDR*>(header), result);
    }
    return CTreeCtrl::OnNotify(wParam, lParam, result);
}

void CCheckTreeCtrl::OnDestroy()
{
    // The records are freed with lookups blanked before the window's default destroy handling
    // runs.
    freeRecords();
    Default(WM_DESTROY, 0, 0);
}

// --- branches, search, notes ---

void CCheckTreeCtrl::ExpandBranch(HTREEITEM item) { expandWholeBranch(item, TVE_EXPAND); }

void CCheckTreeCtrl::CollapseBranch(HTREEITEM item) { expandWholeBranch(item, TVE_COLLAPSE); }

void CCheckTreeCtrl::expandWholeBranch(HTREEITEM item, UINT code)
{
    onUi([&] {
        std::vector<HTREEITEM> pending{item};
        while (!pending.empty()) {
            const HTREEITEM current = pending.back();
            pending.pop_back();
            // Null items and leaves are skipped. Every item with children at any depth goes
            // through Expand, so records and parent notices stay in step.
            if (current == nullptr || !ItemHasChildren(current))
                continue;
            Expand(current, code);
            for (HTREEITEM child = GetChildItem(current); child != nullptr; child = GetNextSiblingItem(child))
                pending.push_back(child);
        }
    });
}

BOOL CCheckTreeCtrl::IsFindValid(HTREEITEM /*item*/) { return TRUE; }

HTREEITEM CCheckTreeCtrl::FindItem(const CString& text, BOOL matchCase, BOOL wholeWord, BOOL wrapAround, HTREEITEM start)
{
    return onUi([&]() -> HTREEITEM {
        // Takes its own copy of the string and lower-cases it with towlower unless matchCase is
        // set.
        auto fold = [&](std::wstring s) {
            if (!matchCase)
                for (auto& ch : s)
                    ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
            return s;
        };
        const std::wstring wanted = fold(text.GetString());
        auto matches = [&](HTREEITEM item) {
            const std::wstring label = fold(GetItemText(item).GetString());
            // Each occurrence is tried, so a whole-word search for "cat" in "concat cat" fails at
            // 3 and matches at 7.
            for (std::size_t at = label.find(wanted); at != std::wstring::npos; at = label.find(wanted, at + 1)) {
                if (!wholeWord)
                    return true;
                const bool startOk = at == 0 || !std::iswalnum(static_cast<wint_t>(label[at - 1]));
                const std::size_t end = at + wanted.size();
                const bool endOk = end >= label.size() || !std::iswalnum(static_cast<wint_t>(label[end]));
                if (startOk && endOk)
                    return true;
            }
            return false;
        };
        // The item after `item` in depth-first order, or null at the end.
        auto next = [&](HTREEITEM item) -> HTREEITEM {
            if (HTREEITEM child = GetChildItem(item))
                return child;
            // Climbs until an ancestor, or the item itself, has a next sibling.
            for (HTREEITEM x = item; x != nullptr; x = GetParentItem(x))
                if (HTREEITEM sibling = GetNextSiblingItem(x))
                    return sibling;
            return nullptr;
        };
        // An empty search string finds nothing.
        if (wanted.empty())
            return nullptr;
        // The search starts after `start`, so `start` itself is tested last, and only after
        // wrapping.
        HTREEITEM item = start == nullptr ? GetRootItem() : next(start);
        bool wrapped = false;
        for (;;) {
            if (item == nullptr) {
                // A search from the root, or one already wrapped, ends at the last item.
                if (!wrapAround || wrapped || start == nullptr)
                    return nullptr;
                wrapped = true;
                item = GetRootItem();
                continue;
            }
            // Reaching `start` again after wrapping ends the search either way.
            if (wrapped && item == start)
                return matches(item) && IsFindValid(item) ? item : nullptr;
            if (matches(item) && IsFindValid(item))
                return item;
            item = next(item);
        }
    });
}

CString CCheckTreeCtrl::GetItemNote(HTREEITEM item)
{
    return onUi([&] {
        ItemEntry* entry = entryOf(item);
        return entry == nullptr ? CString() : CString(entry->record.look().note);
    });
}

int CCheckTreeCtrl::GetItemNoteWidth(HTREEITEM item)
{
    return onUi([&] {
        ItemEntry* entry = entryOf(item);
        return entry == nullptr ? 0 : entry->record.look().noteWidth;
    });
}

// --- tooltips ---

// The first paint after a change of size or set-up. The model paints
// nothing, so the first mouse move over the tree stands for it.
void CCheckTreeCtrl::paintPass()
{
    if (toolTips)
        rebuildToolTipTools();
    // Without a normal image list at this point, later inserts override their image indices.
    if (GetImageList(TVSIL_NORMAL) == nullptr)
        showImages = FALSE;
    rebuildToolTips = FALSE;
}

int CCheckTreeCtrl::defaultTipWidth()
{
    const HWND parent = ::GetParent(m_hWnd);
    // Example: a fixed width or no parent gives 200. A tree 400 wide gives 300. A tree 240 wide
    // gives 180, below 200, so a parent 600 wide gives 300.
    if (fixedTipWidth || parent == nullptr)
        return 200;
    RECT tree;
    GetClientRect(&tree);
    const int width = static_cast<int>(tree.right - tree.left) * 3 / 4;
    if (width >= 200)
        return width;
    RECT outer;
    ::GetClientRect(parent, &outer);
    return static_cast<int>(outer.right - outer.left) / 2;
}

void CCheckTreeCtrl::rebuildToolTipTools()
{
    if (toolTipCtrl == nullptr)
        return;
    toolTipCtrl->SetMaxTipWidth(defaultTipWidth());
    // The tools added last time are removed by their ids.
    for (int i = 0; i < toolTipCount; ++i)
        toolTipCtrl->DelTool(this, kFirstToolId + static_cast<UINT_PTR>(i));
    RECT client;
    GetClientRect(&client);
    // One tool per visible row spans the full client width, with its text fetched by callback.
    // With a row height of 18, row 2 covers y 36 to 54; the floor of 1 keeps rectangles non-empty.
    const int rowHeight = std::max(1, static_cast<int>(SendMessage(TVM_GETITEMHEIGHT)));
    const int rows = static_cast<int>(GetVisibleCount());
    for (int row = 0; row < rows; ++row) {
        TOOLINFOW tool;
        tool.hwnd = m_hWnd;
        tool.uId = kFirstToolId + static_cast<UINT_PTR>(row);
        tool.rect = RECT{0, row * rowHeight, client.right, (row + 1) * rowHeight};
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        toolTipCtrl->AddTool(&tool);
    }
    toolTipCount = rows;
    // The parent gets the tooltip control in lParam and can adjust it.
    NotifyParent(g_checkTreeInitTooltip, nullptr, reinterpret_cast<LPARAM>(toolTipCtrl));
}

BOOL CCheckTreeCtrl::OnToolTipText(NMHDR* header, LRESULT* /*result*/)
{
    // Tool ids here start at kFirstToolId, so id 0 is not one of them.
    if (header->idFrom == 0)
        return FALSE;
    return prepareToolTip(reinterpret_cast<NMTTDISPINFOW*>(header));
}

BOOL CCheckTreeCtrl::prepareToolTip(NMTTDISPINFOW* info)
{
    if (!toolTips)
        return FALSE;
    UINT flags = 0;
    const HTREEITEM item = HitTest(m_lastMouse, &flags);
    ItemEntry* entry = entryOf(item);
    if (item == nullptr || (flags & kToolTipFlags) == 0 || entry == nullptr || entry->record.separator)
        return FALSE;
    CHECKTREEDATA& r = entry->record;
    RECT label;
    if (GetItemRect(item, &label, TRUE))
        r.ChangeLook().textRight = static_cast<int>(label.right);
    RECT client;
    GetClientRect(&client);
    const CHECKTREEDATA::Look& look = r.look();
    // A label counts as cut off when it ends within 3 pixels of the client's right edge or beyond
    // it.
    const bool cutOff = look.textRight > static_cast<int>(client.right) - 3;
    if (look.note.empty() && !cutOff)
        return FALSE;
    // A nonzero answer from the parent suppresses this tip.
    if (NotifyParent(g_checkTreeDisplayTooltip, item, reinterpret_cast<LPARAM>(toolTipCtrl)) != 0)
        return FALSE;
    toolTipCtrl->SetMaxTipWidth(look.noteWidth != 0 ? look.noteWidth : defaultTipWidth());
    // The note wins over the label. A 100-character text is cut to 78 characters plus the
    // terminator.
    const std::wstring text = look.note.empty() ? std::wstring(GetItemText(item).GetString()) : look.note;
    const std::size_t count = std::min(text.size(), kToolTipChars);
    text.copy(info->szText, count);
    info->szText[count] = L'\0';
    info->lpszText = info->szText;
    return TRUE;
}
