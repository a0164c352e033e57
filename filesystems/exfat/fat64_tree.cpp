// From records to the tree: each record linked under its parent, and the
// root directory's records under the tree's root item.
#include "fat64_class.h"

#include "filesystems/common/index_order_links.h"
#include "filesystems/common/status_throttle.h"
#include "filesystems/common/tree_thread.h"

namespace {

// Going over this many records takes far less than the throttle's
// interval: the clock is asked once for them.
constexpr std::size_t kRecordsPerClockCheck = 64;

} // namespace

void Fat64Class::LinkEntries()
{
    // Parents always come before their children in the walk, so the links
    // form no cycle.
    LinkInIndexOrder(entries, [](std::size_t) {}, [this] { return Abandoned(); });
}

void Fat64Class::FillTree()
{
    StatusThrottle throttle;
    auto show = [this](std::size_t i) {
        CString status;
        status.Format(L"filling entry =%d in tree ", static_cast<int>(i));
        SetStatusText(status);
    };
    // The root level goes in with one visit to the tree's thread, not one
    // per item.
    RunOnTreeThread([&] {
        // A page that closes leaves nobody to show the tree to.
        for (std::size_t i = 0; i < entries.size() && !Abandoned(); ++i) {
            if (i % kRecordsPerClockCheck == 0 && throttle.Due())
                show(i);
            ExFatEntry& entry = entries[i];
            if (entry.parent != kRootRecord || i == kRootRecord)
                continue;
            // A folder item gets no children here (they come when it is
            // first expanded), so there is nothing to expand yet.
            InsertTreeItem(entry.name, IsExFatDirectory(entry.attributes), rootItem, reinterpret_cast<LPARAM>(&entry),
                           entry.IsDeleted());
        }
    });
    if (!entries.empty())
        show(entries.size() - 1);
    ExpandTreeItem(rootItem);
}
