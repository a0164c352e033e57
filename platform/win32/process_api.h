// Ending the process and the named single-instance lock.
#pragma once

#include "kernel_object.h"
#include "win_types.h"

struct SECURITY_ATTRIBUTES;

// The path of the running program (the module must be null, the program's
// own): at most size - 1 characters and a terminator; the characters
// copied, or 0 when the path is not known. A path cut to the buffer
// answers size and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size);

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
//
// Names are machine-wide, as the platform's "Global\" names are, within
// the object namespace that the environment variable named below gives
// (none: the one every program shares). Tests run the programs in a
// namespace of their own, so a program running on the machine beside them
// does not meet theirs.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* security, BOOL initialOwner, LPCWSTR name);

constexpr const char* kObjectNamespaceVariable = "RECOVERY_OBJECT_NAMESPACE";

// What the process may still take: the machine's memory available for it
// and, within its address-space limit (RLIMIT_AS; the machine's address
// width without one), the address space it has not yet reserved.
struct MEMORYSTATUSEX {
    DWORD dwLength = sizeof(MEMORYSTATUSEX);
    DWORD dwMemoryLoad = 0;
    UINT64 ullTotalPhys = 0;
    UINT64 ullAvailPhys = 0;
    UINT64 ullTotalPageFile = 0;
    UINT64 ullAvailPageFile = 0;
    UINT64 ullTotalVirtual = 0;
    UINT64 ullAvailVirtual = 0;
    UINT64 ullAvailExtendedVirtual = 0;
};
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);
