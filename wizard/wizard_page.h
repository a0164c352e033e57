// What every page of the wizard shares: the Help menu button and its
// three commands, the image buttons, the message-box convention, the close
// question, going to the next page and back, the end of the program from a
// page, dropping Enter and Escape, and the two progress messages that a
// page's worker sends it.
#pragma once

#include "platform/framework/afxwin.h"

#include <memory>

class VolumeParser;

// The progress messages a worker sends its page: the position (wParam) and
// the range (wParam to lParam) of the page's progress bar.
constexpr UINT WM_WORKER_PROGRESS_POS = WM_USER + 1;
constexpr UINT WM_WORKER_PROGRESS_RANGE = WM_USER + 2;

class WizardPage : public CDialog {
public:
    // Reports and questions of the pages: caption "Quillmoor", an
    // information or question icon. Ask is true only for Yes.
    int Report(LPCWSTR text);
    bool Ask(LPCWSTR text);

protected:
    explicit WizardPage(UINT templateId, CWnd* parent = nullptr);

    // Title "Quillmoor" and the Help menu button.
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    // Drops the key-downs of Enter and Escape, so neither presses a button.
    BOOL PreTranslateMessage(MSG* message) override;

    static void SetUpImageButton(CMFCButton& button, LPCWSTR tooltip, UINT image);

    // "Do you want to Close Application ?"; on Yes opens the product's
    // home page and answers true.
    bool ConfirmCloseApplication();
    // Ends the program from a page after the image page: the quit message
    // ends the image page's loop; an edition that closes at once ends the
    // process here.
    static void EndProgram();
    // Deletes a page's parser, unless the program is ending (EndProgram
    // ran): then it is kept to the process's end, whose memory goes with
    // it, since freeing millions of records one by one would hold the
    // ending program up for seconds.
    static void ReleaseParser(std::unique_ptr<VolumeParser>& parser);

    // Creates `next` from its template as a page of this one, shows it and
    // hides this page. False (and nothing shown) when creation failed.
    BOOL ShowNextPage(CDialog& next, UINT templateId);
    // Back: shows the page before and destroys this page's window.
    void ShowPreviousPage();

    // The progress bar the worker's progress messages drive; none by default.
    void SetWorkerProgressBar(CProgressCtrl* bar) { m_workerProgress = bar; }

    afx_msg void OnHelpButton();
    afx_msg LRESULT OnProgressPos(WPARAM position, LPARAM);
    afx_msg LRESULT OnProgressRange(WPARAM low, LPARAM high);

    CMFCMenuButton m_helpButton;
    CMenu m_helpMenu;

    DECLARE_MESSAGE_MAP()

private:
    CProgressCtrl* m_workerProgress = nullptr;
};
