// The application object's start: the single-instance check, the shared
// state and the image page as the main window.
#include "wizard_test_support.h"

#include "platform/win32/last_error.h"
#include "wizard/app_globals.h"
#include "wizard/wendrake_app.h"

#include <gtest/gtest.h>

namespace {

class Application : public ::testing::Test {
protected:
    void SetUp() override { wizard_test::Install(CalvetherEdition()); }
    // Clearing the recorded error keeps later tests from taking the second-instance path.
    void TearDown() override { g_mutexCreateError = 0; }
};

TEST_F(Application, ASecondInstanceShowsTheMessageAndEnds)
{
    g_mutexCreateError = ERROR_ALREADY_EXISTS;
    // The application object is constructed inside the session's thread before AfxWinMain runs, so
    // MFC finds it as the current application.
    headless::Session session([] {
        CWendrakeApp app;
        return AfxWinMain();
    });
    const auto box = session.driver().NextMessageBox();
    EXPECT_EQ(box.text, L"Another instance of application is already running");
    EXPECT_EQ(box.caption, L"Quillmoor");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONINFORMATION));
    // No window exists yet, so the box has no owner and no page is shown.
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(session.driver().ShownPage(), 0) << "no page was made";
    session.driver().AnswerMessageBox(IDOK);
    EXPECT_EQ(session.Result(), 0);
}

TEST_F(Application, RunsTheImagePageAsMainWindowWithTheSharedStateSet)
{
    AppSharedState& state = AppState();
    // Non-default values are set first, so the checks below prove that start resets them to 0, 0
    // and "ROOT".
    state.g_diskSectorCount = 99;
    state.g_reopenImage = 1;
    state.g_rootItemText = L"old";
    CWendrakeApp* running = nullptr;
    HWND mainWindow = nullptr;
    headless::Session session([&] {
        CWendrakeApp app;
        // `running` points at the object only while AfxWinMain runs and is cleared before it goes
        // out of scope.
        running = &app;
        const int result = AfxWinMain();
        running = nullptr;
        return result;
    });
    auto& driver = session.driver();
    EXPECT_EQ(driver.ShownPage(), res::kImagePage);
    ui::RunOnUiThread([&] { mainWindow = AfxGetMainWnd()->m_hWnd; });
    EXPECT_EQ(mainWindow, driver.ShownWindow());
    EXPECT_EQ(state.g_diskSectorCount, 0u);
    EXPECT_EQ(state.g_reopenImage, 0);
    EXPECT_EQ(state.g_rootItemText, CString(L"ROOT"));
    ASSERT_NE(running, nullptr);
    // Equal addresses show that the application's members and AppState() are one object.
    EXPECT_EQ(&running->g_diskSectorCount, &state.g_diskSectorCount) << "one shared state, not a copy";
    EXPECT_EQ(&running->g_imageReader, &state.g_imageReader);
    EXPECT_STREQ(running->m_pszRegistryKey, CalvetherEdition().registryKey);

    // Closing the main window asks a question. Answering Yes ends the loop with exit code 0.
    driver.Close();
    driver.AnswerMessageBox(IDYES);
    EXPECT_EQ(session.Result(), 0);
}

} // namespace
