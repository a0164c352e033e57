/*
 * Exercises the file layer over POSIX files: CreateFileW under each creation disposition, ReadFile
 * and WriteFile with and without an OVERLAPPED offset, space reservation, file times, and the
 * CFile wrapper with its exceptions. Results are checked through the layer's own calls and also
 * through stat. Failures are checked through the GetLastError codes the platform would set.
 */
#include "platform/win32/cfile.h"
#include "platform/win32/file_api.h"
#include "platform/win32/last_error.h"
#include "platform/win32/time_conversion.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Fixture paths are narrow. The CString constructor from char reads them as UTF-8.
CString Wide(const std::string& path) { return CString(path.c_str()); }

TEST(FileApi, CreateReadWriteSeekAndPositionalRead)
{
    fixtures::TempDir dir("fileapi");
    const CString path = Wide(dir / "f.bin");
    // With CREATE_NEW the call fails when the file already exists, which is checked further down.
    HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);

    // A positional read leaves the file pointer where it was.
    char buf[4] = {};
    // Offset 3 reads bytes 3 to 6 of "0123456789", giving "3456". The file pointer stays at 10,
    // where the write left it.
    OVERLAPPED at;
    at.Offset = 3;
    ASSERT_TRUE(ReadFile(h, buf, 4, &done, &at));
    EXPECT_EQ(std::string(buf, 4), "3456");
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER pos;
    // Moving by zero from FILE_CURRENT reports the position without changing it.
    ASSERT_TRUE(SetFilePointerEx(h, zero, &pos, FILE_CURRENT));
    EXPECT_EQ(pos.QuadPart, 10);

    // Reading at the end gives 0 bytes and success, as the platform does.
    ASSERT_TRUE(ReadFile(h, buf, 4, &done, nullptr));
    EXPECT_EQ(done, 0u);

    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 10);
    EXPECT_TRUE(CloseHandle(h));
    // A second close of the same handle fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // CREATE_NEW refuses an existing file.
    EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(CreateFileW(Wide(dir / "missing"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Reserved space is real blocks that read as zeros, and the file grows
// over them.
TEST(FileApi, ReserveFileSpaceAllocatesBlocksThatReadAsZeros)
{
    fixtures::TempDir dir("fileapi");
    const std::string path = dir / "reserved.bin";
    HANDLE h = CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // With 1 MiB and 4 MiB the file grows to 5 MiB. At least 4 MiB of real blocks must back it
    // rather than a sparse hole.
    ASSERT_TRUE(ReserveFileSpace(h, 1 << 20, 4 << 20));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 5 << 20);
    // st_blocks counts 512-byte units, so at least 8192 of them are needed for 4 MiB.
    EXPECT_GE(static_cast<long long>(info.st_blocks) * 512, 4LL << 20) << "blocks, not a hole";
    // The buffer starts non-zero, so the all-zero result proves the positional read filled it.
    char buf[16] = {1};
    OVERLAPPED at;
    at.Offset = 3 << 20;
    DWORD done = 0;
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &done, &at));
    EXPECT_EQ(std::string(buf, sizeof buf), std::string(sizeof buf, '\0'));
    // A zero-length reservation succeeds. A range beginning at 2^63 cannot be reserved and fails
    // with ERROR_DISK_FULL.
    EXPECT_TRUE(ReserveFileSpace(h, 0, 0));
    EXPECT_FALSE(ReserveFileSpace(h, 1ull << 63, 1));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    CloseHandle(h);
}

// Opening-or-creating reports whether the file was there, truncates only
// with CREATE_ALWAYS, and refuses a folder in every mode.
TEST(FileApi, OpenOrCreateReportsAnExistingFileAndRefusesFolders)
{
    fixtures::TempDir dir("fileopen");
    const CString folder = Wide(dir / "sub");
    ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
    const struct {
        DWORD disposition;
        DWORD access;
        bool exists;
        DWORD error;
        std::uint64_t sizeAfter;
    } cases[] = {
        {CREATE_ALWAYS, GENERIC_WRITE, false, ERROR_SUCCESS, 0},
        {CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE, true, ERROR_ALREADY_EXISTS, 0},
        {OPEN_ALWAYS, GENERIC_WRITE, false, ERROR_SUCCESS, 0},
        {OPEN_ALWAYS, GENERIC_READ, true, ERROR_ALREADY_EXISTS, 5},
        {OPEN_EXISTING, GENERIC_READ, true, ERROR_SUCCESS, 5},
        {TRUNCATE_EXISTING, GENERIC_WRITE, true, ERROR_SUCCESS, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The trace is taken before n is incremented, so it names the same index as the file f<n>.
        SCOPED_TRACE(n);
        const std::string path = dir / ("f" + std::to_string(n++));
        if (c.exists)
            fixtures::WriteFileBytes(path, {'h', 'e', 'l', 'l', 'o'});
        // A non-success code is planted first. The check below then proves that CreateFileW itself
        // wrote ERROR_SUCCESS for a new file.
        SetLastError(ERROR_INVALID_HANDLE);
        HANDLE h = CreateFileW(Wide(path), c.access, 0, nullptr, c.disposition, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        CloseHandle(h);
        // CREATE_ALWAYS and TRUNCATE_EXISTING empty the five bytes of an existing file, while
        // OPEN_ALWAYS and OPEN_EXISTING keep them.
        EXPECT_EQ(fixtures::FileSize(path), c.sizeAfter);

        // The folder is refused with ERROR_ACCESS_DENIED under every disposition and access in the
        // table.
        HANDLE onFolder = CreateFileW(folder, c.access, 0, nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(onFolder, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
}

TEST(FileApi, SetFileTimeSetsAccessAndModificationTimes)
{
    fixtures::TempDir dir("filetime");
    const std::string path = dir / "t.txt";
    CFile file;
    ASSERT_TRUE(file.Open(Wide(path), CFile::modeCreate | CFile::modeReadWrite));
    file.Write("x", 1);
    // 2001-09-09 01:46:40 UTC and 1999-12-31 23:59:59.5 UTC as FILETIMEs.
    const FILETIME write = TimespecToFileTime(timespec{1000000000, 0});
    const FILETIME access = TimespecToFileTime(timespec{946684799, 500000000});
    const FILETIME creation = TimespecToFileTime(timespec{5, 0});
    // stat reports no creation time, so only the access and write times are compared afterwards.
    ASSERT_TRUE(SetFileTime(file.m_hFile, &creation, &access, &write));
    file.Close();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(info.st_atim.tv_sec, 946684799);
    EXPECT_EQ(info.st_atim.tv_nsec, 500000000);
}

TEST(FileApi, FileTimesBefore1970RoundTrip)
{
    // 10,000,000 ticks make one second, so this is one day before the Unix epoch. It must convert
    // to -86400 seconds and come back to the same ticks.
    const FILETIME early = U64ToFileTime(static_cast<std::uint64_t>(kFileTimeUnixEpoch - 10000000 * 86400LL));
    const timespec t = FileTimeToTimespec(early);
    EXPECT_EQ(t.tv_sec, -86400);
    EXPECT_EQ(FileTimeToU64(TimespecToFileTime(t)), FileTimeToU64(early));
}

TEST(CFile, WriteFailureThrowsFileException)
{
    CFile file;
    // Writes to /dev/full fail for lack of space. CFile throws that failure as a CFileException
    // pointer with cause diskFull, and the handler releases it with Delete.
    ASSERT_TRUE(file.Open(L"/dev/full", CFile::modeWrite));
    bool thrown = false;
    try {
        file.Write("data", 4);
    } catch (CFileException* e) {
        thrown = true;
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST(CFile, OpenFailureFillsTheExceptionObject)
{
    CFile file;
    CFileException error;
    // When given an exception object, Open reports the failure by returning false and filling
    // m_cause, and the file stays closed.
    EXPECT_FALSE(file.Open(L"/nonexistent-folder/x", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.IsOpen());
}

TEST(CFile, ModeCreateTruncatesAndSetLengthCuts)
{
    fixtures::TempDir dir("cfile");
    const CString path = Wide(dir / "c.bin");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        file.Write("abcdefgh", 8);
        // SetLength cuts the eight written bytes down to three while the file is open.
        file.SetLength(3);
        EXPECT_EQ(file.GetLength(), 3u);
    }
    CFile again;
    // Opening again with modeCreate empties the existing file, so its length is 0.
    ASSERT_TRUE(again.Open(path, CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_EQ(again.GetLength(), 0u);
}

TEST(FileApi, TempPathEndsWithSlash)
{
    wchar_t buffer[MAX_PATH];
    // The returned length excludes the terminator, so buffer[length - 1] is the last character of
    // the path.
    const DWORD length = GetTempPathW(MAX_PATH, buffer);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(buffer[length - 1], L'/');
}

} // namespace
