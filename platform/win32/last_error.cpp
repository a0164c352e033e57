/*
 * Keeps each thread's last error code in a thread-local slot and translates POSIX errno values
 * into the platform's error codes, so failures of system calls reach callers as GetLastError()
 * values.
 */
#include "last_error.h"

#include <cerrno>

namespace {
// Every new thread starts at ERROR_SUCCESS; a value set in one thread is never seen by another.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

DWORD ErrorFromErrno(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EIO: return ERROR_READ_FAULT;
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    // Any errno not listed above, EADDRINUSE for one, falls back to ERROR_INVALID_FUNCTION.
    default: return ERROR_INVALID_FUNCTION;
    }
}
