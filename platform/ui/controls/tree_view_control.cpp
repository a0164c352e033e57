// "SysTreeView32". Items live in one vector per tree, indexed by a local
// number that is never reused; a handle is that number tagged with the
// tree's serial, so a stale handle or one of another tree finds nothing.
// Parent, child and sibling links are numbers too: inserting, linking and
// deleting cost O(1) per item, and every walk is a loop. An item holds
// only what it is: its texts lie end to end in the tree's own text blocks,
// a byte a character where every character fits one (most names).
#include "control_support.h"
#include "page_keys.h"

#include "platform/ui/tree_view.h"
#include "platform/ui/ui_thread.h"
#include "platform/win32/huge_pages.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace ui::detail {
namespace {

static_assert(sizeof(std::uintptr_t) == 8, "tree item handles carry the tree's serial in their high bits");

constexpr int kSerialShift = 40;
constexpr std::uint64_t kLocalMask = (std::uint64_t{1} << kSerialShift) - 1;
constexpr int kDefaultItemHeight = 18;
constexpr int kDefaultIndent = 19;
constexpr int kLabelPadding = 6;
// The scroll bars' thickness, as the list view has them.
constexpr int kScrollBarExtent = 17;
// Items waiting to be measured for the horizontal extent past this many
// are not kept one by one: the rows shown are walked once instead.
constexpr std::size_t kMeasureQueueLimit = 4096;

// A tree's local item number; 0 is none. A tree runs out of numbers after
// four billion insertions, where further ones fail.
using Id = std::uint32_t;

// Node::flags.
constexpr std::uint8_t kAlive = 1;
// The text is of wchar_t, not of bytes (see keepText).
constexpr std::uint8_t kWideText = 2;
// TVIF_CHILDREN said the item has children.
constexpr std::uint8_t kClaimsChildren = 4;
// The selected image is not the image: it lies in TreeState::selectedImages.
constexpr std::uint8_t kSelectedImageApart = 8;
// The item's row counts in TreeState::widest.
constexpr std::uint8_t kMeasured = 16;

// Node::image: the image lies in TreeState::imagesApart.
constexpr std::int16_t kImageApart = std::numeric_limits<std::int16_t>::min();

// Node::color: the text colour's index in TreeState::palette; this one
// means the colour lies in TreeState::colorsApart.
constexpr std::uint16_t kColorApart = 0xFFFF;

// Every field is set when the item is inserted (see insert): a node's slot
// is not cleared before. What most items share (a selected image equal to
// the image, one of a few text colours) is not held by each of them: a
// tree of a million items pays for every byte here.
struct Node {
    LPARAM data;
    // Where in the tree's text blocks (see textAt), NUL-terminated (a text
    // holds no NUL): bytes, or wchar_t where kWideText says so (see keepText).
    std::uint32_t text;
    Id parent;
    Id firstChild;
    Id lastChild;
    Id prev;
    Id next;
    // TVIS_ bits, which all lie in the low 16.
    std::uint16_t state;
    std::int16_t image;
    std::uint16_t color;
    std::uint8_t flags;
};
static_assert(sizeof(Node) == 40, "a tree item's node stays small");

// The items' texts, end to end with their NULs in blocks that never move:
// a text costs its characters, not an allocation of its own; one whose
// characters all lie below 256 costs a byte each instead of a wchar_t's
// four. Counts are in bytes. What deleted
// items and replaced texts leave behind is given back once it outweighs
// the live texts (see repackTexts).
struct TextBlocks {
    // A block that fills a huge page lies on one: a large tree then costs
    // a page fault per 2 MiB instead of one per 4 KiB (so do node chunks).
    std::vector<LargeArray<std::byte>> blocks;
    // The block being filled with short texts, and its bytes used and held.
    std::size_t filling = 0;
    std::size_t used = 0;
    std::size_t size = 0;
    // Bytes of the last block made for short texts: they double up to a
    // huge page's.
    std::size_t grown = 0;
    // Bytes (NULs included) of live texts, and of texts let go.
    std::size_t live = 0;
    std::size_t dead = 0;
};

// The first block's bytes; a text longer than a quarter of it has a
// block of its own.
constexpr std::size_t kTextBlockBytes = std::size_t{1} << 16;

// A node's text is a block's number above its offset in the block: a
// short text's block is at most a huge page, a long one starts its own.
constexpr int kTextOffsetBits = 21;
constexpr std::uint32_t kTextOffsetMask = (std::uint32_t{1} << kTextOffsetBits) - 1;
static_assert(kHugePageBytes <= (std::size_t{1} << kTextOffsetBits));
// The last block number is never made: it marks the empty text (which
// takes no room) and a text that found no room.
constexpr std::size_t kMaxTextBlocks = (std::size_t{1} << (32 - kTextOffsetBits)) - 1;
constexpr std::uint32_t kEmptyTextRef = 0xFFFFFFFF;
constexpr std::uint32_t kNoTextRoom = 0xFFFFFFFE;

struct TreeState : ControlState {
    std::uint64_t serial = 0;
    // Node id - base, in chunks that never move: a large tree grows
    // without copying its nodes.
    std::vector<LargeArray<Node>> chunks;
    Id base = 1;
    Id nextId = 1;
    Id firstRoot = 0;
    Id lastRoot = 0;
    std::size_t count = 0;
    Id caret = 0;
    Id dropHilite = 0;
    HIMAGELIST normalImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    COLORREF background = CLR_DEFAULT;
    COLORREF text = CLR_DEFAULT;
    int itemHeight = kDefaultItemHeight;
    int indent = kDefaultIndent;
    int topRow = 0;
    int scrollX = 0;
    // The right end of the widest row that has been shown, unscrolled: the
    // horizontal extent. Rows are measured once each, when they come into
    // the shown order (see measurePending), not at every paint: a tree of a
    // million rows would pay for a million texts each time. The extent
    // does not shrink when rows are collapsed or deleted, only when the
    // tree is emptied or its fonts, images or indent change.
    int widest = 0;
    // Items whose row and shown descendants are still to be measured.
    std::vector<Id> toMeasure;
    // Walk every shown row for what is not measured yet; with
    // remeasure, every row counts anew.
    bool measureShown = false;
    bool remeasure = false;
    TextBlocks texts;
    // Selected images of the items whose selected image is not their image.
    std::unordered_map<Id, int> selectedImages;
    // Images that a node's 16 bits do not hold.
    std::unordered_map<Id, int> imagesApart;
    // The items' text colours; the first is CLR_DEFAULT, the colour of a
    // new item. Colours past what an index counts lie in colorsApart.
    std::vector<COLORREF> palette{CLR_DEFAULT};
    std::unordered_map<COLORREF, std::uint16_t> paletteIndex{{CLR_DEFAULT, 0}};
    std::unordered_map<Id, COLORREF> colorsApart;
};

std::uint64_t newSerial()
{
    static std::atomic<std::uint64_t> serial{1};
    return serial++;
}

// Asked for every message. A window procedure runs on the user-interface
// thread only, where the record is found without asking which thread runs.
TreeState* stateOf(HWND window)
{
    return StateIn<TreeState>(FindWindowRecordOnUiThread(window));
}

// Node chunks double from 256 nodes to what a huge page holds, then stay
// at that: a small tree takes little, a large one few page faults. A
// node's chunk and place follow from its number alone.
constexpr int kFirstChunkShift = 8;
constexpr std::size_t kGrowingChunks = 8;
constexpr std::size_t kGrowingNodes = (std::size_t{1} << kFirstChunkShift) * ((std::size_t{1} << kGrowingChunks) - 1);
constexpr std::size_t kFullChunkNodes = kHugePageBytes / sizeof(Node);
static_assert((std::size_t{1} << (kFirstChunkShift + kGrowingChunks - 1)) <= kFullChunkNodes &&
                  (std::size_t{1} << (kFirstChunkShift + kGrowingChunks)) > kFullChunkNodes,
              "the growing node chunks end below a huge page");

std::size_t chunkNodes(std::size_t chunk)
{
    return chunk < kGrowingChunks ? std::size_t{1} << (kFirstChunkShift + chunk) : kFullChunkNodes;
}

// The node at an offset from the tree's base id.
Node& slotOf(TreeState& s, std::size_t offset)
{
    if (offset < kGrowingNodes) {
        const auto chunk = static_cast<std::size_t>(std::bit_width((offset >> kFirstChunkShift) + 1) - 1);
        return s.chunks[chunk][offset + (std::size_t{1} << kFirstChunkShift) - (std::size_t{1} << (kFirstChunkShift + chunk))];
    }
    const std::size_t rest = offset - kGrowingNodes;
    return s.chunks[kGrowingChunks + rest / kFullChunkNodes][rest % kFullChunkNodes];
}

Node* nodeOf(TreeState& s, Id id)
{
    if (id < s.base || id >= s.nextId)
        return nullptr;
    Node& n = slotOf(s, static_cast<std::size_t>(id - s.base));
    return (n.flags & kAlive) != 0 ? &n : nullptr;
}

// The slot of the next id, in a new chunk when the last one is full. A
// chunk's slots are left as they come: each is written whole when its
// item is inserted, and none past the last inserted is ever read.
Node& newNode(TreeState& s)
{
    const auto offset = static_cast<std::size_t>(s.nextId - s.base);
    const std::size_t chunks = s.chunks.size();
    const std::size_t held = chunks <= kGrowingChunks
                                 ? (std::size_t{1} << (kFirstChunkShift + chunks)) - (std::size_t{1} << kFirstChunkShift)
                                 : kGrowingNodes + (chunks - kGrowingChunks) * kFullChunkNodes;
    if (offset == held)
        s.chunks.push_back(NewLargeArray<Node>(chunkNodes(s.chunks.size())));
    return slotOf(s, offset);
}

// A node's text where it lies.
struct TextRef {
    const void* at = nullptr;
    std::size_t length = 0;
    bool wide = false;

    wchar_t operator[](std::size_t i) const
    {
        return wide ? static_cast<const wchar_t*>(at)[i]
                    : static_cast<wchar_t>(static_cast<const unsigned char*>(at)[i]);
    }
    std::wstring String() const
    {
        if (wide)
            return std::wstring(static_cast<const wchar_t*>(at), length);
        const auto* bytes = static_cast<const unsigned char*>(at);
        return std::wstring(bytes, bytes + length);
    }
};

// Where every empty text lies: it takes no room in the blocks.
constexpr unsigned char kEmptyText[] = {0};

const void* textAt(const TextBlocks& t, std::uint32_t ref)
{
    if (ref == kEmptyTextRef)
        return kEmptyText;
    return t.blocks[ref >> kTextOffsetBits].get() + (ref & kTextOffsetMask);
}

TextRef textOf(const TextBlocks& t, const Node& n)
{
    const void* at = textAt(t, n.text);
    if ((n.flags & kWideText) != 0)
        return TextRef{at, std::wcslen(static_cast<const wchar_t*>(at)), true};
    return TextRef{at, std::strlen(static_cast<const char*>(at)), false};
}

TextRef textOf(const TreeState& s, const Node& n) { return textOf(s.texts, n); }

// Bytes a text of the node takes in the blocks, its NUL included.
std::size_t textBytes(std::size_t length, bool wide) { return (length + 1) * (wide ? sizeof(wchar_t) : 1); }

// As CopyText does, from a text where it lies.
int copyText(const TextRef& text, LPWSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    const int count = static_cast<int>(std::min(text.length, static_cast<std::size_t>(size) - 1));
    for (int i = 0; i < count; ++i)
        buffer[i] = text[i];
    buffer[count] = L'\0';
    return count;
}

// Copies a text into the blocks; its reference, or kNoTextRoom where
// no block can be made for it. Every text comes from a NUL-terminated
// string, so none holds a NUL.
std::uint32_t storeText(TextBlocks& t, std::wstring_view text, bool& wide)
{
    wide = false;
    if (text.empty())
        return kEmptyTextRef;
    wide = std::any_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) > 0xFF; });
    const std::size_t unit = wide ? sizeof(wchar_t) : 1;
    const std::size_t need = textBytes(text.size(), wide);
    std::size_t block = 0;
    std::size_t start = 0;
    if (need > kTextBlockBytes / 4) {
        // A long text gets a block of its own.
        if (t.blocks.size() >= kMaxTextBlocks)
            return kNoTextRoom;
        block = t.blocks.size();
        t.blocks.push_back(NewLargeArray<std::byte>(need));
    } else {
        // A wide text starts where a wchar_t may.
        start = (t.used + unit - 1) / unit * unit;
        if (t.blocks.empty() || start > t.size || t.size - start < need) {
            if (t.blocks.size() >= kMaxTextBlocks)
                return kNoTextRoom;
            t.grown = t.grown == 0 ? kTextBlockBytes : std::min(t.grown * 2, kHugePageBytes);
            t.filling = t.blocks.size();
            t.blocks.push_back(NewLargeArray<std::byte>(t.grown));
            t.size = t.grown;
            start = 0;
        }
        block = t.filling;
        t.used = start + need;
    }
    std::byte* at = t.blocks[block].get() + start;
    if (wide) {
        auto* chars = reinterpret_cast<wchar_t*>(at);
        std::copy(text.begin(), text.end(), chars);
        chars[text.size()] = L'\0';
    } else {
        auto* bytes = reinterpret_cast<unsigned char*>(at);
        for (std::size_t i = 0; i < text.size(); ++i)
            bytes[i] = static_cast<unsigned char>(text[i]);
        bytes[text.size()] = 0;
    }
    t.live += need;
    return static_cast<std::uint32_t>((block << kTextOffsetBits) | start);
}

// Gives the node a copy of the text in the tree's blocks, in place of a
// text it no longer holds (see dropText); false, the node unchanged,
// where there is no room for it.
bool keepText(TreeState& s, Node& n, std::wstring_view text)
{
    bool wide = false;
    const std::uint32_t ref = storeText(s.texts, text, wide);
    if (ref == kNoTextRoom)
        return false;
    n.text = ref;
    n.flags = static_cast<std::uint8_t>(wide ? n.flags | kWideText : n.flags & ~kWideText);
    return true;
}

// Copies the live texts into new blocks and lets the old ones go; where
// the new ones cannot hold them, they stay as they are.
void repackTexts(TreeState& s)
{
    TextBlocks packed;
    std::vector<std::uint32_t> refs;
    for (Id id = s.base; id != s.nextId; ++id) {
        const Node& n = slotOf(s, static_cast<std::size_t>(id - s.base));
        if ((n.flags & kAlive) == 0)
            continue;
        bool wide = false;
        refs.push_back(storeText(packed, textOf(s, n).String(), wide));
        if (refs.back() == kNoTextRoom)
            return;
    }
    s.texts = std::move(packed);
    auto ref = refs.begin();
    for (Id id = s.base; id != s.nextId; ++id) {
        Node& n = slotOf(s, static_cast<std::size_t>(id - s.base));
        if ((n.flags & kAlive) != 0)
            n.text = *ref++;
    }
}

// The node's text is no longer needed.
void dropText(TreeState& s, Node& n)
{
    if (n.text == kEmptyTextRef)
        return;
    const std::size_t bytes = textBytes(textOf(s, n).length, (n.flags & kWideText) != 0);
    s.texts.live -= bytes;
    s.texts.dead += bytes;
    n.text = kEmptyTextRef;
    n.flags &= static_cast<std::uint8_t>(~kWideText);
}

// After texts were dropped: once what they left outweighs the live texts
// (and a few blocks), the live ones move together.
void reclaimTexts(TreeState& s)
{
    if (s.texts.dead > s.texts.live && s.texts.dead > 4 * kTextBlockBytes)
        repackTexts(s);
}

HTREEITEM handleOf(const TreeState& s, Id id)
{
    return id == 0 ? nullptr : reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>((s.serial << kSerialShift) | id));
}

Id idOf(const TreeState& s, HTREEITEM item)
{
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
    const std::uint64_t local = value & kLocalMask;
    if ((value >> kSerialShift) != s.serial || local > std::numeric_limits<Id>::max())
        return 0;
    return static_cast<Id>(local);
}

Id liveId(TreeState& s, HTREEITEM item)
{
    const Id id = idOf(s, item);
    return nodeOf(s, id) != nullptr ? id : 0;
}

bool hasChildren(const Node& n) { return n.firstChild != 0 || (n.flags & kClaimsChildren) != 0; }

int imageOf(const TreeState& s, Id id, const Node& n)
{
    if (n.image != kImageApart)
        return n.image;
    const auto it = s.imagesApart.find(id);
    return it == s.imagesApart.end() ? 0 : it->second;
}

int selectedImageOf(const TreeState& s, Id id, const Node& n)
{
    if ((n.flags & kSelectedImageApart) == 0)
        return imageOf(s, id, n);
    const auto it = s.selectedImages.find(id);
    return it == s.selectedImages.end() ? imageOf(s, id, n) : it->second;
}

void setImages(TreeState& s, Id id, Node& n, int image, int selectedImage)
{
    if (image > kImageApart && image <= std::numeric_limits<std::int16_t>::max()) {
        if (n.image == kImageApart)
            s.imagesApart.erase(id);
        n.image = static_cast<std::int16_t>(image);
    } else {
        n.image = kImageApart;
        s.imagesApart[id] = image;
    }
    if (image == selectedImage) {
        if ((n.flags & kSelectedImageApart) != 0)
            s.selectedImages.erase(id);
        n.flags &= static_cast<std::uint8_t>(~kSelectedImageApart);
        return;
    }
    s.selectedImages[id] = selectedImage;
    n.flags |= kSelectedImageApart;
}

COLORREF textColorOf(const TreeState& s, Id id, const Node& n)
{
    if (n.color != kColorApart)
        return s.palette[n.color];
    const auto it = s.colorsApart.find(id);
    return it == s.colorsApart.end() ? CLR_DEFAULT : it->second;
}

void setTextColor(TreeState& s, Id id, Node& n, COLORREF color)
{
    if (n.color == kColorApart)
        s.colorsApart.erase(id);
    auto it = s.paletteIndex.find(color);
    if (it == s.paletteIndex.end() && s.palette.size() < kColorApart) {
        it = s.paletteIndex.emplace(color, static_cast<std::uint16_t>(s.palette.size())).first;
        s.palette.push_back(color);
    }
    if (it != s.paletteIndex.end()) {
        n.color = it->second;
        return;
    }
    n.color = kColorApart;
    s.colorsApart[id] = color;
}

// What a node kept beside it goes with the node.
void forgetNode(TreeState& s, Id id, Node& n)
{
    if ((n.flags & kSelectedImageApart) != 0)
        s.selectedImages.erase(id);
    if (n.color == kColorApart)
        s.colorsApart.erase(id);
    if (n.image == kImageApart)
        s.imagesApart.erase(id);
    dropText(s, n);
    n = Node{};
}

Id& firstOf(TreeState& s, Id parent) { return parent == 0 ? s.firstRoot : nodeOf(s, parent)->firstChild; }
Id& lastOf(TreeState& s, Id parent) { return parent == 0 ? s.lastRoot : nodeOf(s, parent)->lastChild; }

// Links `id` into its parent's children after `after` (0: first).
void linkAfter(TreeState& s, Id id, Id after)
{
    Node* n = nodeOf(s, id);
    Id& first = firstOf(s, n->parent);
    Id& last = lastOf(s, n->parent);
    n->prev = after;
    n->next = after == 0 ? first : nodeOf(s, after)->next;
    if (n->prev != 0)
        nodeOf(s, n->prev)->next = id;
    else
        first = id;
    if (n->next != 0)
        nodeOf(s, n->next)->prev = id;
    else
        last = id;
}

void unlink(TreeState& s, Id id)
{
    Node* n = nodeOf(s, id);
    Id& first = firstOf(s, n->parent);
    Id& last = lastOf(s, n->parent);
    if (n->prev != 0)
        nodeOf(s, n->prev)->next = n->next;
    else
        first = n->next;
    if (n->next != 0)
        nodeOf(s, n->next)->prev = n->prev;
    else
        last = n->prev;
    n->prev = n->next = 0;
}

// --- visible order ---

bool isShown(TreeState& s, Id id)
{
    const Node* n = nodeOf(s, id);
    while (n != nullptr && n->parent != 0) {
        n = nodeOf(s, n->parent);
        if (n == nullptr || (n->state & TVIS_EXPANDED) == 0)
            return false;
    }
    return n != nullptr;
}

Id nextShown(TreeState& s, Id id)
{
    const Node* n = nodeOf(s, id);
    if (n == nullptr)
        return 0;
    if ((n->state & TVIS_EXPANDED) != 0 && n->firstChild != 0)
        return n->firstChild;
    for (;;) {
        if (n->next != 0)
            return n->next;
        if (n->parent == 0)
            return 0;
        n = nodeOf(s, n->parent);
    }
}

Id prevShown(TreeState& s, Id id)
{
    const Node* n = nodeOf(s, id);
    if (n == nullptr)
        return 0;
    if (n->prev == 0)
        return n->parent;
    Id p = n->prev;
    for (;;) {
        const Node* pn = nodeOf(s, p);
        if ((pn->state & TVIS_EXPANDED) == 0 || pn->lastChild == 0)
            return p;
        p = pn->lastChild;
    }
}

int rowOf(TreeState& s, Id id)
{
    if (!isShown(s, id))
        return -1;
    int row = 0;
    for (Id x = s.firstRoot; x != 0; x = nextShown(s, x), ++row)
        if (x == id)
            return row;
    return -1;
}

Id itemAtRow(TreeState& s, int row)
{
    if (row < 0)
        return 0;
    Id x = s.firstRoot;
    for (int i = 0; i < row && x != 0; ++i)
        x = nextShown(s, x);
    return x;
}

int rowCount(TreeState& s)
{
    int rows = 0;
    for (Id x = s.firstRoot; x != 0; x = nextShown(s, x))
        ++rows;
    return rows;
}

int levelOf(TreeState& s, Id id)
{
    int level = 0;
    for (const Node* n = nodeOf(s, id); n != nullptr && n->parent != 0; n = nodeOf(s, n->parent))
        ++level;
    return level;
}

bool isAncestor(TreeState& s, Id ancestor, Id id)
{
    for (const Node* n = nodeOf(s, id); n != nullptr && n->parent != 0; n = nodeOf(s, n->parent))
        if (n->parent == ancestor)
            return true;
    return false;
}

RECT clientOf(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    return client;
}

DWORD styleOf(HWND window) { return static_cast<DWORD>(FindWindowRecord(window)->style); }

int iconWidth(HIMAGELIST list)
{
    int width = 0;
    int height = 0;
    return list != nullptr && ImageList_GetIconSize(list, &width, &height) ? width : 0;
}

// A label is as wide as the backend draws its text: in the tree's font,
// bold when the item is.
LONG labelWidth(HWND window, const TreeState& s, const Node& n)
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    const bool bold = (n.state & TVIS_BOLD) != 0;
    Backend* backend = CurrentBackend();
    const std::wstring text = textOf(s, n).String();
    return backend != nullptr ? backend->TextWidth(font, bold, text) : GenericTextWidth(text);
}

// Where a row's parts begin, unscrolled: its level's indentation, then the
// state image (when the item has one) and the icon.
LONG levelLeft(const TreeState& s, DWORD style, int level)
{
    return (level + ((style & TVS_LINESATROOT) != 0 ? 1 : 0)) * s.indent;
}

bool hasStateIcon(const TreeState& s, const Node& n)
{
    return s.stateImages != nullptr && (n.state & TVIS_STATEIMAGEMASK) != 0;
}

// The right end of a row's label, unscrolled; layout puts it there.
int rowRight(HWND window, const TreeState& s, DWORD style, const Node& n, int level)
{
    LONG x = levelLeft(s, style, level);
    if (hasStateIcon(s, n))
        x += iconWidth(s.stateImages);
    if (s.normalImages != nullptr)
        x += iconWidth(s.normalImages);
    return static_cast<int>(x + labelWidth(window, s, n) + kLabelPadding);
}

// --- the horizontal extent ---

// A row came into the shown order, or changed its width.
void measureLater(TreeState& s, Id id)
{
    if (s.measureShown)
        return;
    if (s.toMeasure.size() >= kMeasureQueueLimit) {
        s.toMeasure.clear();
        s.measureShown = true;
        return;
    }
    s.toMeasure.push_back(id);
}

// Everything that makes every row wider or narrower (the font, the
// images, the indentation).
void measureAllAgain(TreeState& s)
{
    s.remeasure = true;
    s.measureShown = true;
    s.toMeasure.clear();
}

void measureOne(HWND window, TreeState& s, DWORD style, Id id, int level)
{
    Node* n = nodeOf(s, id);
    if ((n->flags & kMeasured) != 0)
        return;
    n->flags |= kMeasured;
    s.widest = std::max(s.widest, rowRight(window, s, style, *n, level));
}

// The row of `top` and the shown rows below it. The walk goes down into
// expanded items and back up to `top`, each step along a link, so it ends
// after the rows it measures.
void measureBranch(HWND window, TreeState& s, DWORD style, Id top)
{
    if (nodeOf(s, top) == nullptr || !isShown(s, top))
        return;
    Id x = top;
    int level = levelOf(s, top);
    for (;;) {
        measureOne(window, s, style, x, level);
        const Node* n = nodeOf(s, x);
        if ((n->state & TVIS_EXPANDED) != 0 && n->firstChild != 0) {
            x = n->firstChild;
            ++level;
            continue;
        }
        for (;;) {
            if (x == top)
                return;
            n = nodeOf(s, x);
            if (n->next != 0) {
                x = n->next;
                break;
            }
            x = n->parent;
            --level;
        }
    }
}

void measurePending(HWND window, TreeState& s)
{
    const DWORD style = styleOf(window);
    if (s.remeasure) {
        for (Id id = s.base; id < s.nextId; ++id)
            if (Node* n = nodeOf(s, id))
                n->flags &= static_cast<std::uint8_t>(~kMeasured);
        s.widest = 0;
        s.remeasure = false;
    }
    if (s.measureShown) {
        s.measureShown = false;
        s.toMeasure.clear();
        for (Id root = s.firstRoot; root != 0; root = nodeOf(s, root)->next)
            measureBranch(window, s, style, root);
        return;
    }
    std::vector<Id> pending;
    pending.swap(s.toMeasure);
    for (const Id id : pending)
        measureBranch(window, s, style, id);
}

// What the scroll bars leave of the tree. A bar shows when what it scrolls
// does not fit; the room one takes can make the other needed, so each is
// decided again once the other is known.
struct Geometry {
    int viewWidth = 0;
    int viewHeight = 0;
    int pageRows = 1;
    bool vertical = false;
    bool horizontal = false;
};

Geometry geometryOf(HWND window, TreeState& s)
{
    measurePending(window, s);
    const RECT client = clientOf(window);
    // The bars lie inside the border, as the rows' room does.
    const int edge = (styleOf(window) & WS_BORDER) != 0 ? 1 : 0;
    const int width = std::max(0, static_cast<int>(client.right - client.left) - edge);
    const int height = std::max(0, static_cast<int>(client.bottom - client.top) - edge);
    const int itemHeight = std::max(1, s.itemHeight);
    // Only whether the rows overflow a page matters: they are counted no
    // further than one more than the largest page.
    const int mostRows = std::max(1, height / itemHeight) + 1;
    int rows = 0;
    for (Id x = s.firstRoot; x != 0 && rows < mostRows; x = nextShown(s, x))
        ++rows;
    Geometry g;
    for (int pass = 0; pass < 2; ++pass) {
        const int across = width - (g.vertical ? kScrollBarExtent : 0);
        const int down = height - (g.horizontal ? kScrollBarExtent : 0);
        g.horizontal = s.widest > across;
        g.vertical = rows > std::max(1, down / itemHeight);
    }
    g.viewWidth = std::max(0, width - (g.vertical ? kScrollBarExtent : 0));
    g.viewHeight = std::max(0, height - (g.horizontal ? kScrollBarExtent : 0));
    g.pageRows = std::max(1, g.viewHeight / itemHeight);
    return g;
}

int rowsPerPage(HWND window, TreeState& s) { return geometryOf(window, s).pageRows; }

// Keeps the first row shown inside what a page can end on, and the
// sideways position inside the widest row. Rows are counted only as far
// as the top row and one page reach, so a change to a large expanded tree
// costs a page, not the whole tree.
void clampTop(HWND window, TreeState& s)
{
    const Geometry g = geometryOf(window, s);
    const int page = g.pageRows;
    const int wanted = std::max(0, s.topRow) + page;
    int rows = 0;
    for (Id x = s.firstRoot; x != 0 && rows < wanted; x = nextShown(s, x))
        ++rows;
    const int last = std::max(0, rows - page);
    s.topRow = std::clamp(s.topRow, 0, last);
    s.scrollX = std::clamp(s.scrollX, 0, std::max(0, s.widest - g.viewWidth));
}

// The geometry of the row of item `id` shown at screen row `row` (from
// the top of the client area).
TreeRow layout(HWND window, TreeState& s, Id id, int screenRow, int level, const Geometry& g)
{
    const Node& n = *nodeOf(s, id);
    const DWORD style = styleOf(window);
    TreeRow r;
    r.item = handleOf(s, id);
    r.level = level;
    r.text = textOf(s, n).String();
    r.image = n.state & TVIS_SELECTED ? selectedImageOf(s, id, n) : imageOf(s, id, n);
    r.stateImage = static_cast<int>((n.state & TVIS_STATEIMAGEMASK) >> 12);
    r.state = n.state;
    r.hasChildren = hasChildren(n);
    r.textColor = textColorOf(s, id, n);
    const LONG top = screenRow * s.itemHeight;
    const LONG bottom = top + s.itemHeight;
    r.row = RECT{0, top, g.viewWidth, bottom};
    const bool rootButtons = (style & TVS_LINESATROOT) != 0;
    const LONG xLevel = levelLeft(s, style, level) - s.scrollX;
    if ((style & TVS_HASBUTTONS) != 0 && r.hasChildren && (level > 0 || rootButtons))
        r.button = RECT{xLevel - s.indent, top, xLevel, bottom};
    LONG x = xLevel;
    if (hasStateIcon(s, n)) {
        const int width = iconWidth(s.stateImages);
        r.stateIcon = RECT{x, top, x + width, bottom};
        x += width;
    }
    if (s.normalImages != nullptr) {
        const int width = iconWidth(s.normalImages);
        r.icon = RECT{x, top, x + width, bottom};
        x += width;
    }
    r.label = RECT{x, top, x + labelWidth(window, s, n) + kLabelPadding, bottom};
    return r;
}

TreeRow layout(HWND window, TreeState& s, Id id, int screenRow, int level)
{
    return layout(window, s, id, screenRow, level, geometryOf(window, s));
}

bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void hitTest(HWND window, TreeState& s, TVHITTESTINFO& info)
{
    info.flags = 0;
    info.hItem = nullptr;
    // What the scroll bars cover is no part of the rows.
    const Geometry g = geometryOf(window, s);
    if (info.pt.x < 0)
        info.flags |= TVHT_TOLEFT;
    if (info.pt.x >= g.viewWidth)
        info.flags |= TVHT_TORIGHT;
    if (info.pt.y < 0)
        info.flags |= TVHT_ABOVE;
    if (info.pt.y >= g.viewHeight)
        info.flags |= TVHT_BELOW;
    if (info.flags != 0)
        return;
    const int screenRow = static_cast<int>(info.pt.y) / std::max(1, s.itemHeight);
    const Id id = itemAtRow(s, s.topRow + screenRow);
    if (id == 0) {
        info.flags = TVHT_NOWHERE;
        return;
    }
    const TreeRow r = layout(window, s, id, screenRow, levelOf(s, id), g);
    info.hItem = r.item;
    if (inside(r.button, info.pt))
        info.flags = TVHT_ONITEMBUTTON;
    else if (inside(r.stateIcon, info.pt))
        info.flags = TVHT_ONITEMSTATEICON;
    else if (inside(r.icon, info.pt))
        info.flags = TVHT_ONITEMICON;
    else if (inside(r.label, info.pt))
        info.flags = TVHT_ONITEMLABEL;
    else if (info.pt.x >= r.label.right)
        info.flags = TVHT_ONITEMRIGHT;
    else
        info.flags = TVHT_ONITEMINDENT;
}

// --- notifications ---

LRESULT notify(HWND window, UINT code, NMHDR& header)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->parent == nullptr)
        return 0;
    header.hwndFrom = window;
    header.idFrom = static_cast<UINT_PTR>(record->id);
    header.code = code;
    return SendMessageW(record->parent, WM_NOTIFY, static_cast<WPARAM>(record->id), reinterpret_cast<LPARAM>(&header));
}

TVITEMW describe(TreeState& s, Id id)
{
    TVITEMW item;
    if (const Node* n = nodeOf(s, id)) {
        item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        item.hItem = handleOf(s, id);
        item.state = n->state;
        item.stateMask = 0xFFFF;
        item.lParam = n->data;
        item.iImage = imageOf(s, id, *n);
        item.iSelectedImage = selectedImageOf(s, id, *n);
    }
    return item;
}

bool selectCaret(HWND window, Id id, UINT action);
BOOL deleteItem(HWND window, HTREEITEM item);

// Expands or collapses an item. The user's expansions always tell the
// parent; TVM_EXPAND tells it only until the item was first expanded.
BOOL expand(HWND window, Id id, UINT code, bool byUser)
{
    TreeState* s = stateOf(window);
    Node* n = nodeOf(*s, id);
    if (n == nullptr || !hasChildren(*n))
        return FALSE;
    const bool reset = (code & TVE_COLLAPSERESET) != 0;
    const bool expanded = (n->state & TVIS_EXPANDED) != 0;
    bool want = expanded;
    switch (code & 0x3) {
    case TVE_EXPAND: want = true; break;
    case TVE_COLLAPSE: want = false; break;
    case TVE_TOGGLE: want = !expanded; break;
    default: break;
    }
    if (reset)
        want = false;
    if (want == expanded && !reset)
        return TRUE;
    const bool tell = byUser || (n->state & TVIS_EXPANDEDONCE) == 0;
    NMTREEVIEWW nm;
    nm.action = want ? TVE_EXPAND : TVE_COLLAPSE;
    nm.itemNew = describe(*s, id);
    if (tell && notify(window, TVN_ITEMEXPANDINGW, nm.hdr) != 0)
        return FALSE;
    s = stateOf(window);
    if (s == nullptr || (n = nodeOf(*s, id)) == nullptr)
        return FALSE;
    if (want)
        n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    if (want)
        measureLater(*s, id);
    else
        n->state &= ~TVIS_EXPANDED;
    if (reset) {
        n->state &= ~TVIS_EXPANDEDONCE;
        while (n->firstChild != 0) {
            deleteItem(window, handleOf(*s, n->firstChild));
            n = nodeOf(*s, id);
        }
    }
    clampTop(window, *s);
    NotifyChanged(window, WindowChange::Content);
    if (!want && isAncestor(*s, id, s->caret))
        selectCaret(window, id, TVC_UNKNOWN);
    if (tell) {
        nm = NMTREEVIEWW{};
        nm.action = want ? TVE_EXPAND : TVE_COLLAPSE;
        nm.itemNew = describe(*stateOf(window), id);
        notify(window, TVN_ITEMEXPANDEDW, nm.hdr);
    }
    return TRUE;
}

// Expands the collapsed ancestors and scrolls the item into view.
void ensureVisible(HWND window, Id id)
{
    TreeState* s = stateOf(window);
    std::vector<Id> collapsed;
    for (const Node* n = nodeOf(*s, id); n != nullptr && n->parent != 0; n = nodeOf(*s, n->parent)) {
        const Node* parent = nodeOf(*s, n->parent);
        if (parent != nullptr && (parent->state & TVIS_EXPANDED) == 0)
            collapsed.push_back(n->parent);
    }
    for (auto it = collapsed.rbegin(); it != collapsed.rend(); ++it)
        expand(window, *it, TVE_EXPAND, false);
    s = stateOf(window);
    const int row = rowOf(*s, id);
    if (row < 0)
        return;
    const int page = rowsPerPage(window, *s);
    if (row < s->topRow)
        s->topRow = row;
    else if (row >= s->topRow + page)
        s->topRow = row - page + 1;
    clampTop(window, *s);
}

bool selectCaret(HWND window, Id id, UINT action)
{
    TreeState* s = stateOf(window);
    if (id == s->caret)
        return true;
    if (id != 0 && nodeOf(*s, id) == nullptr)
        return false;
    NMTREEVIEWW nm;
    nm.action = action;
    nm.itemOld = describe(*s, s->caret);
    nm.itemNew = describe(*s, id);
    if (notify(window, TVN_SELCHANGINGW, nm.hdr) != 0)
        return false;
    s = stateOf(window);
    if (id != 0 && nodeOf(*s, id) == nullptr)
        return false;
    if (Node* old = nodeOf(*s, s->caret))
        old->state &= ~TVIS_SELECTED;
    const Id oldId = s->caret;
    s->caret = id;
    if (Node* n = nodeOf(*s, id))
        n->state |= TVIS_SELECTED;
    if (id != 0)
        ensureVisible(window, id);
    NotifyChanged(window, WindowChange::Content);
    nm = NMTREEVIEWW{};
    nm.action = action;
    nm.itemOld = describe(*stateOf(window), oldId);
    nm.itemNew = describe(*stateOf(window), id);
    notify(window, TVN_SELCHANGEDW, nm.hdr);
    return true;
}

void setDropHilite(HWND window, TreeState& s, Id id)
{
    if (Node* old = nodeOf(s, s.dropHilite))
        old->state &= ~TVIS_DROPHILITED;
    s.dropHilite = id;
    if (Node* n = nodeOf(s, id))
        n->state |= TVIS_DROPHILITED;
    NotifyChanged(window, WindowChange::Content);
}

LRESULT insert(HWND window, const TVINSERTSTRUCTW* in)
{
    TreeState* s = stateOf(window);
    if (in == nullptr)
        return 0;
    Id parent = 0;
    if (in->hParent != nullptr && in->hParent != TVI_ROOT) {
        parent = liveId(*s, in->hParent);
        if (parent == 0)
            return 0;
    }
    if (s->nextId == std::numeric_limits<Id>::max())
        return 0;
    const Id id = s->nextId;
    Node n{};
    n.flags = kAlive;
    n.parent = parent;
    const TVITEMW& item = in->item;
    std::wstring_view text;
    if ((item.mask & TVIF_TEXT) != 0 && item.pszText != nullptr && item.pszText != reinterpret_cast<LPWSTR>(-1))
        text = item.pszText;
    // Before anything is kept beside the node: an item whose text finds no
    // room is not inserted.
    if (!keepText(*s, n, text))
        return 0;
    setImages(*s, id, n, (item.mask & TVIF_IMAGE) != 0 ? item.iImage : 0,
              (item.mask & TVIF_SELECTEDIMAGE) != 0 ? item.iSelectedImage : 0);
    if ((item.mask & TVIF_STATE) != 0)
        n.state = static_cast<std::uint16_t>(item.state & item.stateMask & ~(TVIS_SELECTED | TVIS_DROPHILITED));
    if ((item.mask & TVIF_PARAM) != 0)
        n.data = item.lParam;
    if ((item.mask & TVIF_CHILDREN) != 0 && item.cChildren != 0)
        n.flags |= kClaimsChildren;
    newNode(*s) = n;
    ++s->nextId;
    ++s->count;

    Id after = lastOf(*s, parent);
    if (in->hInsertAfter == TVI_FIRST) {
        after = 0;
    } else if (in->hInsertAfter == TVI_SORT) {
        const std::wstring label = textOf(*s, *nodeOf(*s, id)).String();
        after = 0;
        for (Id x = firstOf(*s, parent); x != 0 && x != id; x = nodeOf(*s, x)->next) {
            if (CompareNoCase(textOf(*s, *nodeOf(*s, x)).String(), label) > 0)
                break;
            after = x;
        }
    } else if (in->hInsertAfter != TVI_LAST && in->hInsertAfter != nullptr) {
        const Id sibling = liveId(*s, in->hInsertAfter);
        if (sibling != 0 && nodeOf(*s, sibling)->parent == parent)
            after = sibling;
    }
    linkAfter(*s, id, after);
    // Only a row that is shown now widens the tree; the others count when
    // their parent is expanded.
    const Node* parentNode = nodeOf(*s, parent);
    if (parent == 0 || ((parentNode->state & TVIS_EXPANDED) != 0 && isShown(*s, parent)))
        measureLater(*s, id);
    NotifyChanged(window, WindowChange::Content);
    return reinterpret_cast<LRESULT>(handleOf(*s, id));
}

void deleteAll(HWND window, TreeState& s)
{
    s.chunks.clear();
    s.chunks.shrink_to_fit();
    s.texts = TextBlocks{};
    s.selectedImages.clear();
    s.imagesApart.clear();
    s.colorsApart.clear();
    s.palette.assign(1, CLR_DEFAULT);
    s.paletteIndex = {{CLR_DEFAULT, 0}};
    s.base = s.nextId;
    s.firstRoot = s.lastRoot = 0;
    s.count = 0;
    s.caret = s.dropHilite = 0;
    s.topRow = 0;
    s.scrollX = 0;
    s.widest = 0;
    s.toMeasure.clear();
    s.measureShown = false;
    s.remeasure = false;
    NotifyChanged(window, WindowChange::Content);
}

BOOL deleteItem(HWND window, HTREEITEM item)
{
    TreeState* s = stateOf(window);
    if (item == nullptr || item == TVI_ROOT) {
        deleteAll(window, *s);
        return TRUE;
    }
    const Id id = liveId(*s, item);
    if (id == 0)
        return FALSE;
    unlink(*s, id);
    std::vector<Id> pending{id};
    while (!pending.empty()) {
        const Id x = pending.back();
        pending.pop_back();
        Node* n = nodeOf(*s, x);
        for (Id c = n->firstChild; c != 0; c = nodeOf(*s, c)->next)
            pending.push_back(c);
        if (s->caret == x)
            s->caret = 0;
        if (s->dropHilite == x)
            s->dropHilite = 0;
        forgetNode(*s, x, *n);
        --s->count;
    }
    reclaimTexts(*s);
    clampTop(window, *s);
    NotifyChanged(window, WindowChange::Content);
    return TRUE;
}

LRESULT getItem(TreeState& s, TVITEMW* item)
{
    if (item == nullptr)
        return FALSE;
    const Id id = idOf(s, item->hItem);
    const Node* n = nodeOf(s, id);
    if (n == nullptr)
        return FALSE;
    if ((item->mask & TVIF_TEXT) != 0)
        copyText(textOf(s, *n), item->pszText, item->cchTextMax);
    if ((item->mask & TVIF_IMAGE) != 0)
        item->iImage = imageOf(s, id, *n);
    if ((item->mask & TVIF_SELECTEDIMAGE) != 0)
        item->iSelectedImage = selectedImageOf(s, id, *n);
    if ((item->mask & TVIF_STATE) != 0)
        item->state = n->state & item->stateMask;
    if ((item->mask & TVIF_PARAM) != 0)
        item->lParam = n->data;
    if ((item->mask & TVIF_CHILDREN) != 0)
        item->cChildren = hasChildren(*n) ? 1 : 0;
    return TRUE;
}

LRESULT setItem(HWND window, TreeState& s, const TVITEMW* item)
{
    if (item == nullptr)
        return FALSE;
    const Id id = idOf(s, item->hItem);
    Node* n = nodeOf(s, id);
    if (n == nullptr)
        return FALSE;
    // What a row's width depends on: its text, whether it has a state
    // image, whether it is bold. Its children come into view when it is
    // expanded.
    const auto widthState = [](const Node& x) { return x.state & (TVIS_STATEIMAGEMASK | TVIS_BOLD | TVIS_EXPANDED); };
    const auto widthStateBefore = widthState(*n);
    if ((item->mask & TVIF_TEXT) != 0) {
        Node kept = *n;
        if (!keepText(s, kept, item->pszText == nullptr || item->pszText == reinterpret_cast<LPWSTR>(-1) ? L"" : item->pszText))
            return FALSE;
        dropText(s, *n);
        n->text = kept.text;
        n->flags = kept.flags;
        reclaimTexts(s);
    }
    if ((item->mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) != 0)
        setImages(s, id, *n, (item->mask & TVIF_IMAGE) != 0 ? item->iImage : imageOf(s, id, *n),
                  (item->mask & TVIF_SELECTEDIMAGE) != 0 ? item->iSelectedImage : selectedImageOf(s, id, *n));
    if ((item->mask & TVIF_STATE) != 0)
        n->state = static_cast<std::uint16_t>((n->state & ~item->stateMask) | (item->state & item->stateMask));
    if ((item->mask & TVIF_PARAM) != 0)
        n->data = item->lParam;
    if ((item->mask & TVIF_CHILDREN) != 0) {
        if (item->cChildren != 0)
            n->flags |= kClaimsChildren;
        else
            n->flags &= static_cast<std::uint8_t>(~kClaimsChildren);
    }
    const auto widthStateAfter = widthState(*n);
    const bool stateImageComesOrGoes = ((widthStateBefore & TVIS_STATEIMAGEMASK) == 0) != ((widthStateAfter & TVIS_STATEIMAGEMASK) == 0);
    if ((item->mask & TVIF_TEXT) != 0 || stateImageComesOrGoes || ((widthStateBefore ^ widthStateAfter) & TVIS_BOLD) != 0) {
        n->flags &= static_cast<std::uint8_t>(~kMeasured);
        measureLater(s, id);
    } else if ((widthStateAfter & ~widthStateBefore & TVIS_EXPANDED) != 0) {
        measureLater(s, id);
    }
    NotifyChanged(window, WindowChange::Content);
    return TRUE;
}

LRESULT nextItem(HWND window, TreeState& s, WPARAM code, HTREEITEM item)
{
    const Id id = idOf(s, item);
    const Node* n = nodeOf(s, id);
    Id result = 0;
    switch (code) {
    case TVGN_ROOT: result = s.firstRoot; break;
    case TVGN_NEXT: result = n == nullptr ? 0 : n->next; break;
    case TVGN_PREVIOUS: result = n == nullptr ? 0 : n->prev; break;
    case TVGN_PARENT: result = n == nullptr ? 0 : n->parent; break;
    case TVGN_CHILD: result = item == nullptr || item == TVI_ROOT ? s.firstRoot : (n == nullptr ? 0 : n->firstChild); break;
    case TVGN_FIRSTVISIBLE: result = itemAtRow(s, s.topRow); break;
    case TVGN_NEXTVISIBLE: result = n != nullptr && isShown(s, id) ? nextShown(s, id) : 0; break;
    case TVGN_PREVIOUSVISIBLE: result = n != nullptr && isShown(s, id) ? prevShown(s, id) : 0; break;
    case TVGN_DROPHILITE: result = s.dropHilite; break;
    case TVGN_CARET: result = s.caret; break;
    case TVGN_LASTVISIBLE: {
        for (Id x = s.firstRoot; x != 0; x = nextShown(s, x))
            result = x;
        break;
    }
    default: break;
    }
    (void)window;
    return reinterpret_cast<LRESULT>(handleOf(s, result));
}

// Expands an item and everything below it, as far as the parent lets.
void expandBranch(HWND window, Id root)
{
    std::vector<Id> pending{root};
    while (!pending.empty()) {
        const Id x = pending.back();
        pending.pop_back();
        expand(window, x, TVE_EXPAND, true);
        TreeState* s = stateOf(window);
        const Node* n = nodeOf(*s, x);
        if (n == nullptr || (n->state & TVIS_EXPANDED) == 0)
            continue;
        for (Id c = n->firstChild; c != 0; c = nodeOf(*s, c)->next)
            pending.push_back(c);
    }
}

// Selects the item a key moved to, as the keyboard selects, and scrolls
// it into view also when it was selected already.
void moveCaretByKey(HWND window, Id id)
{
    TreeState* s = stateOf(window);
    if (id == 0)
        return;
    if (id != s->caret) {
        selectCaret(window, id, TVC_BYKEYBOARD);
        return;
    }
    const int top = s->topRow;
    ensureVisible(window, id);
    if (stateOf(window)->topRow != top)
        NotifyChanged(window, WindowChange::Content);
}

void keyDown(HWND window, WPARAM key)
{
    NMTVKEYDOWN nm;
    nm.wVKey = static_cast<WORD>(key);
    notify(window, TVN_KEYDOWN, nm.hdr);
    TreeState* s = stateOf(window);
    if (s == nullptr)
        return;
    const Id caret = s->caret;
    const Node* n = nodeOf(*s, caret);
    switch (key) {
    case VK_UP:
        if (n == nullptr)
            selectCaret(window, s->firstRoot, TVC_BYKEYBOARD);
        else if (const Id prev = prevShown(*s, caret))
            selectCaret(window, prev, TVC_BYKEYBOARD);
        break;
    case VK_DOWN:
        if (n == nullptr)
            selectCaret(window, s->firstRoot, TVC_BYKEYBOARD);
        else if (const Id next = nextShown(*s, caret))
            selectCaret(window, next, TVC_BYKEYBOARD);
        break;
    case VK_HOME:
        moveCaretByKey(window, s->firstRoot);
        break;
    case VK_END: {
        Id last = 0;
        for (Id x = s->firstRoot; x != 0; x = nextShown(*s, x))
            last = x;
        moveCaretByKey(window, last);
        break;
    }
    case VK_PRIOR:
    case VK_NEXT: {
        // The rows are counted only as far as the target: a page key on a
        // large tree does not walk all of it.
        const int row = PageKeyTarget(key == VK_NEXT, n == nullptr ? -1 : rowOf(*s, caret), s->topRow,
                                      rowsPerPage(window, *s), std::numeric_limits<int>::max());
        Id target = s->firstRoot;
        for (int i = 0; i < row && target != 0; ++i) {
            const Id next = nextShown(*s, target);
            if (next == 0)
                break;
            target = next;
        }
        moveCaretByKey(window, target);
        break;
    }
    case VK_LEFT:
        if (n != nullptr && (n->state & TVIS_EXPANDED) != 0 && hasChildren(*n))
            expand(window, caret, TVE_COLLAPSE, true);
        else if (n != nullptr && n->parent != 0)
            selectCaret(window, n->parent, TVC_BYKEYBOARD);
        break;
    case VK_RIGHT:
        if (n != nullptr && (n->state & TVIS_EXPANDED) == 0 && hasChildren(*n))
            expand(window, caret, TVE_EXPAND, true);
        else if (n != nullptr && n->firstChild != 0)
            selectCaret(window, n->firstChild, TVC_BYKEYBOARD);
        break;
    case VK_ADD:
        if (n != nullptr)
            expand(window, caret, TVE_EXPAND, true);
        break;
    case VK_SUBTRACT:
        if (n != nullptr)
            expand(window, caret, TVE_COLLAPSE, true);
        break;
    case VK_MULTIPLY:
        if (n != nullptr)
            expandBranch(window, caret);
        break;
    default:
        break;
    }
}

POINT pointOf(LPARAM lParam)
{
    return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

void scroll(HWND window, TreeState& s, bool vertical, WPARAM request)
{
    const WORD code = LOWORD(request);
    const int position = static_cast<int>(HIWORD(request));
    int& value = vertical ? s.topRow : s.scrollX;
    const int step = vertical ? 1 : s.indent;
    switch (code) {
    case SB_LINEUP: value -= step; break;
    case SB_LINEDOWN: value += step; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: value = position; break;
    case SB_TOP: value = 0; break;
    case SB_BOTTOM: value = vertical ? rowCount(s) : s.widest; break;
    default: break;
    }
    clampTop(window, s);
    NotifyChanged(window, WindowChange::Content);
}

} // namespace

LRESULT TreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        EnsureState<TreeState>(window);
        stateOf(window)->serial = newSerial();
        return DefWindowProcW(window, message, wParam, lParam);
    case TVM_INSERTITEMW:
        return insert(window, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
    case TVM_DELETEITEM:
        return deleteItem(window, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_EXPAND:
        return expand(window, idOf(*stateOf(window), reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam), false);
    case TVM_GETITEMW:
        return getItem(*stateOf(window), reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW:
        return setItem(window, *stateOf(window), reinterpret_cast<const TVITEMW*>(lParam));
    case TVM_GETITEMSTATE: {
        TreeState* s = stateOf(window);
        const Node* n = nodeOf(*s, idOf(*s, reinterpret_cast<HTREEITEM>(wParam)));
        return n == nullptr ? 0 : static_cast<LRESULT>(n->state & static_cast<UINT>(lParam));
    }
    case TVM_GETNEXTITEM:
        return nextItem(window, *stateOf(window), wParam, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_SELECTITEM: {
        TreeState* s = stateOf(window);
        const auto item = reinterpret_cast<HTREEITEM>(lParam);
        const Id id = liveId(*s, item);
        if (item != nullptr && id == 0)
            return FALSE;
        switch (wParam) {
        case TVGN_CARET: return selectCaret(window, id, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_DROPHILITE: setDropHilite(window, *s, id); return TRUE;
        case TVGN_FIRSTVISIBLE: {
            const int row = rowOf(*s, id);
            if (row < 0)
                return FALSE;
            s->topRow = row;
            clampTop(window, *s);
            NotifyChanged(window, WindowChange::Content);
            return TRUE;
        }
        default: return FALSE;
        }
    }
    case TVM_ENSUREVISIBLE: {
        const Id id = liveId(*stateOf(window), reinterpret_cast<HTREEITEM>(lParam));
        if (id == 0)
            return FALSE;
        ensureVisible(window, id);
        NotifyChanged(window, WindowChange::Content);
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (info == nullptr)
            return 0;
        hitTest(window, *stateOf(window), *info);
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr)
            return FALSE;
        TreeState* s = stateOf(window);
        HTREEITEM item = nullptr;
        std::memcpy(&item, rect, sizeof(item));
        const Id id = liveId(*s, item);
        const int row = id == 0 ? -1 : rowOf(*s, id);
        if (row < 0)
            return FALSE;
        const TreeRow r = layout(window, *s, id, row - s->topRow, levelOf(*s, id));
        *rect = wParam != 0 ? r.label : r.row;
        return TRUE;
    }
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(stateOf(window)->count);
    case TVM_GETVISIBLECOUNT:
        return rowsPerPage(window, *stateOf(window));
    case TVM_GETINDENT:
        return stateOf(window)->indent;
    case TVM_SETINDENT:
        stateOf(window)->indent = std::max(1, static_cast<int>(wParam));
        measureAllAgain(*stateOf(window));
        NotifyChanged(window, WindowChange::Content);
        return TRUE;
    case TVM_GETITEMHEIGHT:
        return stateOf(window)->itemHeight;
    case TVM_SETITEMHEIGHT: {
        TreeState* s = stateOf(window);
        const int previous = s->itemHeight;
        s->itemHeight = static_cast<int>(static_cast<SHORT>(wParam)) <= 0 ? kDefaultItemHeight : static_cast<int>(wParam);
        NotifyChanged(window, WindowChange::Content);
        return previous;
    }
    case TVM_GETIMAGELIST: {
        TreeState* s = stateOf(window);
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? s->stateImages : s->normalImages);
    }
    case TVM_SETIMAGELIST: {
        TreeState* s = stateOf(window);
        HIMAGELIST& slot = wParam == TVSIL_STATE ? s->stateImages : s->normalImages;
        HIMAGELIST previous = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        measureAllAgain(*s);
        NotifyChanged(window, WindowChange::Content);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
        TreeState* s = stateOf(window);
        COLORREF& slot = message == TVM_SETBKCOLOR ? s->background : s->text;
        const COLORREF previous = slot;
        slot = static_cast<COLORREF>(lParam) == CLR_NONE ? CLR_DEFAULT : static_cast<COLORREF>(lParam);
        NotifyChanged(window, WindowChange::Content);
        return static_cast<LRESULT>(previous == CLR_DEFAULT ? CLR_NONE : previous);
    }
    case TVM_GETBKCOLOR:
    case TVM_GETTEXTCOLOR: {
        TreeState* s = stateOf(window);
        const COLORREF value = message == TVM_GETBKCOLOR ? s->background : s->text;
        return static_cast<LRESULT>(value == CLR_DEFAULT ? CLR_NONE : value);
    }
    case TVM_SETITEMTEXTCOLOR: {
        TreeState* s = stateOf(window);
        Node* n = nodeOf(*s, idOf(*s, reinterpret_cast<HTREEITEM>(wParam)));
        if (n == nullptr)
            return FALSE;
        setTextColor(*s, idOf(*s, reinterpret_cast<HTREEITEM>(wParam)), *n, static_cast<COLORREF>(lParam));
        NotifyChanged(window, WindowChange::Content);
        return TRUE;
    }
    case TVM_GETITEMTEXTCOLOR: {
        TreeState* s = stateOf(window);
        const Node* n = nodeOf(*s, idOf(*s, reinterpret_cast<HTREEITEM>(wParam)));
        return static_cast<LRESULT>(n == nullptr ? CLR_DEFAULT : textColorOf(*s, idOf(*s, reinterpret_cast<HTREEITEM>(wParam)), *n));
    }
    case WM_LBUTTONDOWN: {
        if (!AcceptsInput(window))
            return 0;
        SetFocus(window);
        TVHITTESTINFO hit;
        hit.pt = pointOf(lParam);
        hitTest(window, *stateOf(window), hit);
        const Id id = idOf(*stateOf(window), hit.hItem);
        if ((hit.flags & TVHT_ONITEMBUTTON) != 0)
            expand(window, id, TVE_TOGGLE, true);
        else if ((hit.flags & TVHT_ONITEM) != 0)
            selectCaret(window, id, TVC_BYMOUSE);
        NMHDR header;
        notify(window, NM_CLICK, header);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        if (!AcceptsInput(window))
            return 0;
        TVHITTESTINFO hit;
        hit.pt = pointOf(lParam);
        hitTest(window, *stateOf(window), hit);
        NMHDR header;
        if (notify(window, NM_DBLCLK, header) != 0)
            return 0;
        if (stateOf(window) != nullptr && (hit.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON)) != 0)
            expand(window, idOf(*stateOf(window), hit.hItem), TVE_TOGGLE, true);
        return 0;
    }
    case WM_RBUTTONDOWN: {
        if (!AcceptsInput(window))
            return 0;
        SetFocus(window);
        NMHDR header;
        notify(window, NM_RCLICK, header);
        return 0;
    }
    case WM_KEYDOWN:
        if (AcceptsInput(window))
            keyDown(window, wParam);
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        scroll(window, *stateOf(window), message == WM_VSCROLL, wParam);
        return 0;
    case WM_SIZE:
        clampTop(window, *stateOf(window));
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_SETFONT:
        measureAllAgain(*stateOf(window));
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace ui::detail

namespace ui {

std::vector<TreeRow> VisibleTreeRows(HWND tree)
{
    std::vector<TreeRow> rows;
    detail::WindowRecord* record = detail::FindWindowRecord(tree);
    if (record == nullptr || record->procedure == nullptr || dynamic_cast<detail::TreeState*>(record->state.get()) == nullptr)
        return rows;
    auto& s = *static_cast<detail::TreeState*>(record->state.get());
    const detail::Geometry g = detail::geometryOf(tree, s);
    detail::Id id = detail::itemAtRow(s, s.topRow);
    // Whole rows, and the part of one more that the view has room for.
    for (int screenRow = 0; id != 0 && screenRow * s.itemHeight < g.viewHeight; ++screenRow, id = detail::nextShown(s, id))
        rows.push_back(detail::layout(tree, s, id, screenRow, detail::levelOf(s, id), g));
    return rows;
}

std::size_t TreeViewItemBytes(std::wstring_view text)
{
    const bool wide =
        std::any_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) > 0xFF; });
    return sizeof(detail::Node) + (text.empty() ? 0 : detail::textBytes(text.size(), wide));
}

TreeLook GetTreeLook(HWND tree)
{
    TreeLook look;
    detail::WindowRecord* record = detail::FindWindowRecord(tree);
    auto* s = record == nullptr ? nullptr : dynamic_cast<detail::TreeState*>(record->state.get());
    if (s == nullptr)
        return look;
    look.normalImages = s->normalImages;
    look.stateImages = s->stateImages;
    look.background = s->background;
    look.text = s->text;
    look.itemHeight = s->itemHeight;
    look.indent = s->indent;
    look.topRow = s->topRow;
    look.rowCount = detail::rowCount(*s);
    const detail::Geometry g = detail::geometryOf(tree, *s);
    look.scrollX = s->scrollX;
    look.contentWidth = s->widest;
    look.viewWidth = g.viewWidth;
    look.viewHeight = g.viewHeight;
    look.pageRows = g.pageRows;
    look.verticalBar = g.vertical;
    look.horizontalBar = g.horizontal;
    look.barExtent = detail::kScrollBarExtent;
    return look;
}

} // namespace ui
