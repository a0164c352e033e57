#include "safe_output_name.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace {

// Extensions longer than this are not kept when a name is shortened: they
// are more likely part of the name than a type.
constexpr int kMaxKeptExtensionBytes = 64;

int utf8Bytes(wchar_t ch)
{
    const auto c = static_cast<std::uint32_t>(ch);
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3;
    return 4;
}

int utf8Bytes(const std::wstring& text)
{
    int total = 0;
    for (wchar_t ch : text)
        total += utf8Bytes(ch);
    return total;
}

// Splits at the last '.' that does not start the name.
void splitExtension(const std::wstring& name, std::wstring& stem, std::wstring& extension)
{
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0 || utf8Bytes(name.substr(dot)) > kMaxKeptExtensionBytes) {
        stem = name;
        extension.clear();
        return;
    }
    stem = name.substr(0, dot);
    extension = name.substr(dot);
}

// stem + suffix + extension, the stem cut so the whole fits the limit.
std::wstring joinWithin(const std::wstring& stem, const std::wstring& suffix, const std::wstring& extension)
{
    int room = kMaxOutputNameBytes - utf8Bytes(suffix) - utf8Bytes(extension);
    std::wstring cut;
    for (wchar_t ch : stem) {
        room -= utf8Bytes(ch);
        if (room < 0)
            break;
        cut.push_back(ch);
    }
    return cut + suffix + extension;
}

// Case folded as a case-blind volume compares names: Unicode's simple
// lower case, not only ASCII's.
std::wstring caseFolded(const std::wstring& name)
{
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::wstring folded = name;
    for (wchar_t& ch : folded)
        ch = static_cast<wchar_t>(unicode != static_cast<locale_t>(nullptr) ? towlower_l(static_cast<wint_t>(ch), unicode)
                                                                             : towlower(static_cast<wint_t>(ch)));
    return folded;
}

// What fixes the case-folded names " (1)", " (2)", ... of a clashing name:
// its folded stem and extension and, where folding changes a character's
// length in UTF-8, the lengths that decide where a long stem is cut. Two
// names of one key are given numbers from one sequence.
std::wstring clashKey(const std::wstring& stem, const std::wstring& extension)
{
    const std::wstring foldedStem = caseFolded(stem);
    const std::wstring foldedExtension = caseFolded(extension);
    // NUL never occurs in a safe name, so it separates the parts.
    std::wstring key = foldedStem + L'\0' + foldedExtension;
    bool lengthsKept = utf8Bytes(extension) == utf8Bytes(foldedExtension);
    for (std::size_t i = 0; lengthsKept && i < stem.size(); ++i)
        lengthsKept = utf8Bytes(stem[i]) == utf8Bytes(foldedStem[i]);
    if (!lengthsKept) {
        key += L'\0';
        for (wchar_t ch : stem)
            key += static_cast<wchar_t>(L'0' + utf8Bytes(ch));
        key += L'\0' + std::to_wstring(utf8Bytes(extension));
    }
    return key;
}

} // namespace

CString MakeSafeOutputName(const CString& name)
{
    std::wstring safe = name.str();
    for (wchar_t& ch : safe) {
        if (ch == L'/' || ch == L'\0')
            ch = L'_';
    }
    if (safe.empty() || safe == L"." || safe == L"..")
        safe.insert(0, 1, L'_');
    if (utf8Bytes(safe) > kMaxOutputNameBytes) {
        std::wstring stem;
        std::wstring extension;
        splitExtension(safe, stem, extension);
        safe = joinWithin(stem, std::wstring(), extension);
    }
    return CString(safe);
}

void OutputNameRegistry::BeginSave(const CString& root)
{
    EndSave();
    m_active = true;
    m_folders.Begin(root);
}

void OutputNameRegistry::EndSave()
{
    m_claimed.clear();
    m_lastFolder.clear();
    m_lastTaken = nullptr;
    m_textBlocks.clear();
    m_blockRoom = 0;
    m_blockNext = nullptr;
    m_active = false;
    m_folders.End();
}

bool OutputNameRegistry::take(TakenNames& taken, const std::wstring& folded)
{
    if (taken.contains(folded))
        return false;
    // Names are kept in blocks of this many characters (a longer name gets
    // a block of its own).
    constexpr std::size_t kBlockChars = 64 * 1024;
    if (folded.size() > m_blockRoom) {
        const std::size_t size = std::max(kBlockChars, folded.size());
        m_textBlocks.push_back(std::make_unique_for_overwrite<wchar_t[]>(size));
        m_blockNext = m_textBlocks.back().get();
        m_blockRoom = size;
    }
    std::copy(folded.begin(), folded.end(), m_blockNext);
    taken.insert(std::wstring_view(m_blockNext, folded.size()));
    m_blockNext += folded.size();
    m_blockRoom -= folded.size();
    return true;
}

CString OutputNameRegistry::Claim(const CString& folder, const CString& name)
{
    const CString safe = MakeSafeOutputName(name);
    if (!m_active)
        return safe;
    std::wstring_view key = folder.str();
    while (key.size() > 1 && key.back() == L'/')
        key.remove_suffix(1);
    if (m_lastTaken == nullptr || key != m_lastFolder) {
        m_lastFolder.assign(key);
        m_lastTaken = &m_claimed[m_lastFolder];
    }
    FolderNames& names = *m_lastTaken;
    if (take(names.taken, caseFolded(safe.str())))
        return safe;
    std::wstring stem;
    std::wstring extension;
    splitExtension(safe.str(), stem, extension);
    std::size_t& next = names.nextNumber.try_emplace(clashKey(stem, extension), 1).first->second;
    // Some number up to the count of names taken is always free.
    for (std::size_t n = next;; ++n) {
        std::wstring candidate = joinWithin(stem, L" (" + std::to_wstring(n) + L")", extension);
        if (take(names.taken, caseFolded(candidate))) {
            next = n + 1;
            return CString(candidate);
        }
    }
}

CString OutputNameRegistry::MakeSubfolder(const CString& parent, const CString& name)
{
    const CString claimed = Claim(parent, name);
    // A folder that cannot be made is not reported here: the files below
    // it cannot be opened, and each is reported.
    m_folders.MakeSubfolder(parent, claimed);
    return parent + L"/" + claimed;
}

HANDLE OutputNameRegistry::CreateFile(const CString& path) { return m_folders.CreateFile(path); }
