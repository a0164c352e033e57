// The scan-mode page: the second page. It shows the chosen image, lets the
// user choose how the volume list page finds the volumes (the partition
// tables, or a sector-by-sector scan with its options and range), and
// saves the whole virtual disk as a raw image file.
#pragma once

#include "wizard_page.h"

#include "resources/resource_ids.h"

#include <atomic>

// What Next hands the volume list page.
struct VolumeListChoices {
    CString imagePath;
    // 1: Standard Scan (the partition tables), 2: Advance Scan.
    int discoveryMode = 0;
    BYTE gptFormat = 0;
    BYTE doNotSkipVolumes = 0;
    // Sectors; 0 and 0 for the whole disk.
    INT64 rangeStart = 0;
    INT64 rangeEnd = 0;
};

class DriveParsingModes : public WizardPage {
public:
    DriveParsingModes();

    // The dialog identifier of the page that created this one.
    int prevPageId = -1;
    CString imagePath;
    // The disk-image file being written.
    CString savePath;
    // Set by Stop; the save reads it after every chunk.
    std::atomic<BYTE> stopSave{0};

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;

    afx_msg void OnStandardScan();
    afx_msg void OnAdvanceScan();
    afx_msg void OnCustomSetting();
    afx_msg void OnNext();
    afx_msg void LaunchStandardScan();
    afx_msg void LaunchAdvancedScan();
    afx_msg void OnBack();
    afx_msg void OnCloseBox();
    afx_msg void OnExit();
    afx_msg void OnSaveDiskImageCheck();
    afx_msg void OnSaveImage();
    afx_msg void OnStopSave();

    // The volume list page (dialog 134), given the choices; null when
    // there is none to show.
    virtual CDialog* NewVolumeListPage(const VolumeListChoices& choices);

    CButton m_standardScan;
    CButton m_advanceScan;
    CButton m_gptFormat;
    CButton m_doNotSkipVolumes;
    CButton m_customSetting;
    CEdit m_startSector;
    CEdit m_endSector;
    CStatic m_status;
    CButton m_saveDiskImage;
    CButton m_saveImage;
    CEdit m_savePathEdit;
    CProgressCtrl m_progress;
    CMFCButton m_stop;
    CMFCButton m_next;
    CMFCButton m_back;

    DECLARE_MESSAGE_MAP()

private:
    void launchScan(int discoveryMode);
    const res::scan_mode_page::SaveControls& saveControls() const;

    // The disk-image save (drive_parsing_modes_save.cpp).
    static UINT SaveImageThread(LPVOID page);
    void saveImage();
    void enableSaveAndPaging(BOOL enable);
    // The folder chosen for the disk-image file, ending with "/".
    CString m_saveFolder;
};

// The disk-image file's name in `folder` (ending with "/") for the image
// at `imagePath`: the image's file name followed by ".img", with 1, 2, ...
// put in front while a file of that name exists; "Recovered_diskimg.img"
// when the path names no folder.
CString DiskImageFileName(const CString& folder, const CString& imagePath);
