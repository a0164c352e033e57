// The results page: the last page of the wizard. It parses the chosen
// volume on a worker thread into the results tree, fills each folder when
// the user first opens it, lists a folder's files with their times, sizes
// and attribute letters, and saves a folder's files (or one file, on a
// double click) into a folder the user chooses.
//
// The recovery-mode page creates it (NewVolumeScanPage) as its next page;
// the page reads the volume and the mode from that page, which stays
// alive, hidden, behind it.
//
// Threads: the parse worker, and later each name search, reach the page's
// windows only through the layer, which carries every window call to the
// user-interface thread. While a worker runs, Back, Save and Search refuse
// and the tree's and list's handlers do nothing. The page goes only after
// its workers have ended.
#pragma once

#include "recovery_mode_choice.h"
#include "wizard_page.h"

#include "controls/check_list_ctrl.h"
#include "controls/check_tree_ctrl.h"

#include "filesystems/dispatch/folder_save.h"
#include "filesystems/dispatch/name_search.h"
#include "filesystems/dispatch/volume_parser.h"
#include "resources/resource_ids.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

class VolumeScanDlg : public WizardPage, private FolderSaveProgress {
public:
    VolumeScanDlg();
    ~VolumeScanDlg() override;

    // The controls.
    CEdit volumeLabelEdit;
    CEdit searchEdit;
    CMFCButton searchButton;
    CCheckTreeCtrl tree;
    CCheckListCtrl fileList;
    CProgressCtrl progress;
    CStatic statusText;
    CStatic fileSizeText;
    CMFCButton backButton;
    CMFCButton saveButton;
    CComboBox candidateCombo;
    CComboBox clusterCombo;
    CComboBox heapCombo;
    CEdit outputFolderEdit;
    CMFCButton stopButton;
    CMFCButton resumeButton;
    CMFCButton pauseButton;

    // The shell's small system image list: the tree's images.
    HIMAGELIST systemImageList = nullptr;
    // The parse worker, and the last name search's: Pause and Resume act
    // on the one that runs.
    CWinThread* parseThread = nullptr;
    CWinThread* searchThread = nullptr;
    // The volume's parser as the dispatch gives it, whatever its file
    // system; null until the dispatch wires one.
    VolumeParser* currentParser = nullptr;
    // -1 after construction; 1 standard, 2 advanced, 3 deep. The page that
    // creates this one in the advanced mode sets 2 before Create.
    ScanMode scanMode = kScanModeNone;
    // "$I" entry name -> the file name recorded in it.
    std::map<CString, CString> recycleNames;
    // 1 while the file list shows search hits, 0 while it shows a folder.
    std::atomic<BYTE> searchView{0};
    // Set by Stop, cleared when a save begins; the save tests it.
    std::atomic<BYTE> stopRequested{0};
    // The system image list's folder icon: an item with it is a folder.
    int folderIconIndex = 0;
    // Calvether only: 1 from set-up until the parse worker ends.
    std::atomic<BYTE> busy{0};
    // 1 while the parse (or a search) worker runs.
    std::atomic<int> threadRunning{0};
    // Set when the page waits for its worker to end: a search then ends
    // at once instead of going on with the next root-level folder.
    std::atomic<BYTE> closing{0};
    // Set when the program closes from this page: a worker ends without
    // its last steps and boxes.
    std::atomic<BYTE> exiting{0};

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    void PostNcDestroy() override;

    afx_msg void OnExit();
    afx_msg void OnCloseRequest();
    afx_msg void OnBack();
    afx_msg void OnStop();
    afx_msg void OnPause();
    afx_msg void OnResume();
    afx_msg void OnSearch();
    afx_msg void OnSaveButton();
    afx_msg void OnTreeItemExpanding(NMHDR* header, LRESULT* result);
    afx_msg void OnTreeDblClk(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnTreeLabelClicked(WPARAM flags, LPARAM item);
    afx_msg void OnListClick(NMHDR* header, LRESULT* result);

    // Save: the folder chooser, then the save of the selected folder.
    void OnBrowseOutputFolder();
    void OnSaveSelected();

    DECLARE_MESSAGE_MAP()

private:
    // Set-up: the recovery-mode page behind this one, the parser chosen by
    // the volume's file system, and the parse worker.
    RecoveryModeChoice* findRecoveryModePage();
    void copyAdvancedChoices(CWnd& advancedPage);
    void dispatchVolume(const VolumeInfo& volume);
    void startParse(VolumeParser& parser, const VolumeInfo& volume, readWriteInterface* reader);

    // The parse worker (volume_scan_dlg_parse.cpp).
    static UINT ParseThread(LPVOID page);
    void runParse();
    // The end of a parse that failed with an exception (the process could
    // hold no more): a box says so, and the page is left usable.
    void endFailedParse(const wchar_t* text);
    void RestoreRecycleBinNames();
    bool workerRunning() const { return threadRunning.load() != 0; }
    // The worker that runs, or ran last: a search starts only once the
    // parse has ended.
    CWinThread* lastWorker() const { return searchThread != nullptr ? searchThread : parseThread; }
    bool workerAlive() const;
    // Resumes paused workers until they run again.
    void wakeWorker();
    // Sets the parser's stop flag and waits, serving messages, until every
    // worker has ended.
    void joinWorker();
    // Shows or hides the progress bar and Pause, Resume and Stop.
    void showWorkControls(int show);

    // The name search (volume_scan_dlg_search.cpp).
    class SearchSink;
    static UINT SearchThread(LPVOID page);
    void runSearch();
    void greyTreeForSearch(bool grey);
    // A hit's row, when the tree's room holds it: false when it does not.
    bool addSearchRow(LPARAM data, const CString& path, INT64& hits);
    // Ends a search that failed with `text` in a box, the page as a
    // finished search leaves it.
    void endFailedSearch(const wchar_t* text);

    // The file list (volume_scan_dlg_tree.cpp). A row goes in only when
    // the tree's room (the parser frame's viewRoom) holds it: false when
    // it does not. Emptying the list gives the rows' bytes back.
    bool addFileRow(int row, HTREEITEM item, LPARAM data);
    // Takes a row's bytes from the tree's room: false when they do not fit.
    bool takeListRowBytes(const CString& name, const FileDetails& details, const CString& size);
    bool addNameRow(int row, HTREEITEM item);
    // A row by `addRow` for each child item of `item` that `listed` picks,
    // in order, until one finds no room; the rest are counted and told.
    void listChildRows(HTREEITEM item, const std::function<bool(HTREEITEM child)>& listed,
                       const std::function<bool(int row, HTREEITEM child)>& addRow);
    void emptyFileList();
    // Tells, once per user action, what a fill left out of the tree or of
    // the list for want of memory.
    void tellLeftOutOfTree(UINT64 shown, UINT64 leftOut);
    void tellLeftOutOfList(UINT64 listed, UINT64 leftOut);
    void saveOneFile(HTREEITEM item, LPARAM data);
    const wchar_t* selectOutputFolderText() const;

    // The save of the selected folder's files into `folder` (its question
    // first) (volume_scan_dlg_save.cpp).
    void saveFolder(LPARAM data, const CString& folder);
    // What the folder save shows.
    bool StopRequested() override;
    void Position(INT64 saved) override;
    void Saving(const CString& target, const CString& sizeText) override;
    void Saved() override;

    const res::results_page::WorkButtons& workButtons() const;

    std::unique_ptr<VolumeParser> m_ownedParser;
    // What the file list's rows of a folder took of the tree's room.
    UINT64 m_listRowBytes = 0;
    // While a double click fills a folder and opens its sub-folders, the
    // entries these fills showed and left out: told once at its end.
    bool m_tallyingFills = false;
    UINT64 m_fillsShown = 0;
    UINT64 m_fillsLeftOut = 0;
};

// The results page object the recovery-mode page's Next creates (it
// deletes itself when its window goes).
VolumeScanDlg* NewVolumeScanPage();
