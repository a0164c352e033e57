// The results page's name search: the pattern typed beside Search is
// tested on a worker of its own against the bare names of every entry
// below the root item, folders never expanded included, and each hit is
// listed with its path in the tree, its times, size and attribute letters.
// While the search walks a root-level folder the tree is disabled and
// greyed; Stop ends the walk of that folder, Pause and Resume hold the
// search; Save, Back and the tree's handlers wait for it (threadRunning).
#include "volume_scan_dlg.h"

#include "filesystems/common/status_throttle.h"
#include "filesystems/dispatch/name_search.h"
#include "imaging/app_shared_state.h"
#include "imaging/edition_identity.h"
#include "platform/ui/ui_thread.h"
#include "platform/win32/thread_api.h"

#include <new>
#include <optional>

namespace {

constexpr const wchar_t* kInvalidPatternText =
    L"such characters are not allowed for search.Try again with different pattern.";

// The system's window colour a shade darker: each component lowered by
// 10, one below 10 left as it is.
COLORREF greyedBackground()
{
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const auto lowered = [](BYTE component) { return static_cast<BYTE>(component >= 10 ? component - 10 : component); };
    return RGB(lowered(GetRValue(window)), lowered(GetGValue(window)), lowered(GetBValue(window)));
}

} // namespace

// What the search shows on the page: the tree greyed and the progress bar
// set while it walks a root-level folder, each hit a row of the file list.
class VolumeScanDlg::SearchSink : public NameSearchSink {
public:
    explicit SearchSink(VolumeScanDlg& page) : m_page(page) {}

    void FolderBegins() override { m_page.greyTreeForSearch(true); }
    void FolderCounted(INT64 files) override { m_page.progress.SetRange32(0, lowBits(files)); }
    // The bar's last position and the tree's colours come one right after
    // the other: they go to the user-interface thread in one trip, not two.
    void FolderWalked(INT64 files) override { m_walked = lowBits(files); }
    void FolderEnds() override
    {
        ui::RunOnUiThread([&] {
            if (m_walked)
                m_page.progress.SetPos(*m_walked);
            m_page.greyTreeForSearch(false);
        });
        m_walked.reset();
    }

    void Position(INT64 visited) override
    {
        // Pause holds the search here; the bar moves a few times a second,
        // not once per name.
        ThreadCheckpoint();
        if (m_throttle.Due())
            m_page.progress.SetPos(lowBits(visited));
    }

    void Hit(LPARAM data, const CString& path) override
    {
        // Once a row finds no room the rest are only counted.
        if (m_leftOut != 0 || !m_page.addSearchRow(data, path, m_hits))
            ++m_leftOut;
    }
    bool Abandoned() override { return m_page.closing.load() != 0; }

    INT64 Hits() const { return m_hits; }
    INT64 LeftOut() const { return m_leftOut; }

private:
    static int lowBits(INT64 value) { return static_cast<int>(static_cast<UINT32>(value)); }

    VolumeScanDlg& m_page;
    // The bar's position at the end of the folder's walk, set with the
    // tree's colours.
    std::optional<int> m_walked;
    // The rows so far: where the next one goes.
    INT64 m_hits = 0;
    // The hits the list had no room for.
    INT64 m_leftOut = 0;
    StatusThrottle m_throttle;
};

void VolumeScanDlg::OnSearch()
{
    if (workerRunning()) {
        Report(L"Please wait for the running process.");
        return;
    }
    // A worker that cleared threadRunning before its last box has nothing
    // left to do but end.
    joinWorker();
    closing = 0;
    // A Stop that no walk honoured (pressed after the parse's loops, or
    // between two folders of a search) must not cut this search short.
    if (currentParser != nullptr)
        currentParser->Frame().stopRequested = 0;
    // Running from here on, so a second click cannot start a second search.
    threadRunning = 1;
    searchThread = AfxBeginThread(&VolumeScanDlg::SearchThread, this);
    if (searchThread == nullptr)
        threadRunning = 0;
}

UINT VolumeScanDlg::SearchThread(LPVOID page)
{
    auto* self = static_cast<VolumeScanDlg*>(page);
    // No exception leaves the worker: the page would stay greyed and busy.
    try {
        self->runSearch();
    } catch (const std::bad_alloc&) {
        self->endFailedSearch(L"Not enough memory to go on: the search ended with what it had found.");
    } catch (const std::exception&) {
        self->endFailedSearch(L"The search ended on an error, with what it had found.");
    }
    return 1;
}

void VolumeScanDlg::endFailedSearch(const wchar_t* text)
{
    if (exiting.load() == 0) {
        try {
            greyTreeForSearch(false);
            Report(text);
            showWorkControls(SW_HIDE);
        } catch (const std::exception&) {
            // The page is left as it stands: its flag still goes down.
        }
    }
    threadRunning = 0;
}

void VolumeScanDlg::runSearch()
{
    showWorkControls(SW_SHOW);
    CString pattern;
    searchEdit.GetWindowText(pattern);
    AppState().g_searchPattern = pattern;
    emptyFileList();
    searchView = 1;
    if (!pattern.IsEmpty()) {
        // Compiled once: an invalid pattern ends the search before any row.
        NamePattern test;
        SearchSink sink(*this);
        const bool tested = test.Compile(pattern) &&
                            (currentParser == nullptr || SearchTreeNames(tree, *currentParser, test, sink));
        if (exiting.load() == 0)
            tellLeftOutOfList(static_cast<UINT64>(sink.Hits()), static_cast<UINT64>(sink.LeftOut()));
        // The program closes: the page is going, nothing is left to show.
        if (exiting.load() != 0) {
            threadRunning = 0;
            return;
        }
        if (!tested) {
            threadRunning = 0;
            Report(kInvalidPatternText);
            showWorkControls(SW_HIDE);
            return;
        }
    }
    if (exiting.load() != 0) {
        threadRunning = 0;
        return;
    }
    if (IsBrunsolt()) {
        threadRunning = 0;
        Report(L"Searching Finished");
        showWorkControls(SW_HIDE);
    } else {
        Report(L"Searching Finished");
        showWorkControls(SW_HIDE);
        threadRunning = 0;
    }
}

void VolumeScanDlg::greyTreeForSearch(bool grey)
{
    ui::RunOnUiThread([&] {
        tree.EnableWindow(grey ? FALSE : TRUE);
        if (grey) {
            tree.TreeColors.background = greyedBackground();
            tree.TreeColors.text = GetSysColor(COLOR_GRAYTEXT);
            tree.ApplyTreeColors();
        } else {
            // The tree's own colours where it has them, else the system's.
            tree.SetDefaultColors();
        }
        searchButton.EnableWindow(grey ? FALSE : TRUE);
        if (IsBrunsolt())
            saveButton.EnableWindow(grey ? FALSE : TRUE);
    });
}

// The hit's texts are read here, on the worker (they may read the image);
// the row goes in with one trip to the user-interface thread, when the
// tree's room holds it.
bool VolumeScanDlg::addSearchRow(LPARAM data, const CString& path, INT64& hits)
{
    const FileDetails details = currentParser->Details(data);
    const CString size = currentParser->SizeText(data);
    bool added = false;
    ui::RunOnUiThread([&] {
        if (!takeListRowBytes(path, details, size))
            return;
        added = true;
        const int row = fileList.InsertItem(LVIF_TEXT, static_cast<int>(hits), path.GetString(), 0, 0, 0, 0);
        if (row < 0)
            return;
        fileList.SetItemText(row, 1, details.creationTime.GetString());
        fileList.SetItemText(row, 2, details.lastAccessTime.GetString());
        fileList.SetItemText(row, 3, details.lastModificationTime.GetString());
        fileList.SetItemText(row, 4, size.GetString());
        fileList.SetItemText(row, 5, details.attributes.GetString());
        fileList.SetItemData(row, static_cast<DWORD_PTR>(data));
        hits = row + 1;
        CString status;
        status.Format(L"searched file %lld", hits);
        statusText.SetWindowText(status.GetString());
    });
    return added;
}
