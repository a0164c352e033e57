/*
 * Lists and saves a parsed NTFS volume through a headless results tree that is built again for
 * each call. throughTheTree wires a ParseHost to the parser, builds the root level and expand
 * placeholders, runs the caller's work, then unwires the parser. Walk and SaveAll map the data
 * each listed or saved item carries back to its index in parser.entries. Format turns Items back
 * into ListedItems for the parse tool's formatting.
 */
#include "ntfs_listing.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/ntfs_volume_parser.h"
#include "filesystems/dispatch/tree_expansion.h"
#include "platform/win32/text_encoding.h"

namespace ntfs_listing {

namespace {

// The parsed parser's root level put into a headless results tree as the
// parse thread leaves it (root item, the root's children, placeholders);
// `use` then works on that tree. The parser is left unwired afterwards.
template <typename Use>
auto throughTheTree(ntfs& parser, Use use)
{
    parse_tool::ParseHost host(nullptr);
    NtfsVolumeParser adaptor(parser);
    host.Wire(adaptor, parser.reader, parser.volume);
    parser.InsertRootItem();
    parser.FillTree();
    AddExpandPlaceholders(host.Tree(), adaptor);
    auto result = use(host);
    // The host and adaptor are locals destroyed on return. Clearing these fields leaves the parser
    // ready to be walked or saved again.
    parser.tree = nullptr;
    parser.ownerWindow = nullptr;
    parser.statusLine = nullptr;
    parser.rootItem = nullptr;
    return result;
}

INT64 indexOf(const ntfs& parser, LPARAM data)
{
    // The item data is the address of an NtfsEntry in parser.entries, so the pointer difference is
    // its index: data pointing at entries[7] gives 7.
    return reinterpret_cast<const NtfsEntry*>(data) - parser.entries.data();
}

} // namespace

std::vector<Item> Walk(ntfs& parser)
{
    return throughTheTree(parser, [&](parse_tool::ParseHost& host) {
        std::vector<Item> items;
        for (const parse_tool::ListedItem& listed : host.ExpandAndList()) {
            Item item;
            item.depth = listed.depth;
            item.directory = listed.facts.folder;
            item.deleted = listed.facts.deleted;
            item.size = listed.facts.size;
            item.name = listed.facts.name.str();
            item.path = listed.path;
            item.index = indexOf(parser, listed.data);
            items.push_back(std::move(item));
        }
        return items;
    });
}

std::string Format(const std::vector<Item>& items)
{
    std::vector<parse_tool::ListedItem> listed;
    for (const Item& item : items) {
        parse_tool::ListedItem l;
        l.depth = item.depth;
        l.facts.folder = item.directory;
        l.facts.deleted = item.deleted;
        l.facts.size = item.size;
        l.facts.name = CString(item.name.c_str());
        listed.push_back(std::move(l));
    }
    return parse_tool::FormatListing(listed);
}

SaveReport SaveAll(ntfs& parser, const std::string& folder)
{
    return throughTheTree(parser, [&](parse_tool::ParseHost& host) {
        const parse_tool::SaveReport saved = host.SaveAll(folder, true);
        SaveReport report;
        report.files = saved.files;
        report.failed = saved.failed;
        report.notWhole.insert(saved.notWhole.begin(), saved.notWhole.end());
        for (const auto& [data, path] : saved.pathOf)
            report.pathOf[indexOf(parser, data)] = path;
        return report;
    });
}

} // namespace ntfs_listing
