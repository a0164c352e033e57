/*
 * Gives "$R" recycle-bin entries the names their "$I" companions record. RestoreRecycleBinNames
 * finds the bin items at the tree's root level and asks the parser for the folders that hold the
 * pairs. For each folder it runs CollectRecycleNames, then ApplyRecycleNames, over one shared name
 * map. Each "$I" file is saved by the parser into a PrivateTempFolder, read back with
 * readSmallFile, deleted, and decoded by RecycleRecordedName. The folder is made on first use and
 * removed when the pass ends.
 */
#include "recycle_bin_names.h"

#include "filesystems/common/utf16_text.h"
#include "imaging/byte_view.h"
#include "platform/win32/cfile.h"
#include "platform/win32/file_api.h"
#include "platform/win32/text_encoding.h"
#include "tree_expansion.h"

#include "wizard/controls/check_tree_ctrl.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Where the recorded path starts, and how long it may be, by version.
constexpr std::size_t kVersion1PathOffset = 24;
// Version 2 puts a 4-byte length at byte 24, so its path starts 4 bytes later, at 28.
constexpr std::size_t kVersion2LengthOffset = 24;
constexpr std::size_t kVersion2PathOffset = 28;

// The whole file, when it opens, reads and is below the limit.
bool readSmallFile(const CString& path, std::vector<std::uint8_t>& content)
{
    CFile file;
    if (!file.Open(path.GetString(), CFile::modeRead))
        return false;
    try {
        // A file at or above kRecycleInfoLimit fails before any read, so content never exceeds
        // 2047 bytes.
        const ULONGLONG length = file.GetLength();
        if (length >= kRecycleInfoLimit)
            return false;
        content.assign(static_cast<std::size_t>(length), 0);
        std::size_t done = 0;
        // Reads repeat until the buffer is full. A zero read ends the loop early, and the resize
        // keeps only the bytes that arrived, so a file shorter than its reported length still
        // returns true.
        while (done < content.size()) {
            const UINT got = file.Read(content.data() + done, static_cast<UINT>(content.size() - done));
            if (got == 0)
                break;
            done += got;
        }
        content.resize(done);
    } catch (CFileException* error) {
        error->Delete();
        return false;
    }
    return true;
}

} // namespace

CString RecycleRecordedName(const std::vector<std::uint8_t>& content)
{
    const ByteView bytes(content.data(), content.size());
    std::wstring path;
    // The 8-byte field at offset 0 picks the layout; any other value gives an empty name.
    switch (bytes.le64(0)) {
    case 1:
        path = DecodeUtf16Le(bytes, kVersion1PathOffset, content.size());
        break;
    case 2:
        // The length counts characters, its closing NUL included; the file
        // may end before it says.
        path = DecodeUtf16Le(bytes, kVersion2PathOffset, bytes.le32(kVersion2LengthOffset));
        break;
    default:
        return CString();
    }
    // Everything from the first NUL on is dropped.
    const std::size_t end = path.find(L'\0');
    if (end != std::wstring::npos)
        path.resize(end);
    // Only the part after the last backslash is kept. For example, C:\Data\Report.txt gives
    // Report.txt, and a path ending in a backslash gives an empty name.
    const std::size_t slash = path.find_last_of(L'\\');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // The name is shown and later written: no separator of ours, and
    // nothing that names a folder by itself.
    for (wchar_t& ch : name) {
        if (ch == L'/')
            ch = L'_';
    }
    // An empty result is what callers treat as "no recorded name".
    if (name == L"." || name == L"..")
        name.clear();
    return CString(name);
}

PrivateTempFolder::~PrivateTempFolder()
{
    // Nothing was made when Path() was never asked or failed.
    if (m_path.IsEmpty())
        return;
    // Removal errors are swallowed because a destructor has no way to report them.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(WideToUtf8(m_path.str())), ignored);
}

const CString& PrivateTempFolder::Path()
{
    // Only the first call tries. A failure is remembered, and every later call returns the same
    // empty path.
    if (m_tried)
        return m_path;
    m_tried = true;
    wchar_t folder[MAX_PATH + 1] = {};
    // GetTempPathW returns a path ending in a backslash, so the pattern is appended directly.
    // mkdtemp replaces the XXXXXX in place.
    if (GetTempPathW(MAX_PATH + 1, folder) == 0)
        return m_path;
    // mkdtemp makes the folder with mode 0700 under a name nobody could
    // have taken before.
    std::string pattern = WideToUtf8(folder) + "recycle-names-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr)
        m_path = CString(Utf8ToWide(pattern));
    return m_path;
}

void CollectRecycleNames(VolumeParser& parser, LPARAM folder, PrivateTempFolder& temp, std::map<CString, CString>& names)
{
    for (const ChildItem& child : parser.Children(folder, false)) {
        if (child.name.Left(2) != L"$I" || !parser.Counts(child.data) || parser.IsFolder(child.data))
            continue;
        const CString& into = temp.Path();
        if (into.IsEmpty())
            return;
        CString saved;
        // The saved copy is deleted whenever a path came back, even when the save reported
        // failure, so no copy stays in the folder.
        const bool written = parser.SaveFile(child.data, into, &saved);
        std::vector<std::uint8_t> content;
        const bool read = written && readSmallFile(saved, content);
        if (!saved.IsEmpty())
            DeleteFileW(saved.GetString());
        if (!read)
            continue;
        const CString recorded = RecycleRecordedName(content);
        // A child whose content records no usable name gets no map entry.
        if (!recorded.IsEmpty())
            names[child.name] = recorded;
    }
}

void ApplyRecycleNames(VolumeParser& parser, LPARAM folder, const std::map<CString, CString>& names)
{
    // Each "$I" name leads to its "$R" partner by text replacement, for example $IAB12.txt to
    // $RAB12.txt. The folder's children are listed again for each pair, and every child the parser
    // matches to that name is renamed.
    for (const auto& [infoName, recorded] : names) {
        CString dataName = infoName;
        dataName.Replace(L"$I", L"$R");
        for (const ChildItem& child : parser.Children(folder, false)) {
            if (parser.HasRecycleName(child.data, dataName))
                parser.Rename(child.data, recorded);
        }
    }
}

bool IsRecycleBinName(const CString& text) { return text == L"$RECYCLE.BIN" || text == L"$RECYCLEBIN"; }

void RestoreRecycleBinNames(CCheckTreeCtrl& tree, VolumeParser& parser, int folderIcon,
                            std::map<CString, CString>& names)
{
    std::vector<LPARAM> bins;
    // Only root-level items drawn with the folder icon and carrying a bin name are taken; their
    // item data goes to the parser.
    ForEachRootLevelItem(tree, [&](HTREEITEM child, int image) {
        if (image == folderIcon && IsRecycleBinName(tree.GetItemText(child)))
            bins.push_back(static_cast<LPARAM>(tree.GetItemData(child)));
    });
    // One temp folder serves every bin and folder of the pass, and it is removed when this
    // function returns.
    PrivateTempFolder temp;
    for (const LPARAM bin : bins) {
        for (const LPARAM folder : parser.RecycleFolders(bin)) {
            // Clearing the map for each folder keeps pairs from one folder from renaming entries
            // of another.
            names.clear();
            CollectRecycleNames(parser, folder, temp, names);
            ApplyRecycleNames(parser, folder, names);
        }
    }
}
