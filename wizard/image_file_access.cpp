/*
 * Opens an image read-only with sharing allowed and stores its length on the current reader.
 * ReadFileAt loops until a zero read and swallows CFileException.
 */
#include "image_file_access.h"

#include "imaging/app_shared_state.h"
#include "imaging/read_write_interface.h"

bool OpenImageFile(CFile& file, const CString& path)
{
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    // With no current reader the open still succeeds; the length just goes unrecorded.
    if (readWriteInterface* reader = AppState().g_imageReader)
        reader->imageFileLength = file.GetLength();
    return true;
}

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
