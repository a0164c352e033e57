/*
 * Maps a file-system text to its table row's parser kind and status, and gives the edition's
 * not-valid-drive box text.
 */
#include "parser_choice.h"


ParserChoice ChooseParser(const CString& fileSystem)
{
    const FileSystemRow* row = ChooseRow(fileSystem.GetString());
    // A text with no matching row gives the default choice: kind None and not available.
    if (row == nullptr)
        return ParserChoice{};
    return ParserChoice{row->kind, row->selectedStatus, row->create != nullptr};
}

const wchar_t* NotValidDriveText()
{
    constexpr EditionText kNotValidDrive{L"Not a valid drive.", L"not a valid drive."};
    return kNotValidDrive.Get();
}
