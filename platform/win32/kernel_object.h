// The handle table: every HANDLE the layer gives out names a live
// KernelObject, so a stale or forged handle is refused instead of followed.
#pragma once

#include "win_types.h"

class KernelObject {
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject() = default;
};

// Takes ownership of the object and returns its handle.
HANDLE RegisterKernelObject(KernelObject* object);

// The live object behind a handle, or nullptr for an unknown handle.
KernelObject* LookupKernelObject(HANDLE handle);

template <typename T>
T* LookupKernelObjectAs(HANDLE handle)
{
    return dynamic_cast<T*>(LookupKernelObject(handle));
}

BOOL CloseHandle(HANDLE handle);
