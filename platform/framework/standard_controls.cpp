/*
 * Members that need storage beyond one message: a combo box item's text is read into a sized
 * buffer, and a progress bar's range is read into a PBRANGE.
 */
#include "standard_controls.h"

#include <vector>

void CComboBox::GetLBText(int index, CString& text) const
{
    const int length = GetLBTextLen(index);
    // CB_GETLBTEXTLEN answers CB_ERR (-1) for a bad index, and the text is then left empty.
    if (length < 0) {
        text.Empty();
        return;
    }
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    text = buffer.data();
}

void CProgressCtrl::GetRange(int& low, int& high) const
{
    PBRANGE range;
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    low = range.iLow;
    high = range.iHigh;
}
