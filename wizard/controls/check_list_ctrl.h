// CCheckListCtrl: the results page's file list, a report list with check
// boxes whose header carries a check box of its own in the first column;
// CCheckHeadCtrl is that header. Clicking the header's box checks or
// unchecks every row; row changes keep the header's box in step (checked
// only while no row is unchecked).
#pragma once

#include "platform/framework/afxwin.h"

class CCheckHeadCtrl : public CHeaderCtrl {
public:
    ~CCheckHeadCtrl() override = default;

protected:
    afx_msg void OnItemClick(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()
};

class CCheckListCtrl : public CListCtrl {
public:
    ~CCheckListCtrl() override;

    BOOL InitHeaderCheckBox();

    int headerReady = 0;
    CImageList headerImages;
    CCheckHeadCtrl header;

protected:
    afx_msg BOOL OnItemChanged(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()
};
