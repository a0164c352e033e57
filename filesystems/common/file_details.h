// What a parser tells the file list about one entry.
#pragma once

#include "platform/win32/cstring.h"

struct FileDetails {
    CString creationTime;
    CString lastAccessTime;
    CString lastModificationTime;
    // Attribute or permission letters, "-X" tokens in the parser's order.
    CString attributes;
};
