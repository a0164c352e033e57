// The window model and the framework over it, driven as a user would.
#include "test_dialogs.h"

#include "platform/backend/headless/session.h"

#include <gtest/gtest.h>

namespace {

using namespace test_dialogs;

class ControlsDialog : public CDialog {
public:
    ControlsDialog() : CDialog(kControlsDialog) {}

    CComboBox combo;
    CProgressCtrl progress;
    CMFCMenuButton menuButton;
    CMenu menu;
    int menuResult = -1;
    int clicks = 0;
    std::vector<std::pair<int, int>> spins;  // (position, change) the arrows asked for
    bool refuseSpins = false;
    std::vector<int> selections;

protected:
    void DoDataExchange(CDataExchange* exchange) override
    {
        DDX_Control(exchange, kCombo, combo);
        DDX_Control(exchange, kProgress, progress);
        DDX_Control(exchange, kMenuButton, menuButton);
    }
    BOOL OnInitDialog() override
    {
        // The base call runs DoDataExchange, which attaches combo, progress and menuButton to
        // their controls, so every use of those members below must come after it.
        CDialog::OnInitDialog();
        // The items go in unsorted, yet the test reads them back as EXTX, fat16, FAT32, ntfs. The
        // combo sorts without regard to case, so the indices are 0 EXTX, 1 fat16, 2 FAT32 and 3
        // ntfs.
        for (const wchar_t* text : {L"FAT32", L"ntfs", L"EXTX", L"fat16"})
            combo.AddString(text);
        progress.SetRange32(0, 50);
        // 80 lies beyond the range of 0 to 50 set just above, so the test expects the control to
        // hold the position at 50.
        progress.SetPos(80);
        menu.LoadMenu(kMenu);
        // The button shows the first popup of the loaded menu. The menu member owns that popup and
        // lives as long as the dialog, so the handle stays valid while the button can open it.
        menuButton.m_hMenu = menu.GetSubMenu(0)->GetSafeHmenu();
        return TRUE;
    }
    // 77 is the result that the Enter case expects, which shows that Enter runs this handler
    // rather than returning IDOK.
    void OnDefault() { EndDialog(77); }
    // The button leaves the chosen item's command identifier in m_nMenuResult before it sends the
    // click; the test expects 2002 after choosing "Second".
    void OnMenu() { menuResult = menuButton.m_nMenuResult; }
    void OnOther() { ++clicks; }
    // Each arrow press is recorded as (current position, requested change) before the answer is
    // given. A nonzero result refuses the step, so refuseSpins decides whether the position moves.
    void OnSpin(NMHDR* header, LRESULT* result)
    {
        const auto* change = reinterpret_cast<NMUPDOWN*>(header);
        spins.emplace_back(change->iPos, change->iDelta);
        *result = refuseSpins ? 1 : 0;
    }
    void OnComboChange() { selections.push_back(combo.GetCurSel()); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ControlsDialog, CDialog)
    ON_BN_CLICKED(kDefault, &ControlsDialog::OnDefault)
    ON_BN_CLICKED(kMenuButton, &ControlsDialog::OnMenu)
    ON_BN_CLICKED(kOther, &ControlsDialog::OnOther)
    ON_NOTIFY(UDN_DELTAPOS, kSpin, &ControlsDialog::OnSpin)
    ON_CBN_SELCHANGE(kCombo, &ControlsDialog::OnComboChange)
END_MESSAGE_MAP()

class WindowModel : public ::testing::Test {
protected:
    void SetUp() override { Register(); }
};

// The dialog keyboard and the close box, without a page filtering keys.
TEST_F(WindowModel, EnterPressesTheDefaultButtonWhileEscapeAndTheCloseBoxCancel)
{
    const struct {
        const char* what;
        // A zero key stands for pressing the caption's close box; any other value is sent as a key
        // press.
        WPARAM key;  // 0: the caption's close box
        INT_PTR result;
    } cases[] = {
        {"Enter", VK_RETURN, 77},
        {"Escape", VK_ESCAPE, IDCANCEL},
        {"close box", 0, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh dialog is made for each case, because every case ends its modal loop.
        ControlsDialog dialog;
        // The session runs DoModal through the lambda, and Result gives the lambda's return value
        // once the dialog has ended.
        headless::Session session([&] { return static_cast<int>(dialog.DoModal()); });
        if (c.key == 0)
            session.driver().Close();
        else
            session.driver().Key(c.key);
        EXPECT_EQ(session.Result(), c.result);
    }
}

TEST_F(WindowModel, ControlsKeepTheirOwnState)
{
    ControlsDialog dialog;
    headless::Session session([&] { return static_cast<int>(dialog.DoModal()); });
    auto& driver = session.driver();

    driver.Press(kRadioB);
    EXPECT_EQ(driver.CheckState(kRadioB), BST_CHECKED);
    // Pressing A after B must clear B, because the two radios share a group.
    driver.Press(kRadioA);
    EXPECT_EQ(driver.CheckState(kRadioA), BST_CHECKED);
    EXPECT_EQ(driver.CheckState(kRadioB), BST_UNCHECKED) << "radios of a group exclude each other";
    EXPECT_EQ(driver.CheckState(kCheck), BST_UNCHECKED) << "the check box starts its own group";
    // Ticking the check box leaves radio A checked, so the box belongs to a separate group.
    driver.Press(kCheck);
    EXPECT_EQ(driver.CheckState(kCheck), BST_CHECKED);
    EXPECT_EQ(driver.CheckState(kRadioA), BST_CHECKED);

    driver.Type(kNumberEdit, L"12a3");
    EXPECT_EQ(driver.Text(kNumberEdit), L"123") << "a digits-only edit drops other characters";

    EXPECT_EQ(driver.Items(kCombo), (std::vector<std::wstring>{L"EXTX", L"fat16", L"FAT32", L"ntfs"}));
    int afterFirst = 0;
    int wrapped = 0;
    int missing = 0;
    // The combo is called on the UI thread, and the results come back to the test through the
    // captured locals.
    ui::RunOnUiThread([&] {
        // The search starts after index 1, so it first reaches index 2, FAT32, which begins with
        // "FAT".
        afterFirst = dialog.combo.FindString(1, L"FAT");
        // The search starts after index 2: ntfs does not match, so it wraps to EXTX and then stops
        // at index 1, fat16, matching without regard to case.
        wrapped = dialog.combo.FindString(2, L"fat");
        missing = dialog.combo.FindString(-1, L"hfs");
    });
    EXPECT_EQ(afterFirst, 2) << "the search starts after the given item";
    EXPECT_EQ(wrapped, 1) << "and wraps round";
    EXPECT_EQ(missing, CB_ERR);
    // Item data is any number, not a text, and moves with its item.
    DWORD_PTR data = 0;
    ui::RunOnUiThread([&] {
        // Each item gets data i+1, so EXTX gets 1 and ntfs gets 4. "AAA" then sorts to index 0 and
        // pushes EXTX to index 1, so reading index 1 returns 1. Deleting index 0 removes "AAA" and
        // restores the earlier list.
        for (int i = 0; i < 4; ++i)
            dialog.combo.SetItemData(i, static_cast<DWORD_PTR>(i + 1));
        dialog.combo.AddString(L"AAA");
        data = dialog.combo.GetItemData(1);
        dialog.combo.DeleteString(0);
    });
    EXPECT_EQ(data, 1u) << "the first item's data, the item now second";
    EXPECT_EQ(driver.Items(kCombo), (std::vector<std::wstring>{L"EXTX", L"fat16", L"FAT32", L"ntfs"}));

    EXPECT_EQ(driver.ProgressPosition(kProgress), 50) << "a position beyond the range is held at its end";

    EXPECT_EQ(driver.Items(kMenuButton), (std::vector<std::wstring>{L"First", L"Second"}));
    // Choosing the item sends the button's click, which OnMenu turns into menuResult.
    driver.ChooseMenuItem(kMenuButton, L"Second");
    EXPECT_EQ(dialog.menuResult, 2002);
}

// The up arrow steps towards the upper bound; by default the range runs
// from 100 down to 0, so it asks for -1. The parent may refuse a step.
TEST_F(WindowModel, UpDownArrowsAskTheParentBeforeEachStep)
{
    ControlsDialog dialog;
    headless::Session session([&] { return static_cast<int>(dialog.DoModal()); });
    auto& driver = session.driver();
    // The position is read with UDM_GETPOS32 on the UI thread each time, so every check sees the
    // control's current value.
    const auto position = [&] {
        int value = 0;
        ui::RunOnUiThread([&] { value = static_cast<int>(SendMessageW(GetDlgItem(dialog.m_hWnd, kSpin), UDM_GETPOS32, 0, 0)); });
        return value;
    };
    // Recorded as (0, -1): the default upper bound is 0, so the position cannot move below it.
    driver.Spin(kSpin, true);
    EXPECT_EQ(position(), 0) << "held at the upper bound";
    // These two presses record (0, 1) and (1, 1), leaving the position at 2.
    driver.Spin(kSpin, false);
    driver.Spin(kSpin, false);
    EXPECT_EQ(position(), 2);
    dialog.refuseSpins = true;
    // The step is still recorded as (2, 1), but OnSpin's nonzero result keeps the position at 2.
    driver.Spin(kSpin, false);
    EXPECT_EQ(position(), 2) << "a refused step leaves the position";
    dialog.refuseSpins = false;
    // The lower bound becomes 0 and the upper bound 10, so the up arrow now asks for +1 and moves
    // the position from 2 to 3.
    ui::RunOnUiThread([&] { SendMessageW(GetDlgItem(dialog.m_hWnd, kSpin), UDM_SETRANGE32, 0, 10); });
    driver.Spin(kSpin, true);
    EXPECT_EQ(position(), 3) << "with the upper bound above the lower the up arrow counts up";
    EXPECT_EQ(dialog.spins, (std::vector<std::pair<int, int>>{{0, -1}, {0, 1}, {1, 1}, {2, 1}, {2, 1}}));
}

TEST_F(WindowModel, ChoosingFromADropDownListTellsTheParentOnce)
{
    ControlsDialog dialog;
    headless::Session session([&] { return static_cast<int>(dialog.DoModal()); });
    auto& driver = session.driver();
    // The first choice of ntfs records index 3, and the repeated choice records nothing. EXTX then
    // records index 0.
    driver.Choose(kCombo, L"ntfs");
    driver.Choose(kCombo, L"ntfs");
    driver.Choose(kCombo, L"EXTX");
    EXPECT_EQ(dialog.selections, (std::vector<int>{3, 0})) << "choosing the selected item again changes nothing";
    EXPECT_EQ(driver.Text(kCombo), L"EXTX");
    // The driver throws when the combo has no item with the given text.
    EXPECT_THROW(driver.Choose(kCombo, L"HFS+"), headless::DriverError);
}

TEST_F(WindowModel, ADisabledOrHiddenControlCannotBePressed)
{
    ControlsDialog dialog;
    headless::Session session([&] { return static_cast<int>(dialog.DoModal()); });
    auto& driver = session.driver();
    // The control is disabled on the UI thread. The driver must refuse to press it and must not
    // deliver the click.
    ui::RunOnUiThread([&] { dialog.GetDlgItem(kOther)->EnableWindow(FALSE); });
    EXPECT_THROW(driver.Press(kOther), headless::DriverError);
    EXPECT_THROW(driver.Press(IDOK), headless::DriverError) << "hidden";
    EXPECT_THROW(driver.Press(4242), headless::DriverError) << "missing";
    // Once the control is enabled again, the click reaches OnOther exactly once.
    ui::RunOnUiThread([&] { dialog.GetDlgItem(kOther)->EnableWindow(TRUE); });
    driver.Press(kOther);
    EXPECT_EQ(dialog.clicks, 1);
}

class TickingDialog : public CDialog {
public:
    TickingDialog() : CDialog(kChildDialog) {}
    int ticks = 0;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Timer 7 fires about every 10 ms once the dialog is initialised.
        SetTimer(7, 10, nullptr);
        return TRUE;
    }
    void OnTimer(UINT_PTR id)
    {
        // The && means that ticks counts only timer 7. The third tick ends the dialog with 3,
        // which the test expects as its result.
        if (id == 7 && ++ticks == 3) {
            // The timer is killed before the dialog ends, so no fourth tick can arrive.
            KillTimer(7);
            EndDialog(ticks);
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TickingDialog, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(WindowModel, TimersTickUntilKilled)
{
    TickingDialog dialog;
    headless::Session session([&] { return static_cast<int>(dialog.DoModal()); });
    EXPECT_EQ(session.Result(), 3);
}

// A modeless child that deletes itself when its window goes.
class SelfDeletingChild : public CDialog {
public:
    // This counter is shared by every instance, so the test resets it before counting
    // destructions.
    static inline int deleted = 0;
    ~SelfDeletingChild() override { ++deleted; }

protected:
    // The quit message ends the modal loop it reaches. The test expects DoModal to return -1 and
    // WM_QUIT to be waiting afterwards.
    void OnQuit() { PostQuitMessage(5); }
    // The object deletes itself after its window is gone, so it must be made with new and never
    // owned elsewhere.
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelfDeletingChild, CDialog)
    ON_BN_CLICKED(kStart, &SelfDeletingChild::OnQuit)
END_MESSAGE_MAP()

class OwnerDialog : public CDialog {
public:
    OwnerDialog() : CDialog(kControlsDialog) {}

protected:
    void OnStartChild()
    {
        auto* child = new SelfDeletingChild;
        // Create makes the child modeless and owned by this dialog. The owner is hidden only when
        // the child exists, which leaves the child as the shown page.
        if (child->Create(kChildDialog, this)) {
            child->ShowWindow(SW_SHOW);
            ShowWindow(SW_HIDE);
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnerDialog, CDialog)
    ON_BN_CLICKED(kStart, &OwnerDialog::OnStartChild)
END_MESSAGE_MAP()

TEST_F(WindowModel, AQuitMessageEndsTheModalLoopAndOwnedPagesGoWithTheirOwner)
{
    // Reset here because deleted is static and keeps its value from earlier tests.
    SelfDeletingChild::deleted = 0;
    OwnerDialog owner;
    UINT quitSeenAfterwards = 0;
    headless::Session session([&] {
        const auto result = static_cast<int>(owner.DoModal());
        // This PeekMessage runs after DoModal returns, and it picks up the quit message that the
        // modal loop passed on.
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            quitSeenAfterwards = message.message;
        return result;
    });
    auto& driver = session.driver();
    // The first press reaches the owner's kStart button, which opens the child.
    driver.Press(kStart);
    EXPECT_EQ(driver.ShownPage(), kChildDialog);
    EXPECT_FALSE(IsWindowVisible(owner.m_hWnd));
    // With the owner hidden, this press reaches the child's kStart button, which posts the quit
    // message.
    driver.Press(kStart);
    EXPECT_EQ(session.Result(), -1);
    EXPECT_EQ(quitSeenAfterwards, WM_QUIT) << "the quit message is passed on to the loops outside";
    // The child is destroyed together with its owner, and PostNcDestroy deletes it exactly once.
    EXPECT_EQ(SelfDeletingChild::deleted, 1);
}

// A derived map's entry wins over its base's; a control's own reflected
// handler takes its notification before the parent.
class BaseDialog : public CDialog {
public:
    BaseDialog() : CDialog(kControlsDialog) {}
    std::wstring log;

protected:
    void OnStartBase() { log += L"base;"; }
    void OnOtherBase() { log += L"other;"; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseDialog, CDialog)
    ON_BN_CLICKED(kStart, &BaseDialog::OnStartBase)
    ON_BN_CLICKED(kOther, &BaseDialog::OnOtherBase)
END_MESSAGE_MAP()

class CountingButton : public CButton {
public:
    int ownClicks = 0;

protected:
    void OnClicked() { ++ownClicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingButton, CButton)
    ON_CONTROL_REFLECT(BN_CLICKED, &CountingButton::OnClicked)
END_MESSAGE_MAP()

class DerivedDialog : public BaseDialog {
public:
    CountingButton other;

protected:
    // Attaching kOther to the CountingButton lets the reflected BN_CLICKED reach that button's own
    // map.
    void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, kOther, other); }
    void OnStartDerived() { log += L"derived;"; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedDialog, BaseDialog)
    ON_BN_CLICKED(kStart, &DerivedDialog::OnStartDerived)
END_MESSAGE_MAP()

TEST_F(WindowModel, MessageMapsLookFromTheMostDerivedClassAndReflectToControls)
{
    DerivedDialog dialog;
    headless::Session session([&] { return static_cast<int>(dialog.DoModal()); });
    // Only the derived entry runs for kStart, so "base;" never appears in the log.
    session.driver().Press(kStart);
    // The button's reflected handler takes the click, so BaseDialog's OnOtherBase does not add
    // "other;".
    session.driver().Press(kOther);
    EXPECT_EQ(dialog.log, L"derived;");
    EXPECT_EQ(dialog.other.ownClicks, 1);
}

// The folder browser is the backend's; the page gets the path back.
class FolderDialog : public CDialog {
public:
    FolderDialog() : CDialog(kControlsDialog) {}

protected:
    void OnStart()
    {
        BROWSEINFOW info;
        info.hwndOwner = m_hWnd;
        info.lpszTitle = L"Please choose a folder.";
        info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        // A null result means the user cancelled, and path then keeps its "(cancelled)" text.
        PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
        wchar_t path[MAX_PATH] = L"(cancelled)";
        if (list != nullptr) {
            SHGetPathFromIDListW(list, path);
            // The ID list from the browser is freed with CoTaskMemFree once its path has been
            // copied out.
            CoTaskMemFree(list);
        }
        SetDlgItemText(kStatus, path);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FolderDialog, CDialog)
    ON_BN_CLICKED(kStart, &FolderDialog::OnStart)
END_MESSAGE_MAP()

TEST_F(WindowModel, TheFolderBrowserGivesBackTheChosenFolder)
{
    FolderDialog dialog;
    headless::Session session([&] { return static_cast<int>(dialog.DoModal()); });
    auto& driver = session.driver();
    driver.Press(kStart);
    const FolderDialogRequest request = driver.AnswerFolderDialog(L"/srv/saved images");
    EXPECT_EQ(request.title, L"Please choose a folder.");
    // BIF_RETURNONLYFSDIRS (0x1) combined with BIF_NEWDIALOGSTYLE (0x40) gives 0x41.
    EXPECT_EQ(request.flags, 0x41u);
    EXPECT_EQ(request.owner, dialog.m_hWnd);
    EXPECT_EQ(driver.Text(kStatus), L"/srv/saved images");

    driver.Press(kStart);
    driver.CancelFolderDialog();
    EXPECT_EQ(driver.Text(kStatus), L"(cancelled)");
}

// Registered messages: one identifier per name, handled through the map.
UINT g_pingMessage = 0;

class RegisteredMessageDialog : public CDialog {
public:
    RegisteredMessageDialog() : CDialog(kChildDialog) {}

protected:
    // The handler returns wParam plus lParam, so sending 40 and 2 gives 42.
    LRESULT OnPing(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam) + lParam; }
    DECLARE_MESSAGE_MAP()
};

// ON_REGISTERED_MESSAGE reads the variable each time a message is dispatched, so g_pingMessage
// only has to be set before the first message arrives.
BEGIN_MESSAGE_MAP(RegisteredMessageDialog, CDialog)
    ON_REGISTERED_MESSAGE(g_pingMessage, &RegisteredMessageDialog::OnPing)
END_MESSAGE_MAP()

TEST_F(WindowModel, ARegisteredMessageHasOneIdentifierPerNameAndReachesItsHandler)
{
    // This must run before the dialog gets the message. Otherwise the map would still compare
    // messages against 0.
    g_pingMessage = RegisterWindowMessageW(L"TEST_PING");
    // Registered message identifiers come from the range 0xC000 to 0xFFFF, above the fixed system
    // messages.
    EXPECT_GE(g_pingMessage, 0xC000u);
    // Registering the same name a second time returns the same identifier.
    EXPECT_EQ(RegisterWindowMessageW(L"TEST_PING"), g_pingMessage);
    EXPECT_NE(RegisterWindowMessageW(L"TEST_PONG"), g_pingMessage);

    RegisteredMessageDialog dialog;
    headless::Session session([&] { return static_cast<int>(dialog.DoModal()); });
    EXPECT_EQ(SendMessageW(dialog.m_hWnd, g_pingMessage, 40, 2), 42) << "sent from the test's thread";
}

} // namespace
