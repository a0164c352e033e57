/*
 * Writes an output file through a CFile while keeping two positions: m_position, how far the
 * content has come, and m_written, where the bytes written end. AppendZeros moves only the first.
 * The next write seeks over the gap, and finishLength, run by SetTimes and Close, sets the length
 * so that trailing zeros become real. After a failed write, later data only moves m_position, and
 * the file is cut back to m_written.
 */
#include "output_file.h"

#include "platform/win32/file_api.h"

bool OutputFile::Open(const CString& path, OutputNameRegistry& save)
{
    Close();
    m_position = 0;
    m_written = 0;
    m_failed = false;
    m_limit = ~UINT64{0};
    const HANDLE file = save.CreateFile(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The object closes the handle with Close.
    m_file.m_hFile = file;
    return true;
}

UINT64 OutputFile::room(UINT64 length) const
{
    if (m_position >= m_limit)
        return 0;
    // Clips a length to what the limit leaves: limit 1000, position 900 and length 300 give 100.
    return length < m_limit - m_position ? length : m_limit - m_position;
}

bool OutputFile::atPosition()
{
    // The two differ only after AppendZeros skipped ahead or a write failed; the seek then puts
    // the next bytes after the gap.
    if (m_written == m_position)
        return true;
    try {
        m_file.Seek(static_cast<LONGLONG>(m_position), CFile::begin);
        return true;
    } catch (CFileException* error) {
        error->Delete();
        return false;
    }
}

void OutputFile::Append(const void* data, std::size_t length)
{
    const UINT64 count = room(length);
    if (count == 0 || !m_file.IsOpen())
        return;
    // Nothing is written after a failed write: the file ends where the
    // good writes ended.
    if (m_failed) {
        m_position += count;
        return;
    }
    if (!atPosition()) {
        m_failed = true;
        m_position += count;
        return;
    }
    try {
        const auto* bytes = static_cast<const BYTE*>(data);
        UINT64 done = 0;
        while (done < count) {
            // CFile::Write takes a UINT count, so the bytes go out in pieces of at most 1 GiB.
            const UINT64 piece = count - done < (1u << 30) ? count - done : (1u << 30);
            m_file.Write(bytes + done, static_cast<UINT>(piece));
            done += piece;
        }
        m_position += count;
        m_written = m_position;
    } catch (CFileException* error) {
        error->Delete();
        m_failed = true;
        m_position += count;
    }
}

UINT64 OutputFile::AppendCopy(HANDLE from, UINT64 position, UINT64 length)
{
    const UINT64 count = room(length);
    // With no room left, the whole length is reported as handled; a whole copy likewise reports
    // `length`, not the clipped count.
    if (count == 0)
        return length;
    if (m_failed || !m_file.IsOpen() || !atPosition())
        return 0;
    UINT64 copied = 0;
    const bool whole = ::CopyFileData(from, position, m_file.m_hFile, count, &copied);
    m_position += copied;
    m_written = m_position;
    return whole ? length : copied;
}

void OutputFile::AppendZeros(UINT64 length) { m_position += room(length); }

void OutputFile::finishLength()
{
    if (!m_file.IsOpen())
        return;
    // After a failed write the length is where the good writes ended:
    // extending it would make holes of what could not be written.
    const UINT64 length = m_failed ? m_written : m_position;
    // Nothing is done when the good writes reach the end already; 100 bytes written and then 50
    // zeros appended give position 150 and SetLength(150).
    if (!m_failed && m_written >= m_position)
        return;
    try {
        m_file.SetLength(length);
        m_written = length;
    } catch (CFileException* error) {
        error->Delete();
        m_failed = true;
    }
}

void OutputFile::SetTimes(const FILETIME& creation, const FILETIME& access, const FILETIME& modification)
{
    SetTimes(&creation, &access, &modification);
}

void OutputFile::SetTimes(const FILETIME* creation, const FILETIME* access, const FILETIME* modification)
{
    if (!m_file.IsOpen())
        return;
    // Setting the length afterwards would change the modification time.
    finishLength();
    ::SetFileTime(m_file.m_hFile, creation, access, modification);
}

void OutputFile::Close()
{
    if (!m_file.IsOpen())
        return;
    finishLength();
    m_file.Close();
}
