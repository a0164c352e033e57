// HFS+ catalog dates count seconds since midnight, 1 January 1904, UTC.
#pragma once

#include "platform/win32/win_types.h"

FILETIME HfsDateToFileTime(UINT32 seconds);
