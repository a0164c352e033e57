// The results page's parse worker: the parser's steps for the mode, then
// the placeholders for lazy expansion, the recycle-bin names and the
// completion; Stop, Pause and Resume while it, or a name search, runs.
#include "volume_scan_dlg.h"
#include "worker_wake.h"

#include <exception>
#include <new>

#include "filesystems/dispatch/recycle_bin_names.h"
#include "filesystems/dispatch/tree_expansion.h"
#include "filesystems/dispatch/unlisted_folders.h"

UINT VolumeScanDlg::ParseThread(LPVOID page)
{
    auto* self = static_cast<VolumeScanDlg*>(page);
    // No exception leaves the worker: it would end the program.
    try {
        self->runParse();
    } catch (const std::bad_alloc&) {
        self->endFailedParse(L"Not enough memory to go on: the parse ended with what it had found.");
    } catch (const std::exception&) {
        self->endFailedParse(L"The parse ended on an error, with what it had found.");
    }
    return 0;
}

void VolumeScanDlg::endFailedParse(const wchar_t* text)
{
    if (exiting.load() == 0) {
        try {
            Report(text);
            statusText.SetWindowText(text);
            showWorkControls(SW_HIDE);
            backButton.EnableWindow(TRUE);
        } catch (const std::exception&) {
            // The page is left as it stands: its flags still go down.
        }
    }
    threadRunning = 0;
    busy = 0;
}

void VolumeScanDlg::runParse()
{
    threadRunning = 1;
    VolumeParser& parser = *currentParser;
    parser.Frame().ForgetFoldersNotListedWhole();
    const ParseResult result = parser.Parse(scanMode);
    // What the parse left out for want of memory, and the folders it could
    // not list whole, before its completion.
    const CString memoryNote = parser.Frame().memoryNote;
    if (!memoryNote.IsEmpty() && exiting.load() == 0)
        Report(memoryNote);
    // What the tree's root level could not show.
    const ParserFrame& frame = parser.Frame();
    if (frame.rootLevelLeftOut != 0 && exiting.load() == 0)
        Report(TreeShortOfMemoryNote(frame.rootLevelShown, frame.rootLevelShown + frame.rootLevelLeftOut));
    if ((result.outcome == ParseOutcome::Completed || result.outcome == ParseOutcome::Failed) && exiting.load() == 0) {
        const CString unlisted = UnlistedFoldersText(tree, parser);
        if (!unlisted.IsEmpty())
            Report(unlisted);
    }
    for (const ParseEndAction& action : parser.EndActions(scanMode, result.outcome)) {
        // The program closes: the page is going, no step is left to show.
        if (exiting.load() != 0) {
            threadRunning = 0;
            busy = 0;
            return;
        }
        switch (action.step) {
        case ParseEndStep::Box:
            // The box is the page's: the worker waits here until it is
            // closed.
            Report(action.text);
            break;
        case ParseEndStep::Status: statusText.SetWindowText(action.text); break;
        case ParseEndStep::AddPlaceholders: AddExpandPlaceholders(tree, parser); break;
        case ParseEndStep::RestoreRecycleBinNames: RestoreRecycleBinNames(); break;
        case ParseEndStep::EnableBack: backButton.EnableWindow(TRUE); break;
        case ParseEndStep::HideWorkControls: showWorkControls(SW_HIDE); break;
        case ParseEndStep::ThreadEnded: threadRunning = 0; break;
        case ParseEndStep::NotBusy: busy = 0; break;
        }
    }
}

void VolumeScanDlg::showWorkControls(int show)
{
    progress.ShowWindow(show);
    pauseButton.ShowWindow(show);
    resumeButton.ShowWindow(show);
    stopButton.ShowWindow(show);
}

void VolumeScanDlg::RestoreRecycleBinNames()
{
    ::RestoreRecycleBinNames(tree, *currentParser, folderIconIndex, recycleNames);
}

bool VolumeScanDlg::workerAlive() const { return WorkerAlive(lastWorker()); }

void VolumeScanDlg::wakeWorker()
{
    for (CWinThread* thread : {parseThread, searchThread})
        WakeWorker(thread);
}

void VolumeScanDlg::joinWorker()
{
    if (!WorkerAlive(parseThread) && !WorkerAlive(searchThread))
        return;
    if (currentParser != nullptr)
        currentParser->Frame().stopRequested = 1;
    closing = 1;
    wakeWorker();
    for (CWinThread* thread : {parseThread, searchThread})
        WaitForWorker(thread);
}

void VolumeScanDlg::OnStop()
{
    if (currentParser == nullptr)
        return;
    currentParser->Frame().stopRequested = 1;
    stopRequested = 1;
    statusText.SetWindowText(L"stop button pressed.Please wait for the process to be stopped.");
    // A paused worker could not see the flag.
    wakeWorker();
}

void VolumeScanDlg::OnPause()
{
    if (!workerRunning() || !workerAlive())
        return;
    lastWorker()->SuspendThread();
    statusText.SetWindowText(L"Pause button pressed");
}

void VolumeScanDlg::OnResume()
{
    if (!workerRunning() || !workerAlive())
        return;
    lastWorker()->ResumeThread();
    statusText.SetWindowText(L"Resume button pressed");
}
