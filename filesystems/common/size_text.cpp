/*
 * Chooses the largest of GB, MB and KB the size reaches, printing two decimals; below 1024 the
 * exact count is printed.
 */
#include "size_text.h"

CString FormatSizeText(INT64 size)
{
    const auto x = static_cast<double>(size);
    CString text;
    // Example: 1536 bytes gives 1536/1024 = 1.5, so "1.50 KB".
    if (x / 1073741824.0 >= 1.0)
        text.Format(L"%.2f GB", x / 1073741824.0);
    else if (x / 1048576.0 >= 1.0)
        text.Format(L"%.2f MB", x / 1048576.0);
    else if (x / 1024.0 >= 1.0)
        text.Format(L"%.2f KB", x / 1024.0);
    else
        text.Format(L"%lld Bytes", static_cast<long long>(size));
    return text;
}
