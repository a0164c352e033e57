// The volume list page: finds the volumes of the virtual disk — from its
// partition tables on the user-interface thread, or by a sector-by-sector
// scan on a worker that lists each volume as it is found — and lets the
// user pick one, give it other bounds or another file system, add an
// empty one or filter the list. Next goes on to the recovery-mode page,
// or to the raw-recovery page when the user chose "RAW".
#pragma once

#include "drive_parsing_modes.h"
#include "wizard_page.h"

#include "imaging/partition.h"
#include "imaging/volume_info.h"
#include "imaging/volume_scan_owner.h"

#include <memory>
#include <vector>

class ParceModeNtfsDlg;

class PopulateDriveDlg : public WizardPage {
public:
    PopulateDriveDlg();
    ~PopulateDriveDlg() override;

    // Set by the scan-mode page before Create.
    CString imagePath;
    // 1: Standard Scan (the partition tables), 2: Advance Scan (every sector).
    int discoveryMode = 0;
    BYTE gptFormat = 0;
    BYTE doNotSkipVolumes = 0;
    INT64 rangeStart = 0;
    INT64 rangeEnd = 0;
    void TakeChoices(const VolumeListChoices& choices);

    // The volumes in the order they were found; custom volumes follow.
    std::vector<VolumeInfo> volumes;
    // The record of the row the last Next took; the recovery-mode page
    // copies it.
    VolumeInfo* selectedVolume = nullptr;
    // The volume finder of the current scan.
    std::unique_ptr<Partition> partition;
    // Set once custom settings (or "RAW") changed a record, so that a Next
    // without them restores the record from its row.
    BYTE customApplied = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    void PostNcDestroy() override { delete this; }

    afx_msg void OnStop();
    afx_msg void OnBack();
    afx_msg void OnExit();
    afx_msg void OnCloseBox();
    afx_msg void OnNext();
    afx_msg void OnCustomSettingsCheck();
    afx_msg void OnVolumeSelChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnVolumeClick(NMHDR* header, LRESULT* result);
    afx_msg void OnStartSpin(NMHDR* header, LRESULT* result);
    afx_msg void OnEndSpin(NMHDR* header, LRESULT* result);
    afx_msg void OnAddCustomVolume();
    afx_msg void OnFilterEntries();
    afx_msg void OnDestroy();
    // From the advance scan's worker, carried to the user-interface thread.
    afx_msg LRESULT OnInsertScannedRow(WPARAM row, LPARAM record);
    afx_msg LRESULT OnScanEnded(WPARAM, LPARAM);

    void StandardScan();
    void AdvancedScan();

    // The recovery-mode page (dialog 136) for Next.
    virtual ParceModeNtfsDlg* NewRecoveryModePage();
    // The raw-recovery page (dialog 151) for Next on "RAW", its prevPageId
    // set; none keeps Next on this page.
    virtual CDialog* NewRawRecoveryPage();

    // The status line, also the scans' status text.
    class StatusLine : public CStatic, public StatusTextControl {
    public:
        void SetWindowTextW(LPCWSTR text) override { SetWindowText(text); }
    };

    CListCtrl m_list;
    CMFCButton m_filterEntries;
    CMFCButton m_addCustomVolume;
    CButton m_customSettings;
    CEdit m_startSector;
    CEdit m_endSector;
    CComboBox m_fileSystem;
    CProgressCtrl m_progress;
    StatusLine m_status;
    CMFCButton m_stop;
    CMFCButton m_back;
    CMFCButton m_next;
    // The advance scan's worker; null before it starts.
    CWinThread* m_scanThread = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    // What the scans need of the page, for the volume finder's owner.
    class ScanOwner : public VolumeScanOwner {
    public:
        explicit ScanOwner(PopulateDriveDlg& page) : m_page(page) {}
        std::vector<VolumeInfo>& Volumes() override { return m_page.volumes; }
        void InsertVolumeRowAtTop(const VolumeListRow& row, std::unique_ptr<VolumeInfo> itemData) override;
        void EnableFilterEntries(bool enable) override;
        void OnProgressRange(WPARAM low, LPARAM high) override;
        void OnProgressPos(WPARAM position, LPARAM unused) override;

    private:
        PopulateDriveDlg& m_page;
    };

    static UINT AdvancedScanThread(LPVOID page);

    bool isAdvanceScan() const { return discoveryMode == 2; }
    // Replaces the current reader with a new, unopened one when the image
    // was chosen with Browse on the image page.
    void applyReaderRule();
    void enableCustomControls(BOOL enable);
    // Inserts a row at `position` and returns its index.
    int insertVolumeRow(int position, const VolumeListRow& texts, DWORD_PTR data);
    static VolumeListRow rowTexts(const VolumeInfo& volume);
    // A row's item data: in the advance scan a record the row owns, in the
    // standard scan the position in `volumes` plus one.
    DWORD_PTR adoptRowRecord(std::unique_ptr<VolumeInfo> record);
    DWORD_PTR volumeData(std::size_t index) const { return static_cast<DWORD_PTR>(index) + 1; }
    VolumeInfo* rowRecord(int row);
    // Deletes the rows and, in the advance scan, the records they own.
    void freeRowRecords();
    // Stops the advance scan and waits for its worker, still serving what
    // the worker sends the page.
    void waitForScan();
    void stepEdit(CEdit& edit, const NMHDR* header);

    ScanOwner m_scanOwner{*this};
    std::vector<std::unique_ptr<VolumeInfo>> m_rowRecords;
    // Back or the end of the program waits for the worker: the scan's own
    // closing report is left out.
    bool m_leaving = false;
};
