#include "file_api.h"

#include "last_error.h"
#include "text_encoding.h"
#include "time_conversion.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileObject : public KernelObject {
public:
    explicit FileObject(int descriptor) : fd(descriptor) {}
    ~FileObject() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

int fdOf(HANDLE file)
{
    auto* object = LookupKernelObjectAs<FileObject>(file);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return object->fd;
}

std::string nativePath(LPCWSTR path) { return path == nullptr ? std::string() : WideToUtf8(path); }

BOOL failWithErrno()
{
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
}

off_t overlappedOffset(const OVERLAPPED* overlapped)
{
    return static_cast<off_t>((static_cast<std::uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
}

} // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD /*share*/, SECURITY_ATTRIBUTES* /*security*/,
                   DWORD disposition, DWORD /*flags*/, HANDLE /*templateFile*/)
{
    int mode = 0;
    const bool wantRead = (access & GENERIC_READ) != 0;
    const bool wantWrite = (access & GENERIC_WRITE) != 0;
    if (wantRead && wantWrite)
        mode = O_RDWR;
    else if (wantWrite)
        mode = O_WRONLY;
    else
        mode = O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: mode |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: mode |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: mode |= O_CREAT; break;
    case TRUNCATE_EXISTING: mode |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    const std::string native = nativePath(path);
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Opening-or-creating tells whether the file was there before: a new
    // file is made exclusively first, and only when one exists is it
    // opened as it is. A file made here needs no further look.
    const bool mayCreate = disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS;
    bool existed = false;
    int fd = -1;
    if (mayCreate) {
        fd = ::open(native.c_str(), (mode & ~O_TRUNC) | O_EXCL | O_CLOEXEC, 0644);
        existed = fd < 0 && errno == EEXIST;
    }
    const bool created = fd >= 0;
    if (!created && (!mayCreate || existed))
        fd = ::open(native.c_str(), mode | O_CLOEXEC, 0644);
    if (fd < 0) {
        // As the platform: creating a new file where one exists, opening a
        // folder for writing.
        if (errno == EEXIST && disposition == CREATE_NEW)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // Opened for reading, a folder would open: it is refused as on the
    // platform.
    struct stat info {};
    if (!created && (mode & O_ACCMODE) == O_RDONLY && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(mayCreate && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return RegisterKernelObject(new FileObject(fd));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped)
{
    if (read != nullptr)
        *read = 0;
    const int fd = fdOf(file);
    if (fd < 0)
        return FALSE;
    auto* out = static_cast<char*>(buffer);
    DWORD done = 0;
    while (done < toRead) {
        ssize_t got = 0;
        if (overlapped != nullptr)
            got = ::pread(fd, out + done, toRead - done, overlappedOffset(overlapped) + done);
        else
            got = ::read(fd, out + done, toRead - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (read != nullptr)
                *read = done;
            return failWithErrno();
        }
        if (got == 0)
            break;
        done += static_cast<DWORD>(got);
    }
    if (read != nullptr)
        *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, OVERLAPPED* overlapped)
{
    if (written != nullptr)
        *written = 0;
    const int fd = fdOf(file);
    if (fd < 0)
        return FALSE;
    const auto* in = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < toWrite) {
        ssize_t put = 0;
        if (overlapped != nullptr)
            put = ::pwrite(fd, in + done, toWrite - done, overlappedOffset(overlapped) + done);
        else
            put = ::write(fd, in + done, toWrite - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            if (written != nullptr)
                *written = done;
            return failWithErrno();
        }
        done += static_cast<DWORD>(put);
    }
    if (written != nullptr)
        *written = done;
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method)
{
    const int fd = fdOf(file);
    if (fd < 0)
        return FALSE;
    int whence = SEEK_SET;
    if (method == FILE_CURRENT)
        whence = SEEK_CUR;
    else if (method == FILE_END)
        whence = SEEK_END;
    else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const off_t result = ::lseek(fd, static_cast<off_t>(distance.QuadPart), whence);
    if (result < 0) {
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno));
        return FALSE;
    }
    if (newPosition != nullptr)
        newPosition->QuadPart = result;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distanceLow, LONG* distanceHigh, DWORD method)
{
    LARGE_INTEGER distance;
    if (distanceHigh != nullptr)
        distance.QuadPart = static_cast<LONGLONG>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                                                  static_cast<std::uint32_t>(distanceLow));
    else
        distance.QuadPart = distanceLow;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    if (!SetFilePointerEx(file, distance, &position, method))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh != nullptr)
        *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(position.QuadPart) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<std::uint64_t>(position.QuadPart) & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size)
{
    const int fd = fdOf(file);
    if (fd < 0)
        return FALSE;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failWithErrno();
    if (size != nullptr)
        size->QuadPart = info.st_size;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file)
{
    const int fd = fdOf(file);
    if (fd < 0)
        return FALSE;
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(fd, position) != 0)
        return failWithErrno();
    return TRUE;
}

BOOL ReserveFileSpace(HANDLE file, UINT64 offset, UINT64 length)
{
    const int fd = fdOf(file);
    if (fd < 0)
        return FALSE;
    if (length == 0)
        return TRUE;
    if (offset > static_cast<UINT64>(INT64_MAX) || length > static_cast<UINT64>(INT64_MAX) - offset) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    // Real blocks, not a hole: the space is the volume's answer, not a
    // promise. (No emulation by writing zeros where it is unsupported.)
    while (::fallocate(fd, 0, static_cast<off_t>(offset), static_cast<off_t>(length)) != 0) {
        if (errno != EINTR)
            return failWithErrno();
    }
    return TRUE;
}

BOOL CopyFileData(HANDLE from, UINT64 position, HANDLE to, UINT64 length, UINT64* copied)
{
    UINT64 done = 0;
    const int in = fdOf(from);
    const int out = fdOf(to);
    BOOL ok = in >= 0 && out >= 0;
    while (ok && done < length) {
        if (position + done > static_cast<UINT64>(INT64_MAX)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            ok = FALSE;
            break;
        }
        off_t at = static_cast<off_t>(position + done);
        const std::size_t piece = static_cast<std::size_t>(std::min<UINT64>(length - done, 1u << 30));
        const ssize_t moved = ::sendfile(out, in, &at, piece);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            ok = failWithErrno();
        else if (moved == 0) {
            SetLastError(ERROR_HANDLE_EOF);
            ok = FALSE;
        }
        else
            done += static_cast<UINT64>(moved);
    }
    if (copied != nullptr)
        *copied = done;
    return ok;
}

BOOL WillReadFileData(HANDLE file, UINT64 position, UINT64 length)
{
    const int fd = fdOf(file);
    if (fd < 0 || length == 0)
        return FALSE;
    if (position > static_cast<UINT64>(INT64_MAX) || length > static_cast<UINT64>(INT64_MAX) - position) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int error = ::posix_fadvise(fd, static_cast<off_t>(position), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
    if (error != 0) {
        errno = error;
        return failWithErrno();
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    const int fd = fdOf(file);
    if (fd < 0)
        return FALSE;
    if (::fsync(fd) != 0)
        return failWithErrno();
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* /*creation*/, const FILETIME* access, const FILETIME* write)
{
    const int fd = fdOf(file);
    if (fd < 0)
        return FALSE;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = times[0];
    if (access != nullptr)
        times[0] = FileTimeToTimespec(*access);
    if (write != nullptr)
        times[1] = FileTimeToTimespec(*write);
    if (::futimens(fd, times) != 0)
        return failWithErrno();
    return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write)
{
    const int fd = fdOf(file);
    if (fd < 0)
        return FALSE;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return failWithErrno();
    if (creation != nullptr)
        *creation = TimespecToFileTime(info.st_ctim);
    if (access != nullptr)
        *access = TimespecToFileTime(info.st_atim);
    if (write != nullptr)
        *write = TimespecToFileTime(info.st_mtim);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path)
{
    if (::unlink(nativePath(path).c_str()) != 0)
        return failWithErrno();
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR newName)
{
    const std::string from = nativePath(existing);
    const std::string to = nativePath(newName);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return TRUE;
    if (errno != EINVAL && errno != ENOSYS)
        return failWithErrno();
    // A file system without the no-replace rename: a new link fails on an
    // existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0)
        return failWithErrno();
    ::unlink(from.c_str());
    return TRUE;
}

namespace {

HANDLE failedHandle()
{
    const int error = errno;
    SetLastError(ErrorFromErrno(error));
    return INVALID_HANDLE_VALUE;
}

// One name inside a folder: not empty, not "." or "..", no separator.
bool isSingleName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Opens `name` in folder descriptor `at` without following a link there,
// and keeps it only when it is of the kind `wanted` (S_IFDIR, S_IFREG).
HANDLE openKindAt(int at, const std::string& name, int flags, mode_t wanted)
{
    if (!isSingleName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Something else under the name is not even opened (opening a device
    // can act on it); the look after opening holds against a swap between.
    // A regular file with a second name is shared with a place outside
    // the folder (a hard link): writing it would change that place too.
    const auto sharedFile = [wanted](const struct stat& info) { return wanted == S_IFREG && info.st_nlink > 1; };
    struct stat before {};
    if (::fstatat(at, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0 &&
        ((before.st_mode & S_IFMT) != wanted || sharedFile(before))) {
        SetLastError(S_ISLNK(before.st_mode) ? ERROR_CANT_RESOLVE_FILENAME : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Without O_NONBLOCK a FIFO put under the name meanwhile would hold the
    // open.
    const int fd = ::openat(at, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return failedHandle();
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (info.st_mode & S_IFMT) != wanted || sharedFile(info)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Writes block as usual once the file is known to be a regular file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return RegisterKernelObject(new FileObject(fd));
}

} // namespace

HANDLE OpenFolderHandle(LPCWSTR path)
{
    const std::string native = nativePath(path);
    const int fd = ::open(native.empty() ? "." : native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failedHandle();
    return RegisterKernelObject(new FileObject(fd));
}

HANDLE CreateFolderIn(HANDLE folder, LPCWSTR name)
{
    const int at = fdOf(folder);
    if (at < 0)
        return INVALID_HANDLE_VALUE;
    const std::string native = nativePath(name);
    // A folder that is there already is used as it is.
    if (isSingleName(native) && ::mkdirat(at, native.c_str(), 0755) != 0 && errno != EEXIST)
        return failedHandle();
    return openKindAt(at, native, O_RDONLY | O_DIRECTORY, S_IFDIR);
}

HANDLE CreateFileIn(HANDLE folder, LPCWSTR name)
{
    const int at = fdOf(folder);
    if (at < 0)
        return INVALID_HANDLE_VALUE;
    const std::string native = nativePath(name);
    // Most names are new: a file made here by an exclusive create is a new,
    // empty regular file (a link or anything else under the name fails with
    // EEXIST), so it needs none of the looks below, which cost a save of
    // 100,000 small files five system calls each.
    if (isSingleName(native)) {
        const int fd = ::openat(at, native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
            return RegisterKernelObject(new FileObject(fd));
        if (errno != EEXIST)
            return failedHandle();
    }
    HANDLE file = openKindAt(at, native, O_RDWR | O_CREAT, S_IFREG);
    // Emptied only once it is known to be a regular file.
    if (file != INVALID_HANDLE_VALUE && ::ftruncate(fdOf(file), 0) != 0) {
        const int error = errno;
        ::CloseHandle(file);
        SetLastError(ErrorFromErrno(error));
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* /*security*/)
{
    if (::mkdir(nativePath(path).c_str(), 0755) != 0)
        return failWithErrno();
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path)
{
    if (::rmdir(nativePath(path).c_str()) != 0)
        return failWithErrno();
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path)
{
    struct stat info {};
    if (::stat(nativePath(path).c_str(), &info) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(info.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return (info.st_mode & S_IWUSR) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL SetCurrentDirectoryW(LPCWSTR path)
{
    if (::chdir(nativePath(path).c_str()) != 0)
        return failWithErrno();
    return TRUE;
}

namespace {
DWORD copyOut(const std::wstring& text, DWORD size, LPWSTR buffer)
{
    // As the platform: the length without the terminator when it fits,
    // otherwise the size needed with it.
    if (buffer == nullptr || size <= text.size())
        return static_cast<DWORD>(text.size() + 1);
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}
} // namespace

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    char native[PATH_MAX];
    if (::getcwd(native, sizeof native) == nullptr) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    return copyOut(Utf8ToWide(native), size, buffer);
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
    if (path.back() != '/')
        path.push_back('/');
    return copyOut(Utf8ToWide(path), size, buffer);
}

int FileDescriptorOf(HANDLE file) { return fdOf(file); }

int _waccess(const wchar_t* path, int mode)
{
    const std::string native = nativePath(path);
    if (native.empty()) {
        errno = ENOENT;
        return -1;
    }
    return ::access(native.c_str(), mode) == 0 ? 0 : -1;
}
