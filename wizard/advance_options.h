// The advanced-options page: between the recovery-mode page and the results
// page in the advanced mode. It makes the parser of the volume's file
// system, runs the parser's candidate search on a worker thread (progress,
// Pause, Resume, Stop), lists the candidates found and the cluster sizes
// to choose from, and Next opens the results page, which parses from the
// chosen candidate with this page's parser. Everything that differs
// between file systems comes from the file-system table's row and the
// parser's hooks (filesystems/dispatch/candidate_search.h).
//
// The parser lives as long as this page; the results pages opened from it
// borrow it. Next and Back work only after the worker has ended; Back and
// exit stop the worker, wake it when paused and wait for its end (serving
// its messages) before the parser goes.
#pragma once

#include "recovery_mode_choice.h"
#include "wizard_page.h"

#include "filesystems/dispatch/volume_parser.h"

#include <atomic>
#include <memory>

class advanceOptions : public WizardPage {
public:
    advanceOptions();
    ~advanceOptions() override;

    CComboBox candidateCombo;
    CComboBox clusterCombo;
    CComboBox heapCombo;
    CProgressCtrl progress;
    CStatic statusText;
    CMFCButton pauseButton;
    CMFCButton resumeButton;
    CMFCButton stopButton;
    CMFCButton nextButton;
    CMFCButton backButton;

    // The recovery-mode page behind this one.
    RecoveryModeChoice* modePage = nullptr;
    // The number of candidates to search for, from the recovery-mode
    // page's field.
    INT64 maxFind = 0;
    // The parser this page made for its search; null when none.
    VolumeParser* currentParser = nullptr;
    CWinThread* worker = nullptr;
    // Set by Back and exit.
    std::atomic<BYTE> stopAll{0};
    // 1 from the worker's start until its last step.
    std::atomic<int> threadRunning{0};

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    void PostNcDestroy() override { delete this; }

    afx_msg void OnPause();
    afx_msg void OnResume();
    afx_msg void OnStop();
    afx_msg void OnNext();
    afx_msg void OnBack();
    afx_msg void OnExit();
    afx_msg void OnCloseRequest();

    // The results page for Next.
    virtual CDialog* NewResultsPage();

    DECLARE_MESSAGE_MAP()

private:
    // Makes, wires and starts the row's search; false when none starts.
    bool startSearch();
    static UINT SearchThread(LPVOID page);
    void runSearch();
    void showWorkControls(int show);
    // Sets the stop flags and waits for the worker.
    void endWorker();

    const FileSystemRow* m_row = nullptr;
    std::unique_ptr<VolumeParser> m_parser;
};

// The choice the lists hold: the candidate and the cluster-heap candidate
// by their selected entries' data, the cluster value by its text.
CandidateChoice ChoiceFromLists(const CComboBox& candidates, const CComboBox& clusters, const CComboBox& heaps);

// The parser of an advanced-options page whose search has ended, for the
// results page it opens; null for any other window.
VolumeParser* AdvancedOptionsParser(CWnd* page);
