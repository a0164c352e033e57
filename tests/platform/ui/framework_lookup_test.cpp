// The look-ups behind every message: whether this is the user-interface
// thread, a window's record, a window's object and a message's entry in
// the maps. Each remembers answers; these tests hold them to the answers
// of the moment.
#include "platform/backend/headless/headless_backend.h"
#include "platform/framework/afxwin.h"
#include "platform/ui/ui_thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

HWND fakeWindow(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

TEST(FrameworkLookup, TheUserInterfaceThreadFollowsTheModelsStartAndEnd)
{
    headless::HeadlessBackend backend(headless::HeadlessBackend::Mode::Unattended, nullptr);
    auto askedElsewhere = [] {
        bool answer = true;
        std::thread([&] { answer = ui::IsUiThread(); }).join();
        return answer;
    };
    // Asked before the start: that answer does not stick.
    EXPECT_FALSE(ui::IsUiThread());
    ui::Initialize(backend);
    EXPECT_TRUE(ui::IsUiThread());
    EXPECT_FALSE(askedElsewhere());
    ui::Shutdown();
    EXPECT_FALSE(ui::IsUiThread());

    // Another thread's model: this thread is not its user-interface thread.
    bool inner = false;
    bool here = true;
    std::thread([&] {
        ui::Initialize(backend);
        inner = ui::IsUiThread();
        std::thread([&] { here = ui::IsUiThread(); }).join();
        ui::Shutdown();
    }).join();
    EXPECT_TRUE(inner);
    EXPECT_FALSE(here);
    EXPECT_FALSE(ui::IsUiThread());
}

TEST(FrameworkLookup, AWindowGoneIsGoneForTheNextMessage)
{
    headless::HeadlessBackend backend(headless::HeadlessBackend::Mode::Unattended, nullptr);
    ui::Initialize(backend);
    const HWND window = CreateWindowExW(0, L"Static", L"first", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                        nullptr);
    ASSERT_NE(window, nullptr);
    // The window's record is the one last asked for when it goes.
    EXPECT_EQ(GetWindowTextLengthW(window), 5);
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetWindowTextLengthW(window), 0);
    EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE), 0);
    ui::Shutdown();
}

TEST(FrameworkLookup, AWindowsObjectFollowsAttachAndDetachOnEveryThread)
{
    const HWND window = fakeWindow(0x7E570);
    CWnd first;
    CWnd second;
    auto fromOtherThread = [&] {
        CWnd* found = nullptr;
        std::thread([&] { found = CWnd::FromHandlePermanent(window); }).join();
        return found;
    };
    EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
    ASSERT_TRUE(first.Attach(window));
    EXPECT_EQ(CWnd::FromHandlePermanent(window), &first);
    EXPECT_EQ(CWnd::FromHandlePermanent(window), &first) << "asked again";
    EXPECT_EQ(fromOtherThread(), &first);

    EXPECT_EQ(first.Detach(), window);
    EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
    EXPECT_EQ(fromOtherThread(), nullptr);

    // Another thread attaches; this thread's next look-up sees it.
    std::thread([&] { second.Attach(window); }).join();
    EXPECT_EQ(CWnd::FromHandlePermanent(window), &second);
    // A look-up of another window in between changes nothing.
    EXPECT_EQ(CWnd::FromHandlePermanent(fakeWindow(0x7E580)), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(window), &second);
    second.Detach();
    EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
}

constexpr UINT kPlain = WM_USER + 5;
// Handled by the base class only, and by the derived class only.
constexpr UINT kBaseOnly = WM_USER + 7;
constexpr UINT kDerivedOnly = WM_USER + 9;
constexpr UINT kNotify = 321;
UINT g_lateMessage = 0;

class BaseTarget : public CWnd {
public:
    LRESULT OnPlain(WPARAM, LPARAM) { return 1; }
    LRESULT OnLate(WPARAM, LPARAM) { return 2; }
    void OnNotifyItem(NMHDR*, LRESULT*) {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseTarget, CWnd)
    ON_MESSAGE(kPlain, &BaseTarget::OnPlain)
    ON_MESSAGE(kBaseOnly, &BaseTarget::OnPlain)
    ON_REGISTERED_MESSAGE(g_lateMessage, &BaseTarget::OnLate)
    ON_NOTIFY(kNotify, 10, &BaseTarget::OnNotifyItem)
END_MESSAGE_MAP()

class DerivedTarget : public BaseTarget {
public:
    LRESULT OnPlainHere(WPARAM, LPARAM) { return 3; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedTarget, BaseTarget)
    ON_MESSAGE(kPlain, &DerivedTarget::OnPlainHere)
    ON_MESSAGE(kDerivedOnly, &DerivedTarget::OnPlainHere)
END_MESSAGE_MAP()

TEST(FrameworkLookup, MessageEntriesAreFoundPerClassAndRegisteredOnesOnceRegistered)
{
    BaseTarget base;
    DerivedTarget derived;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first look-up" : "asked again");
        const AFX_MSGMAP_ENTRY* inBase = base.FindMessageEntry(AfxEntryKind::Message, kPlain, 0, 0);
        const AFX_MSGMAP_ENTRY* inDerived = derived.FindMessageEntry(AfxEntryKind::Message, kPlain, 0, 0);
        ASSERT_NE(inBase, nullptr);
        ASSERT_NE(inDerived, nullptr);
        EXPECT_NE(inBase, inDerived) << "the derived class's own entry comes first";
        EXPECT_EQ(base.FindMessageEntry(AfxEntryKind::Message, kPlain + 1, 0, 0), nullptr);
        // A base class's entry serves the derived class; a derived class's
        // entry not the base. Messages that agree with a handled one in
        // their low bits find nothing.
        const AFX_MSGMAP_ENTRY* baseOnly = base.FindMessageEntry(AfxEntryKind::Message, kBaseOnly, 0, 0);
        ASSERT_NE(baseOnly, nullptr);
        EXPECT_EQ(derived.FindMessageEntry(AfxEntryKind::Message, kBaseOnly, 0, 0), baseOnly);
        EXPECT_NE(derived.FindMessageEntry(AfxEntryKind::Message, kDerivedOnly, 0, 0), nullptr);
        EXPECT_EQ(base.FindMessageEntry(AfxEntryKind::Message, kDerivedOnly, 0, 0), nullptr);
        for (const UINT alike : {kPlain + 64, kBaseOnly + 128, kDerivedOnly + 0x1000, kPlain - 64})
            EXPECT_EQ(derived.FindMessageEntry(AfxEntryKind::Message, alike, 0, 0), nullptr) << alike;
        EXPECT_NE(base.FindMessageEntry(AfxEntryKind::Notify, WM_NOTIFY, kNotify, 10), nullptr);
        EXPECT_NE(derived.FindMessageEntry(AfxEntryKind::Notify, WM_NOTIFY, kNotify, 10), nullptr);
        EXPECT_EQ(base.FindMessageEntry(AfxEntryKind::Notify, WM_NOTIFY, kNotify, 11), nullptr);
        EXPECT_EQ(base.FindMessageEntry(AfxEntryKind::Notify, WM_NOTIFY, kNotify + 1, 10), nullptr);
    }

    // Before its registration the message has no number of its own.
    const UINT late = RegisterWindowMessageW(L"FRAMEWORK_LOOKUP_LATE");
    ASSERT_GE(late, 0xC000u);
    EXPECT_EQ(derived.FindMessageEntry(AfxEntryKind::Message, late, 0, 0), nullptr);
    g_lateMessage = late;
    EXPECT_NE(derived.FindMessageEntry(AfxEntryKind::Message, late, 0, 0), nullptr);
    EXPECT_NE(base.FindMessageEntry(AfxEntryKind::Message, late, 0, 0), nullptr);
    g_lateMessage = 0;
}

} // namespace
