// Which parser reads a volume, chosen by the file-system text of its
// record the way the results page chooses: the text is compared with each
// key of the file-system table (file_system_table.h), ignoring case, in the
// table's order, and the first match decides.
#pragma once

#include "file_system_table.h"

#include "platform/win32/cstring.h"

struct ParserChoice {
    ParserKind kind = ParserKind::None;
    // The status line set when the parser is chosen; nullptr leaves it.
    const wchar_t* selectedStatus = nullptr;
    // False while the file system's parser is not built in: the volume is
    // then treated as no valid drive.
    bool available = false;
};

ParserChoice ChooseParser(const CString& fileSystem);

// The page's texts around the choice.
constexpr const wchar_t* kRestartProgramText = L"Please Restart the program to re begin necessary initialization...";
constexpr const wchar_t* kNotValidDriveStatus = L"Not a valid Drive .Go back";
// The box shown for a volume no parser reads ("not a valid drive." in
// Brunsolt).
const wchar_t* NotValidDriveText();
