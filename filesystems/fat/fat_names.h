// The names of FAT directory slots: the 11-character short name, its 8.3
// tidy-up, and long names put together from their parts.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/cstring.h"

#include <cstdint>
#include <vector>

// The 11 characters of a slot's short name: the first byte taken as a
// signed byte widened to a character (so a deleted entry's 0xE5 shows as
// U+FFE5), the other ten bytes in the Windows ANSI code page (1252); the
// base, the extension or both in lower case as the slot's case bits (byte
// 12) say.
CString DecodeShortName(const ByteView& slot);

// The 8.3 tidy-up of an 11-character short name: a dot before the last
// three characters, and the blanks right before that dot removed (the
// first character stays). With
// `trimEnd` (FAT32) trailing blanks and then trailing dots go too, so a
// name without extension ends without a dot.
CString MakeShortNameText(const CString& name, bool trimEnd);

// A folder's short name in the 8.3 form files are shown in, on either
// width: the padding gone and a dot only before an extension, so a folder
// "UPPER" or "abc.def" that has no long name is listed, searched and saved
// under the name every system shows.
CString MakeFolderShortName(const CString& name);

// A long name's parts, collected as they lie on disk (last part first),
// joined first part first. Each part ends at its first 0 character.
class LongNameParts {
public:
    void Clear() { m_parts.clear(); }
    bool Empty() const { return m_parts.empty(); }
    std::size_t Count() const { return m_parts.size(); }
    void Add(const ByteView& slot);
    // The parts that lie after these on disk, as collected.
    void Extend(const LongNameParts& following)
    {
        m_parts.insert(m_parts.end(), following.m_parts.begin(), following.m_parts.end());
    }
    CString Join() const;

private:
    std::vector<std::vector<std::uint16_t>> m_parts;
};
