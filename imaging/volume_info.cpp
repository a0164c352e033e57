/*
 * Turns the leading decimal digits of a size in MiB into bytes, so "12abc" gives 12 MiB and an
 * empty text gives 0.
 */
#include "volume_info.h"

#include <limits>

INT64 VolumeSizeFromText(const CString& sizeText)
{
    constexpr INT64 kMiB = 1048576;
    constexpr INT64 kLimit = std::numeric_limits<INT64>::max() / kMiB;
    INT64 mebibytes = 0;
    for (int i = 0; i < sizeText.GetLength(); ++i) {
        const wchar_t ch = sizeText.GetAt(i);
        if (ch < L'0' || ch > L'9')
            break;
        // Saturates at the largest whole number of MiB whose byte count fits in INT64.
        if (mebibytes > (kLimit - (ch - L'0')) / 10)
            return kLimit * kMiB;
        mebibytes = mebibytes * 10 + (ch - L'0');
    }
    return mebibytes * kMiB;
}
