#include "ntfs_listing.h"

#include "platform/win32/file_api.h"
#include "platform/win32/text_encoding.h"

#include <functional>
#include <set>

namespace ntfs_listing {

namespace {

void walk(ntfs& parser, const std::vector<INT64>& level, int depth, const std::wstring& prefix,
          std::set<INT64>& seen, std::vector<Item>& out)
{
    for (INT64 index : level) {
        if (!seen.insert(index).second)
            continue;
        const NtfsEntry& entry = parser.entries[static_cast<std::size_t>(index)];
        Item item;
        item.depth = depth;
        item.directory = entry.kind == 'D';
        item.deleted = entry.IsDeleted();
        item.name = entry.name.str();
        item.path = prefix + item.name;
        item.index = index;
        item.size = parser.EntryDataSize(index);
        out.push_back(item);
        if (item.directory)
            walk(parser, parser.ChildEntries(index), depth + 1, item.path + L"/", seen, out);
    }
}

std::string escape(const std::wstring& name)
{
    std::wstring escaped;
    for (wchar_t ch : name) {
        if (ch == L'\t')
            escaped += L"\\t";
        else if (ch == L'\n')
            escaped += L"\\n";
        else if (ch == L'\\')
            escaped += L"\\\\";
        else
            escaped += ch;
    }
    return WideToUtf8(escaped);
}

} // namespace

std::vector<Item> Walk(ntfs& parser)
{
    std::vector<Item> items;
    std::set<INT64> seen;
    walk(parser, parser.RootLevelEntries(), 0, L"", seen, items);
    return items;
}

std::string Format(const std::vector<Item>& items)
{
    std::string text;
    for (const Item& item : items) {
        text += std::to_string(item.depth) + '\t' + (item.directory ? 'D' : 'F') + '\t' + (item.deleted ? '1' : '0') +
                '\t' + std::to_string(item.size) + '\t' + escape(item.name) + '\n';
    }
    return text;
}

SaveReport SaveAll(ntfs& parser, const std::string& folder)
{
    SaveReport report;
    std::set<INT64> seen;
    parser.outputNames.BeginSave();
    std::function<void(const std::vector<INT64>&, const CString&)> save = [&](const std::vector<INT64>& level,
                                                                              const CString& path) {
        for (INT64 index : level) {
            if (!seen.insert(index).second)
                continue;
            const NtfsEntry& entry = parser.entries[static_cast<std::size_t>(index)];
            if (entry.kind == 'D') {
                const CString sub = path + L"/" + parser.outputNames.Claim(path + L"/", entry.name);
                CreateDirectoryW(sub.GetString(), nullptr);
                save(parser.ChildEntries(index), sub);
                continue;
            }
            parser.outputPath = path + L"/";
            ++report.files;
            CString text;
            text.Format(L"%d", static_cast<int>(index));
            if (!parser.SaveFile(text.GetString()))
                ++report.failed;
            report.pathOf[index] = WideToUtf8(parser.outputPath.str());
        }
    };
    save(parser.RootLevelEntries(), CString(Utf8ToWide(folder)));
    parser.outputNames.EndSave();
    return report;
}

} // namespace ntfs_listing
