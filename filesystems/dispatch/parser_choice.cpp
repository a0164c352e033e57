#include "parser_choice.h"

#include "imaging/edition_identity.h"

#include <cwctype>
#include <string_view>

namespace {

struct Row {
    const wchar_t* key;
    ParserKind kind;
    const wchar_t* selectedStatus;
    bool available;
};

// The order matters: "fat32" and "fat16" come before "fat".
constexpr Row kRows[] = {
    {L"ntfs", ParserKind::Ntfs, L"ntfs partition selected....", true},
    {L"fat32", ParserKind::Fat32, nullptr, false},
    {L"fat16", ParserKind::Fat16, nullptr, false},
    {L"fat", ParserKind::Fat16, nullptr, false},
    {L"extX", ParserKind::Ext, nullptr, false},
    {L"fat64", ParserKind::ExFat, nullptr, false},
    {L"exFat", ParserKind::ExFat, nullptr, false},
    {L"HFS+", ParserKind::HfsPlus, L"HFS+ partition selected....", false},
};

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

} // namespace

ParserChoice ChooseParser(const CString& fileSystem)
{
    const std::wstring_view text(fileSystem.GetString(), static_cast<std::size_t>(fileSystem.GetLength()));
    for (const Row& row : kRows) {
        if (equalIgnoringCase(text, row.key))
            return ParserChoice{row.kind, row.selectedStatus, row.available};
    }
    return ParserChoice{};
}

const wchar_t* NotValidDriveText() { return IsBrunsolt() ? L"not a valid drive." : L"Not a valid drive."; }
