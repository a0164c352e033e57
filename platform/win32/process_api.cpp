/*
 * Implements process-level calls on Linux: ending the process, a single-instance lock on abstract
 * Unix sockets, the program's path from /proc/self/exe, and memory figures from sysconf, getrlimit
 * and /proc. Failures go through SetLastError, mapped by ErrorFromErrno where a system call caused
 * them. A mutex handle is a kernel object whose destructor closes its bound socket, so closing the
 * handle frees the name.
 */
#include "process_api.h"

#include "last_error.h"
#include "text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <string>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The name is held as an abstract Unix socket: machine-wide like the
// platform's "Global\" names, never left behind on disk, and released by the
// kernel when the process ends however it ends.
class NamedMutexObject : public KernelObject {
public:
    // A descriptor of -1 marks a handle that holds no name: an unnamed mutex, or one whose name
    // another socket already held.
    explicit NamedMutexObject(int descriptor) : fd(descriptor) {}
    ~NamedMutexObject() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

constexpr char kNamePrefix[] = "win32-named-mutex:";
constexpr char kNamespacedPrefix[] = "win32-named-mutex@";

} // namespace

void ExitProcess(UINT exitCode)
{
    // Flushes every open C stream first, because _exit skips the flushing that exit would do and
    // buffered output would be lost.
    std::fflush(nullptr);
    ::_exit(static_cast<int>(exitCode));
}

HANDLE CreateMutexW(SECURITY_ATTRIBUTES* /*security*/, BOOL /*initialOwner*/, LPCWSTR name)
{
    if (name == nullptr || *name == L'\0') {
        // An unnamed mutex never collides with anything, so it always succeeds and clears any
        // earlier error.
        SetLastError(ERROR_SUCCESS);
        return RegisterKernelObject(new NamedMutexObject(-1));
    }
    // A namespace's names cannot be those of another namespace nor of the
    // shared one: a different prefix, and a zero byte (which no namespace
    // holds) ends the namespace.
    const char* space = std::getenv(kObjectNamespaceVariable);
    std::string key = space == nullptr ? std::string(kNamePrefix)
                                       : std::string(kNamespacedPrefix) + space + std::string(1, '\0');
    key += WideToUtf8(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Abstract names start with a zero byte and are not zero-terminated.
    if (key.size() + 1 > sizeof address.sun_path) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::memcpy(address.sun_path + 1, key.data(), key.size());
    // The length covers exactly the zero byte and the key; abstract names are compared over that
    // length, so no terminator is added.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int err = errno;
        ::close(fd);
        // EADDRINUSE means a socket in this or another process already holds the name: the case
        // being detected, answered with a handle that holds nothing and ERROR_ALREADY_EXISTS.
        if (err != EADDRINUSE) {
            SetLastError(ErrorFromErrno(err));
            return nullptr;
        }
        HANDLE handle = RegisterKernelObject(new NamedMutexObject(-1));
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    HANDLE handle = RegisterKernelObject(new NamedMutexObject(fd));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size)
{
    // Only the program's own module, passed as null, is accepted.
    if (module != nullptr || path == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char target[4096];
    // readlink does not terminate its result, so only the returned length is used; 0 or -1 means
    // the path is unknown.
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target - 1);
    if (length <= 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const std::wstring wide = Utf8ToWide(std::string_view(target, static_cast<std::size_t>(length)));
    // Example: size 5 and path L"/bin/app" copy four characters plus a terminator and return 5
    // with ERROR_INSUFFICIENT_BUFFER.
    const std::size_t copied = std::min<std::size_t>(wide.size(), size - 1);
    std::wmemcpy(path, wide.data(), copied);
    path[copied] = L'\0';
    if (copied < wide.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(copied);
}

namespace {

// A "Name:   value kB" line of a /proc file, in bytes; 0 when missing.
UINT64 procKilobytes(const char* path, const char* key)
{
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return 0;
    const std::size_t keyLength = std::strlen(key);
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        // Requiring the colon right after the key keeps a key from matching a longer name that
        // begins with it.
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
            // sscanf skips the spaces before the number; a line without one leaves kib at 0.
            std::sscanf(line + keyLength + 1, "%llu", &kib);
            break;
        }
    }
    std::fclose(file);
    return UINT64{kib} * 1024;
}

} // namespace

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    status->ullTotalPhys = pageBytes > 0 && pages > 0 ? UINT64(pageBytes) * UINT64(pages) : 0;
    status->ullAvailPhys = procKilobytes("/proc/meminfo", "MemAvailable");
    status->dwMemoryLoad = status->ullTotalPhys == 0
                               ? 0
                               : static_cast<DWORD>(100 - std::min<UINT64>(100, status->ullAvailPhys * 100 / status->ullTotalPhys));
    const UINT64 swap = procKilobytes("/proc/meminfo", "SwapFree");
    // The page file figures add swap to physical memory, total and available alike.
    status->ullTotalPageFile = status->ullTotalPhys + procKilobytes("/proc/meminfo", "SwapTotal");
    status->ullAvailPageFile = status->ullAvailPhys + swap;
    rlimit limit{};
    // Without an address-space limit the total is 2^47 bytes, 128 TiB.
    UINT64 total = UINT64{1} << 47;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        total = std::min<UINT64>(total, limit.rlim_cur);
    const UINT64 held = procKilobytes("/proc/self/status", "VmSize");
    status->ullTotalVirtual = total;
    // What remains is the limit less VmSize, the address space already reserved, floored at 0.
    status->ullAvailVirtual = total > held ? total - held : 0;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}
