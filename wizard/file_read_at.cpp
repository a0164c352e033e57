/*
 * Seeks, then reads in a loop until the length is reached or a read returns 0. A CFileException is
 * deleted, and the bytes read so far are returned.
 */
#include "file_read_at.h"

std::size_t ReadFileAt(CFile& file, UINT64 offset, void* buffer, std::size_t length)
{
    std::size_t done = 0;
    try {
        file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
        while (done < length) {
            const UINT got = file.Read(static_cast<BYTE*>(buffer) + done, static_cast<UINT>(length - done));
            if (got == 0)
                break;
            done += got;
        }
    } catch (CFileException* error) {
        error->Delete();
    }
    return done;
}
