// The threading rules of the window layer: one user-interface thread owns
// the windows; a worker's SendMessage and message box are carried out on
// it; a page that waits for its worker keeps serving what the worker
// sends, so neither dead-locks.
#include "test_dialogs.h"

#include "platform/backend/headless/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace test_dialogs;

// A Start click runs a worker and blocks the user-interface thread on it. The worker's sends and
// message box must be served during that wait, or the test hangs.
class WaitingPage : public CDialog {
public:
    WaitingPage() : CDialog(kControlsDialog) {}

    CProgressCtrl progress;
    std::atomic<int> workerAnswer{0};
    // Starts true and is ANDed in each handler, so one send handled on another thread leaves it
    // false.
    std::atomic<bool> sendsRanOnUiThread{true};
    std::thread::id uiThread;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // OnInitDialog runs on the thread running DoModal; the handlers compare against this id.
        uiThread = std::this_thread::get_id();
        return TRUE;
    }
    void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, kProgress, progress); }

    // Starts the worker and waits for it on the user-interface thread.
    void OnStart()
    {
        // The page is handed to the worker as its parameter; it outlives the worker because
        // OnStart waits for it.
        CWinThread* worker = AfxBeginThread(&WaitingPage::Work, this);
        ASSERT_NE(worker, nullptr);
        EXPECT_EQ(WaitForSingleObject(worker->m_hThread, INFINITE), WAIT_OBJECT_0);
        // Set only after the wait returns, so the caption "waited" shows the worker has finished.
        SetWindowText(L"waited");
    }

    LRESULT OnProgressRange(WPARAM low, LPARAM high)
    {
        sendsRanOnUiThread = sendsRanOnUiThread && std::this_thread::get_id() == uiThread;
        progress.SetRange32(static_cast<int>(low), static_cast<int>(high));
        return 0;
    }
    LRESULT OnProgressPos(WPARAM position, LPARAM)
    {
        sendsRanOnUiThread = sendsRanOnUiThread && std::this_thread::get_id() == uiThread;
        progress.SetPos(static_cast<int>(position));
        return 0;
    }

    // Sends the range first (low 0, high 100), then position 40. It then sets the status text and
    // blocks in the message box until the driver answers.
    static UINT Work(LPVOID raw)
    {
        auto* page = static_cast<WaitingPage*>(raw);
        ::SendMessageW(page->m_hWnd, WM_USER + 2, 0, 100);
        ::SendMessageW(page->m_hWnd, WM_USER + 1, 40, 0);
        page->GetDlgItem(kStatus)->SetWindowText(L"from the worker");
        page->workerAnswer = page->MessageBox(L"worker box", L"Quillmoor", MB_OKCANCEL | MB_ICONINFORMATION);
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WaitingPage, CDialog)
    ON_BN_CLICKED(kStart, &WaitingPage::OnStart)
    ON_MESSAGE(WM_USER + 1, &WaitingPage::OnProgressPos)
    ON_MESSAGE(WM_USER + 2, &WaitingPage::OnProgressRange)
END_MESSAGE_MAP()

TEST(ThreadingRules, AWorkerSendsAndShowsABoxWhileItsPageWaitsForIt)
{
    Register();
    WaitingPage page;
    // The session runs DoModal as its model; this test's thread drives the model through `driver`.
    headless::Session session([&] { return static_cast<int>(page.DoModal()); });
    auto& driver = session.driver();

    driver.Press(kStart);
    // NextMessageBox returns the box the worker raised while OnStart is still waiting.
    const auto box = driver.NextMessageBox();
    EXPECT_EQ(box.text, L"worker box");
    EXPECT_EQ(box.caption, L"Quillmoor");
    EXPECT_EQ(box.owner, page.m_hWnd);
    // Press throws because the page is disabled while its box is up.
    EXPECT_THROW(driver.Press(kOther), headless::DriverError) << "the page is disabled under its box";

    driver.AnswerMessageBox(IDCANCEL);
    // The answer lets Work return; waiting for workers ensures its effects are in place before the
    // checks.
    driver.WaitForWorkers();
    EXPECT_EQ(page.workerAnswer, IDCANCEL);
    EXPECT_TRUE(page.sendsRanOnUiThread);
    EXPECT_EQ(driver.ProgressRange(kProgress), std::make_pair(0, 100));
    EXPECT_EQ(driver.ProgressPosition(kProgress), 40);
    EXPECT_EQ(driver.Text(kStatus), L"from the worker");
    EXPECT_EQ(driver.Caption(), L"waited") << "the wait ended after the worker";
    // Closing the box enables the page again.
    EXPECT_TRUE(driver.IsEnabled(kOther));
}

TEST(ThreadingRules, SendingToAModelThatHasEndedReturnsAtOnce)
{
    HWND window = nullptr;
    {
        headless::Session session([&] {
            // The window is created on the session's thread, which then serves it until its loop
            // ends.
            window = CreateWindowExW(0, L"Static", L"x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0))
                DispatchMessageW(&message);
            return 0;
        });
        std::wstring text(8, L'\0');
        // GetWindowTextW returns 1, the length of "x", while the model is still running.
        EXPECT_EQ(GetWindowTextW(window, text.data(), 8), 1) << "read from the test's thread";
    }
    // The session has ended with its scope, so a send returns 0 at once rather than blocking, and
    // a post fails.
    EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(window, WM_NULL, 0, 0));
}

} // namespace
