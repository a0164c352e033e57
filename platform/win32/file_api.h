// File functions of the platform over POSIX descriptors. Paths are native
// Linux paths held in wide strings.
#pragma once

#include "kernel_object.h"
#include "win_types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD MAX_PATH = 260;

struct SECURITY_ATTRIBUTES;

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);

// With an OVERLAPPED the transfer happens at its offset and the file pointer
// does not move (a positional read or write).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, DWORD* written, OVERLAPPED* overlapped);

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method);
DWORD SetFilePointer(HANDLE file, LONG distanceLow, LONG* distanceHigh, DWORD method);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
BOOL SetEndOfFile(HANDLE file);

// The layer's own, in the platform's manner: reserves real disk blocks for
// the `length` bytes at `offset` (they read as zeros until written), the
// file growing to cover them, so later writes there cannot run out of
// space. ERROR_DISK_FULL when the volume cannot hold them,
// ERROR_NOT_SUPPORTED when its file system cannot reserve.
BOOL ReserveFileSpace(HANDLE file, UINT64 offset, UINT64 length);
// The layer's own: copies `length` bytes of `from` at `position` to `to` at
// its current position (which moves past them) inside the system, without
// passing them through the caller. `copied` gets the bytes copied; FALSE
// when fewer than `length` were (the end of `from`, or a failure of either
// file: the caller can go on the usual way to learn which).
BOOL CopyFileData(HANDLE from, UINT64 position, HANDLE to, UINT64 length, UINT64* copied);
// The layer's own: tells the system that the `length` bytes of `file` at
// `position` will soon be read, so it can start reading them now, in the
// order the calls come. A hint only: FALSE when the system refused it.
BOOL WillReadFileData(HANDLE file, UINT64 position, UINT64 length);
BOOL FlushFileBuffers(HANDLE file);

// Linux keeps no creation time: the creation time is accepted and ignored,
// access and modification times are set. A null time leaves that time as is.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* write);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* write);

BOOL DeleteFileW(LPCWSTR path);
// Gives a file a new name, never over an existing file: ERROR_ALREADY_EXISTS
// when the new name is taken.
BOOL MoveFileW(LPCWSTR existing, LPCWSTR newName);
BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* security);
BOOL RemoveDirectoryW(LPCWSTR path);
DWORD GetFileAttributesW(LPCWSTR path);
BOOL SetCurrentDirectoryW(LPCWSTR path);
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
// The temporary folder ($TMPDIR or /tmp), ending with "/".
DWORD GetTempPathW(DWORD size, LPWSTR buffer);

// The C library's access test on a wide path: 0 when the path exists (mode
// 0) or grants the access asked for, -1 otherwise.
int _waccess(const wchar_t* path, int mode);

// The layer's own, for saves that must stay inside the folder the user
// chose: a folder held open as a handle, and sub-folders and files made
// inside such a folder by one name, never through a symbolic link and
// never into anything but a folder or a regular file with no other name.
// A link in the way fails with ERROR_CANT_RESOLVE_FILENAME, any other kind
// of file, or a regular file with hard links, with ERROR_ACCESS_DENIED. The handles are closed with CloseHandle.
//
// The folder at `path` (a link there is followed: the path is the user's).
HANDLE OpenFolderHandle(LPCWSTR path);
// The sub-folder `name` of `folder`, made when missing.
HANDLE CreateFolderIn(HANDLE folder, LPCWSTR name);
// The file `name` in `folder`, for reading and writing, as modeCreate
// opens it: made when missing, emptied when a regular file with that one
// name is there.
HANDLE CreateFileIn(HANDLE folder, LPCWSTR name);

// The descriptor behind a file handle, or -1. For the layer's own classes.
int FileDescriptorOf(HANDLE file);
