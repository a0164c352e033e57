// The save-to-file pattern every parser shares: the target is opened with
// modeCreate | modeReadWrite (an existing regular file is truncated and
// rewritten) through the save's folders, so never through a symbolic link
// nor outside the chosen folder; the entry's data is appended unit by unit
// and cut at the entry's size, the entry's times are set on the open file,
// and the file is closed.
//
// Write failures are remembered, never thrown. A file whose writes failed
// is never made to look whole: it ends where its last good write ended.
// A file is written whole when nothing failed and, once a size limit is
// set, its data reached that size.
#pragma once

#include "safe_output_name.h"

#include "platform/win32/cfile.h"
#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <cstddef>

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Close(); }

    // False (and nothing written) when the file cannot be created.
    bool Open(const CString& path, OutputNameRegistry& save);
    bool IsOpen() const { return m_file.IsOpen(); }

    // Nothing past this many bytes is written (no limit until set).
    void SetSizeLimit(UINT64 size) { m_limit = size; }

    // Appends data, cut at the size limit.
    void Append(const void* data, std::size_t length);
    // Appends `length` bytes of the file `from` at `position`, copied
    // inside the system, cut at the size limit. Returns how many of the
    // `length` bytes are dealt with: all of them when they were copied (or
    // lie past the limit), fewer when the copy stopped early (nothing is
    // copied after a failed write): the caller appends the rest the usual
    // way, which tells a read failure from a write failure.
    UINT64 AppendCopy(HANDLE from, UINT64 position, UINT64 length);
    // Appends zeros without writing them (a hole where the file system
    // keeps holes), cut at the size limit.
    void AppendZeros(UINT64 length);

    UINT64 Position() const { return m_position; }
    bool Full() const { return m_position >= m_limit; }
    bool WriteFailed() const { return m_failed; }
    bool WrittenWhole() const { return !m_failed && (m_limit == ~UINT64{0} || m_position >= m_limit); }

    // Creation (kept by the platform where it can be), access and
    // modification times.
    void SetTimes(const FILETIME& creation, const FILETIME& access, const FILETIME& modification);
    // The same, where a null time leaves that time as it is.
    void SetTimes(const FILETIME* creation, const FILETIME* access, const FILETIME* modification);

    // Gives a trailing hole its length (or, after a failed write, cuts the
    // file at its last good write) and closes the file.
    void Close();

private:
    UINT64 room(UINT64 length) const;
    // Moves the file to where the next bytes go (past a hole); false when
    // it cannot.
    bool atPosition();
    void finishLength();

    CFile m_file;
    UINT64 m_limit = ~UINT64{0};
    // Logical end of what was appended, and the end of what was written.
    UINT64 m_position = 0;
    UINT64 m_written = 0;
    bool m_failed = false;
};
