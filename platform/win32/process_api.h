// Ending the process and the named single-instance lock.
#pragma once

#include "kernel_object.h"
#include "win_types.h"

struct SECURITY_ATTRIBUTES;

// Ends the process at once with the given code: no destructor of a global
// and no clean-up registered with atexit runs, as on the platform.
[[noreturn]] void ExitProcess(UINT exitCode);

// A named mutex stands for "is another program holding this name": the
// name is held by this process from creation until its handle is closed or
// the process ends (the kernel releases it, also when the process dies
// without cleaning up). When another process — or an earlier handle of this
// one — holds the name, a handle is still returned and GetLastError() gives
// ERROR_ALREADY_EXISTS. Waiting on or releasing the mutex is not supported:
// the programs only use it to detect a second instance.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* security, BOOL initialOwner, LPCWSTR name);
