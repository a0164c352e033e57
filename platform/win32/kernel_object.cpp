/*
 * Keeps a process-wide set of live kernel objects under one mutex. A handle is the object's own
 * address: registering adds it to the set, lookup returns it only while it is still there, and
 * CloseHandle takes it out under the lock before deleting it.
 */
#include "kernel_object.h"

#include "last_error.h"

#include <mutex>
#include <unordered_set>

namespace {

std::mutex& tableLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_set<KernelObject*>& liveObjects()
{
    static std::unordered_set<KernelObject*> objects;
    return objects;
}

} // namespace

HANDLE RegisterKernelObject(KernelObject* object)
{
    std::lock_guard<std::mutex> guard(tableLock());
    liveObjects().insert(object);
    return static_cast<HANDLE>(object);
}

KernelObject* LookupKernelObject(HANDLE handle)
{
    // Null and INVALID_HANDLE_VALUE are refused without taking the lock.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    auto* object = static_cast<KernelObject*>(handle);
    std::lock_guard<std::mutex> guard(tableLock());
    return liveObjects().count(object) != 0 ? object : nullptr;
}

BOOL CloseHandle(HANDLE handle)
{
    KernelObject* object = nullptr;
    {
        std::lock_guard<std::mutex> guard(tableLock());
        auto* candidate = static_cast<KernelObject*>(handle);
        auto it = liveObjects().find(candidate);
        if (it != liveObjects().end()) {
            object = *it;
            liveObjects().erase(it);
        }
    }
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The object is deleted outside the lock, so its destructor never runs while the table is
    // held.
    delete object;
    return TRUE;
}
