// Names read from a volume become path components of recovered files only
// through here, so a hostile name can never reach outside the folder the
// user chose.
#pragma once

#include "platform/win32/cstring.h"

#include <map>
#include <set>
#include <string>

// The longest name, in UTF-8 bytes, that Linux file systems take.
constexpr int kMaxOutputNameBytes = 255;

// One safe path component for a name: '/' and NUL become '_'; an empty
// name, "." and ".." get a leading '_'; a name longer than 255 bytes in
// UTF-8 is shortened, keeping its extension (a valid 255-character NTFS
// name can take up to 765 bytes).
CString MakeSafeOutputName(const CString& name);

// Within one save, gives every entry of a folder a name of its own: the
// second entry named "report.txt" in one folder is written as
// "report (1).txt", the third as "report (2).txt" (files and folders share
// the numbering). Outside a save (a single file saved on its own) names are
// only made safe. A new save starts the numbering again, so saving the same
// folder twice into the same place rewrites the same files.
class OutputNameRegistry {
public:
    void BeginSave();
    void EndSave();
    bool Active() const { return m_active; }

    // The name to use for `name` inside `folder`.
    CString Claim(const CString& folder, const CString& name);

private:
    bool m_active = false;
    std::map<std::wstring, std::set<std::wstring>> m_claimed;
};
