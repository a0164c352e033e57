// The times a saver sets on a file it wrote; a time the volume does not
// record as a valid date is left unset, so the file keeps the time of its
// making instead of a made-up one.
#pragma once

#include "platform/win32/win_types.h"

struct SavedFileTimes {
    FILETIME creation{};
    FILETIME access{};
    FILETIME write{};
    bool hasCreation = false;
    bool hasAccess = false;
    bool hasWrite = false;
};
