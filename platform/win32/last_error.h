// The calling thread's last error, as the platform keeps it.
#pragma once

#include "win_types.h"

// Callers compare GetLastError() against these constants by value, and every code ErrorFromErrno
// returns is one of them.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_UNHANDLED_EXCEPTION = 574;
// ErrorFromErrno gives this code for ELOOP, a chain of symbolic links too long to resolve.
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

// Both touch only the calling thread's slot; calls such as CreateMutexW set ERROR_SUCCESS
// explicitly so a stale code does not survive a success.
DWORD GetLastError();
void SetLastError(DWORD error);

// Maps a POSIX errno value to the platform's error code.
DWORD ErrorFromErrno(int err);
