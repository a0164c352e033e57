/*
 * Wraps a file HANDLE for reading, writing and positioning, and turns system error codes into
 * CFileException causes. Open records the path, drops any earlier handle and takes ownership only
 * on success. Read, Write, Seek and the other I/O methods then use m_hFile directly and report
 * failures through throwLastError, which throws a heap-allocated CFileException that the catcher
 * releases with Delete. The destructor closes only a handle the object opened itself, while Close
 * and Abort close whatever handle is held.
 */
#include "cfile.h"

#include "last_error.h"

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

// Codes with no case here, such as a sharing violation, come back as genericException.
int CFileException::CauseFromOsError(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT: return hardIO;
    default: return genericException;
    }
}

CFile::~CFile()
{
    // A handle given to the CFile(HANDLE) constructor leaves m_closeOnDelete false, so it stays
    // open here.
    if (m_closeOnDelete && m_hFile != hFileNull)
        ::CloseHandle(m_hFile);
}

BOOL CFile::Open(const wchar_t* path, UINT flags, CFileException* error)
{
    // An owned handle from an earlier Open is closed first, while an attached one is only dropped.
    // The path is recorded even if this open then fails.
    if (m_closeOnDelete && m_hFile != hFileNull)
        ::CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_closeOnDelete = false;
    m_strFileName = path;

    DWORD access = GENERIC_READ;
    // The low two bits pick the access. modeReadWrite (2) and the value 3 both give read and
    // write.
    switch (flags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone creates or truncates (CREATE_ALWAYS), and adding modeNoTruncate keeps an
    // existing file's contents (OPEN_ALWAYS). Without modeCreate the file must already exist.
    if ((flags & modeCreate) != 0)
        disposition = (flags & modeNoTruncate) != 0 ? OPEN_ALWAYS : CREATE_ALWAYS;

    // The share bits of flags do not reach this call; the file is always opened sharing read and
    // write.
    HANDLE file = ::CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Failure is reported through the return value and the optional error object, not by
        // throwing.
        if (error != nullptr) {
            error->m_lOsError = static_cast<LONG>(GetLastError());
            error->m_cause = CFileException::CauseFromOsError(GetLastError());
            error->m_strFileName = path;
        }
        return FALSE;
    }
    m_hFile = file;
    m_closeOnDelete = true;
    return TRUE;
}

void CFile::Close()
{
    if (m_hFile != hFileNull)
        ::CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_closeOnDelete = false;
}

void CFile::Abort() { Close(); }

void CFile::throwLastError() const
{
    const DWORD error = GetLastError();
    // The object is allocated with new to match the framework's throw-by-pointer rule. Its cause
    // is derived from the same code that is kept in m_lOsError.
    throw new CFileException(CFileException::CauseFromOsError(error), static_cast<LONG>(error), m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count)
{
    DWORD read = 0;
    if (!::ReadFile(m_hFile, buffer, count, &read, nullptr))
        throwLastError();
    return read;
}

void CFile::Write(const void* buffer, UINT count)
{
    DWORD written = 0;
    if (!::WriteFile(m_hFile, buffer, count, &written, nullptr))
        throwLastError();
    // A write that stores fewer than count bytes is turned into a failure with cause diskFull.
    if (written != count) {
        SetLastError(ERROR_DISK_FULL);
        throwLastError();
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    // from is passed straight through as the move method, so begin, current and end rely on the
    // system's values 0, 1 and 2.
    if (!::SetFilePointerEx(m_hFile, distance, &position, from))
        throwLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER distance;
    distance.QuadPart = 0;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    // Moving by zero from the current position reads the position without changing it.
    if (!::SetFilePointerEx(m_hFile, distance, &position, FILE_CURRENT))
        throwLastError();
    return static_cast<ULONGLONG>(position.QuadPart);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    size.QuadPart = 0;
    if (!::GetFileSizeEx(m_hFile, &size))
        throwLastError();
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG length)
{
    // SetEndOfFile cuts at the file pointer, so the old position is saved and then restored,
    // clamped to the new length. For example, a file at position 100 cut to length 40 is left at
    // 40.
    const ULONGLONG position = GetPosition();
    Seek(static_cast<LONGLONG>(length), begin);
    if (!::SetEndOfFile(m_hFile))
        throwLastError();
    Seek(static_cast<LONGLONG>(position < length ? position : length), begin);
}

void CFile::Flush()
{
    if (!::FlushFileBuffers(m_hFile))
        throwLastError();
}
