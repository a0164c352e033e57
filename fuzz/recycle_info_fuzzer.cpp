// The content of a recycle bin's "$I" file, as the results page reads the
// name it records.
#include "filesystems/dispatch/recycle_bin_names.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= kRecycleInfoLimit)
        return 0;
    const std::vector<std::uint8_t> content(data, data + size);
    const CString name = RecycleRecordedName(content);
    // A name never carries a separator of ours.
    if (name.Find(L'/') >= 0 || name == L"." || name == L"..")
        __builtin_trap();
    return 0;
}
