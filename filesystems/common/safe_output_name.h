// Names read from a volume become path components of recovered files only
// through here, so a hostile name can never reach outside the folder the
// user chose.
#pragma once

#include "output_folders.h"

#include "platform/win32/cstring.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The longest name, in UTF-8 bytes, that Linux file systems take.
constexpr int kMaxOutputNameBytes = 255;

// One safe path component for a name: '/' and NUL become '_'; an empty
// name, "." and ".." get a leading '_'; a name longer than 255 bytes in
// UTF-8 is shortened, keeping its extension (a valid 255-character NTFS
// name can take up to 765 bytes).
CString MakeSafeOutputName(const CString& name);

// One save into a folder the user chose: the names it gives and the
// folders it writes into.
//
// Within a save, every entry of a folder gets a name of its own: the
// second entry named "report.txt" in one folder is written as
// "report (1).txt", the third as "report (2).txt" (files and folders share
// the numbering). Names that differ only in case count as the same name,
// since the folder may lie on a volume that does not tell them apart
// (FAT, exFAT, NTFS, a network share): "Report.txt" after "report.txt" is
// "Report (1).txt". Outside a save (a single file saved on its own) names
// are only made safe. A new save starts the numbering again, so saving the
// same folder twice into the same place rewrites the same files.
//
// Files and sub-folders are made through OutputFolders: never through a
// symbolic link, never outside the chosen folder.
class OutputNameRegistry {
public:
    void BeginSave(const CString& root);
    void EndSave();
    bool Active() const { return m_active; }

    // The name to use for `name` inside `folder`.
    CString Claim(const CString& folder, const CString& name);
    // Claims `name` inside `parent` and makes that sub-folder (one that is
    // there is used); returns its path. When it cannot be made, files
    // below it cannot be opened.
    CString MakeSubfolder(const CString& parent, const CString& name);
    // Opens `path` (a folder of the save, '/', a claimed name) for writing
    // as modeCreate does; INVALID_HANDLE_VALUE when it cannot be.
    HANDLE CreateFile(const CString& path);

private:
    using TakenNames = std::unordered_set<std::wstring_view>;

    struct FolderNames {
        TakenNames taken;
        // Per name that clashed (its case-folded stem and extension), the
        // first number that may still be free. Names are never given back
        // within a save, so every number below it stays taken and the next
        // clash of that name starts there instead of at 1: each name costs
        // the same however many equal names came before it.
        std::unordered_map<std::wstring, std::size_t> nextNumber;
    };

    // Whether `folded` was free in `taken`; it is taken from now on.
    bool take(TakenNames& taken, const std::wstring& folded);

    bool m_active = false;
    // Per folder, the names taken, case folded. Their text lives in a few
    // large blocks, so a save of 100,000 files neither allocates nor frees
    // a string per name; files come folder by folder, so the last folder's
    // set is kept at hand.
    std::unordered_map<std::wstring, FolderNames> m_claimed;
    std::wstring m_lastFolder;
    FolderNames* m_lastTaken = nullptr;
    std::vector<std::unique_ptr<wchar_t[]>> m_textBlocks;
    std::size_t m_blockRoom = 0;
    wchar_t* m_blockNext = nullptr;
    OutputFolders m_folders;
};
