#include "folder_save.h"

#include "filesystems/common/volume_range_reader.h"

#include <algorithm>
#include <unordered_set>

namespace {

// One folder being walked: its children, the next one to take and the
// first whose reads are not planned yet.
struct Level {
    std::vector<ChildItem> children;
    std::size_t next = 0;
    CString path;
    std::size_t planned = 0;
};

// The reads of a folder's next files are planned together, so the image is
// read in the order of their data on it whatever order the folder lists
// them in: up to this many files or bytes at a time.
constexpr std::size_t kPlannedFiles = 1024;
constexpr UINT64 kPlannedBytes = 16 << 20;

// Plans the reads of the files of `level` from its next child on and
// tells the volume of them.
void planReads(VolumeParser& parser, VolumeRangeReader& volume, Level& level)
{
    ReadAheadPlan plan(kPlannedBytes);
    const std::size_t first = level.next;
    std::size_t at = first;
    for (; at < level.children.size() && at - first < kPlannedFiles; ++at) {
        const LPARAM data = level.children[at].data;
        if (parser.SaveRoleOf(data) != SaveRole::File || !parser.SaveWritesFile(data) ||
            parser.PlanSaveReads(data, plan))
            continue;
        // The rest go into the next plan; a file larger than a whole plan
        // is left to the system's own read-ahead.
        if (plan.Bytes() != 0)
            break;
    }
    level.planned = std::max(at, first + 1);
    plan.Tell(volume);
}

// The name an entry claims in its folder when a save reaches it, or an
// empty text when it claims none (a folder that adds no level, an entry
// the save passes over or does not write).
CString claimedName(VolumeParser& parser, const ChildItem& child)
{
    switch (parser.SaveRoleOf(child.data)) {
    case SaveRole::Folder:
        return parser.SaveEntersFolder(child.data) ? parser.SaveFolderName(child) : CString();
    case SaveRole::File:
        // A file without a name still claims one ("_").
        if (!parser.SaveWritesFile(child.data))
            return CString();
        if (CString name = parser.SaveFileName(child); !name.IsEmpty())
            return name;
        return MakeSafeOutputName(CString());
    case SaveRole::Neither:
        break;
    }
    return CString();
}

} // namespace

void PutLiveEntriesFirst(std::vector<ChildItem>& children)
{
    std::stable_partition(children.begin(), children.end(), [](const ChildItem& child) { return !child.deleted; });
}

bool SaveFileAmong(VolumeParser& parser, LPARAM data, const std::vector<ChildItem>& siblings, const CString& folder,
                   CString* savedPath)
{
    const auto self =
        std::find_if(siblings.begin(), siblings.end(), [&](const ChildItem& child) { return child.data == data; });
    OutputNameRegistry& names = parser.Frame().outputNames;
    // The names the entries before it take, as a save of the folder would
    // give them (the live ones, then the deleted ones), are taken for this
    // one file's save only.
    using Entry = std::vector<ChildItem>::const_iterator;
    const auto claim = [&](bool deleted, Entry end) {
        for (Entry entry = siblings.begin(); entry != end; ++entry) {
            if (entry->deleted != deleted)
                continue;
            if (const CString name = claimedName(parser, *entry); !name.IsEmpty())
                names.Claim(folder, name);
        }
    };
    names.BeginSave(folder);
    if (self != siblings.end()) {
        claim(false, self->deleted ? siblings.end() : self);
        if (self->deleted)
            claim(true, self);
    }
    const bool saved = parser.SaveFile(data, folder, savedPath);
    names.EndSave();
    return saved;
}

INT64 CountFolderFiles(VolumeParser& parser, LPARAM folder)
{
    INT64 files = 0;
    if (!parser.SaveAcceptsFolder(folder))
        return files;
    std::unordered_set<LPARAM> entered{folder};
    std::vector<std::vector<ChildItem>> pending;
    pending.push_back(parser.Children(folder, false));
    while (!pending.empty()) {
        std::vector<ChildItem> level = std::move(pending.back());
        pending.pop_back();
        for (const ChildItem& child : level) {
            const SaveRole role = parser.SaveRoleOf(child.data);
            if (role == SaveRole::Neither || !entered.insert(child.data).second)
                continue;
            if (role == SaveRole::File)
                ++files;
            else if (parser.SaveEntersFolder(child.data))
                pending.push_back(parser.Children(child.data, false));
        }
    }
    return files;
}

FolderSaveCounts DumpFolder(VolumeParser& parser, LPARAM folder, const CString& path, FolderSaveProgress* progress,
                            std::map<LPARAM, CString>* written)
{
    FolderSaveProgress quiet;
    FolderSaveProgress& shown = progress != nullptr ? *progress : quiet;
    OutputNameRegistry& names = parser.Frame().outputNames;
    FolderSaveCounts counts;
    if (!parser.SaveAcceptsFolder(folder))
        return counts;
    // A folder the parse could not list whole is not written whole: it
    // is reported as a file would be, by the path it is saved at.
    const auto reportCut = [&](LPARAM data, const CString& at) {
        if (!parser.SaveFolderWhole(data)) {
            ++counts.failed;
            counts.notWhole.push_back(at);
            counts.cutFolders.push_back(at);
        }
    };
    reportCut(folder, path);
    VolumeRangeReader* const aheadVolume = parser.SaveReadVolume();
    std::unordered_set<LPARAM> entered{folder};
    std::vector<Level> levels;
    const auto children = [&](LPARAM of) {
        std::vector<ChildItem> listed = parser.Children(of, false);
        PutLiveEntriesFirst(listed);
        return listed;
    };
    levels.push_back(Level{children(folder), 0, path});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.children.size()) {
            levels.pop_back();
            continue;
        }
        if (aheadVolume != nullptr && level.next >= level.planned)
            planReads(parser, *aheadVolume, level);
        const ChildItem child = level.children[level.next++];
        // No level is added before its last use.
        const CString& here = level.path;
        if (shown.StopRequested())
            break;
        shown.Position(counts.saved);
        const SaveRole role = parser.SaveRoleOf(child.data);
        if (role == SaveRole::Neither || !entered.insert(child.data).second)
            continue;
        if (role == SaveRole::Folder) {
            // A folder the save does not enter (NTFS's ".", the folder it
            // stands in) gets no sub-folder either: its name made safe
            // would leave an empty stray folder behind.
            if (!parser.SaveEntersFolder(child.data))
                continue;
            // A folder without a name adds no level: its files go where
            // its parent's go.
            CString inside = here;
            const CString name = parser.SaveFolderName(child);
            if (!name.IsEmpty())
                inside = names.MakeSubfolder(here, name);
            reportCut(child.data, inside);
            levels.push_back(Level{children(child.data), 0, inside});
            continue;
        }
        // A quiet save shows nothing: no path or size text made per file.
        if (progress != nullptr)
            shown.Saving(here + L"/" + child.name, parser.SaveSizeText(child.data));
        // Some file systems count a file before it is written, others
        // after.
        const bool countFirst = parser.Row().countsBeforeWrite;
        if (countFirst)
            ++counts.saved;
        if (parser.SaveWritesFile(child.data)) {
            CString savedPath;
            if (!parser.SaveFile(child.data, here, &savedPath)) {
                ++counts.failed;
                counts.notWhole.push_back(savedPath.IsEmpty() ? here + L"/" + child.name : savedPath);
            }
            if (written != nullptr)
                (*written)[child.data] = savedPath;
        }
        if (!countFirst)
            ++counts.saved;
        shown.Saved();
    }
    return counts;
}
