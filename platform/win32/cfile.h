// CFile: the framework's file object over a file HANDLE, and the
// exception it throws when a read or write fails.
#pragma once

#include "cstring.h"
#include "file_api.h"

class CFileException {
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException() = default;
    CFileException(int cause, LONG osError, const CString& fileName = CString())
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
    virtual ~CFileException() = default;

    // The framework throws exceptions by pointer; the catcher deletes them.
    void Delete() { delete this; }

    static int CauseFromOsError(DWORD error);

    int m_cause = none;
    LONG m_lOsError = 0;
    CString m_strFileName;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    static const HANDLE hFileNull;

    CFile() = default;
    // Attaches a handle that the object does not own.
    explicit CFile(HANDLE file) : m_hFile(file) {}
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    BOOL Open(const wchar_t* path, UINT flags, CFileException* error = nullptr);
    void Close();
    void Abort();

    // Read returns the bytes read (0 at the end); both throw a
    // CFileException* when the system reports a failure.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    ULONGLONG GetPosition() const;
    ULONGLONG GetLength() const;
    void SetLength(ULONGLONG length);
    void Flush();

    CString GetFilePath() const { return m_strFileName; }
    bool IsOpen() const { return m_hFile != hFileNull; }

    HANDLE m_hFile = hFileNull;

private:
    [[noreturn]] void throwLastError() const;
    bool m_closeOnDelete = false;
    CString m_strFileName;
};
