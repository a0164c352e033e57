/*
 * Runs the shared reader harness on the VDI reader, with the input saved as a .vdi image.
 */
#include "reader_fuzz_harness.h"

#include "imaging/file_read_seek_vdi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzReader<FileReadSeekVdi>(data, size, ".vdi");
}
