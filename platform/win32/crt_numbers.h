// The C runtime's conversions of wide text to numbers, as the pages call
// them on the texts of edits.
#pragma once

#include "win_types.h"

// Leading white space, an optional sign and decimal digits; whatever
// follows is ignored. Text without digits gives 0; a value beyond the
// 64-bit range gives the largest or smallest 64-bit value.
INT64 _wtoi64(const wchar_t* text);
// The same for a 32-bit value: beyond its range, the largest or smallest
// 32-bit value.
int _wtoi(const wchar_t* text);
