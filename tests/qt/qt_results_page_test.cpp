// The results page shown by the Qt backend on the offscreen platform with
// a parsed NTFS volume: its widgets where the template puts them, the
// parse's completion box, and a screenshot with the tree parsed and a
// folder's files listed. The page's behaviour is tested headless.
#include "qt_scenario.h"

#include "support/fixtures.h"

#include "imaging/app_shared_state.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"
#include "platform/win32/text_encoding.h"
#include "resources/product_info.h"
#include "resources/resource_ids.h"
#include "resources/results_page_template.h"
#include "wizard/app_globals.h"
#include "wizard/recovery_mode_choice.h"
#include "wizard/volume_scan_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "editions/calvether/calvether_edition.h"
#include "imaging/file_read_seek_vhdx.h"
#include "platform/win32/text_encoding.h"
#include "platform/win32/thread_api.h"
#include "wizard/edition_profile.h"

#include <condition_variable>
#include <mutex>

namespace {

using qt_test::Backend;
using qt_test::ControlWidget;
using qt_test::ResumeWhen;
using qt_test::SaveScreenshot;
using qt_test::Scenario;

constexpr int kModePage = 136;
constexpr int kModeNext = 1053;

// The recovery-mode page as the results page reads it: the volume and the
// mode; its Next opens the results page.
class ModePage : public WizardPage, public RecoveryModeChoice {
public:
    ModePage() : WizardPage(kModePage) {}
    HWND results = nullptr;
    VolumeScanDlg* resultsPage = nullptr;

protected:
    void OnNext()
    {
        VolumeScanDlg* next = NewVolumeScanPage();
        if (ShowNextPage(*next, res::kResultsPage)) {
            results = next->m_hWnd;
            resultsPage = next;
        } else {
            delete next;
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ModePage, WizardPage)
    ON_BN_CLICKED(kModeNext, &ModePage::OnNext)
END_MESSAGE_MAP()

// The NTFS volume of ntfs-wizard.vhdx, parsed in standard mode.
void chooseTheWizardVolume(ModePage& page)
{
    page.volume.fileSystem = L"NTFS";
    page.volume.indexText = L"0";
    page.volume.sizeText = L"32   MB";
    page.volume.startSector = 2048;
    page.scanMode = kScanModeStandard;
}

TEST(QtResultsPage, ShowsTheParsedTree)
{
    const std::string fixtures = fixtures::Ensure("ntfs_wizard_disk.sh");
    ASSERT_FALSE(fixtures.empty());
    qt_test::SetUpCalvetherPages();
    qt_test::RegisterPageBefore(kModePage, L"Recovery mode", kModeNext);
    AppState().g_rootItemText = L"ROOT";
    ASSERT_TRUE(qt_test::UseVhdxImage(fixtures + "/ntfs-wizard.vhdx"));

    ModePage page;
    chooseTheWizardVolume(page);
    QPoint movedTo;
    Scenario scenario;
    scenario.StepAnsweredByBox([&] { QTest::mouseClick(ControlWidget(page.m_hWnd, kModeNext), Qt::LeftButton); },
                               L"Scanning process completed.");
    scenario.StepResumedBy([&](std::function<void()> resume) {
        // The worker's last steps follow the box; the page takes clicks on
        // the tree and Back only once the worker says it is done, which is
        // after it hid its progress bar.
        ResumeWhen(
            [&] {
                return page.resultsPage->threadRunning.load() == 0 && page.resultsPage->busy.load() == 0 &&
                       !IsWindowVisible(GetDlgItem(page.results, res::results_page::kProgress));
            },
            resume);
    });
    scenario.Step([&] {
        ASSERT_NE(page.results, nullptr);
        QWidget* window = Backend().WidgetOf(page.results);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(Backend().WidgetOf(page.m_hWnd)->isVisible());
        EXPECT_EQ(window->pos(), Backend().WidgetOf(page.m_hWnd)->pos()) << "the page stands where the one before stood";
        EXPECT_EQ(window->windowTitle(), QString::fromWCharArray(kProductCaption));
        const ui::DialogTemplate pageTemplate = res::ResultsPageTemplate(res::kCalvetherTemplates);
        const std::vector<HWND> controls = ui::ChildWindows(page.results);
        ASSERT_EQ(controls.size(), pageTemplate.controls.size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            QWidget* widget = Backend().WidgetOf(controls[i]);
            ASSERT_NE(widget, nullptr) << "control " << pageTemplate.controls[i].id;
            EXPECT_EQ(widget->isVisible(), IsWindowVisible(controls[i]) != FALSE)
                << "control " << pageTemplate.controls[i].id;
        }
        auto* save = qobject_cast<QAbstractButton*>(ControlWidget(page.results, res::results_page::kCalvetherButtons.save));
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->toolTip(), QStringLiteral("Save"));
        EXPECT_FALSE(save->icon().isNull());

        // The docs folder's label clicked: its files in the list.
        ui::PostInput([&] {
            HWND tree = GetDlgItem(page.results, res::results_page::kTree);
            auto next = [&](HTREEITEM item, WPARAM code) {
                return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
            };
            for (HTREEITEM child = next(next(nullptr, TVGN_ROOT), TVGN_CHILD); child != nullptr;
                 child = next(child, TVGN_NEXT)) {
                wchar_t text[64] = {};
                TVITEMW item;
                item.mask = TVIF_TEXT;
                item.hItem = child;
                item.pszText = text;
                item.cchTextMax = 64;
                SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
                if (std::wstring(text) == L"docs") {
                    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(child));
                    SendMessageW(page.results, WM_TREE_LABELCLICK, TVHT_ONITEMLABEL, reinterpret_cast<LPARAM>(child));
                }
            }
        });
    });
    scenario.Step([&] {
        EXPECT_EQ(SendMessageW(GetDlgItem(page.results, res::results_page::kFileList), LVM_GETITEMCOUNT, 0, 0), 3);
        SaveScreenshot(Backend().WidgetOf(page.results), "results_page");
        // The user moved the page; Back shows the page before in its place.
        QWidget* window = Backend().WidgetOf(page.results);
        window->move(window->pos() + QPoint(37, 23));
        movedTo = window->pos();
        QTest::mouseClick(ControlWidget(page.results, res::results_page::kBack), Qt::LeftButton);
    });
    scenario.Step([&] {
        EXPECT_FALSE(IsWindow(page.results));
        EXPECT_TRUE(Backend().WidgetOf(page.m_hWnd)->isVisible());
        EXPECT_EQ(Backend().WidgetOf(page.m_hWnd)->pos(), movedTo);
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
    qt_test::ForgetImage();
}

// A VHDX reader whose reads after the first `letThrough` wait until the
// test opens it: the parse is held at a known point.
struct ReadGate {
    std::mutex lock;
    std::condition_variable changed;
    int letThrough = 1 << 30;
    int entered = 0;

    void enter()
    {
        std::unique_lock<std::mutex> guard(lock);
        const int number = ++entered;
        changed.notify_all();
        changed.wait(guard, [&] { return number <= letThrough; });
    }
    void open()
    {
        std::lock_guard<std::mutex> guard(lock);
        letThrough = 1 << 30;
        changed.notify_all();
    }
    bool waiting()
    {
        std::lock_guard<std::mutex> guard(lock);
        return entered > letThrough;
    }
};

ReadGate& theGate()
{
    static ReadGate gate;
    return gate;
}

class HeldReader : public FileReadSeekVHDX {
public:
    bool Read(void* buffer, UINT32 length) override
    {
        theGate().enter();
        return FileReadSeekVHDX::Read(buffer, length);
    }
};

// Every message box shown, by its text.
class BoxWatcher : public QObject {
public:
    std::vector<QString> texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                texts.push_back(box->text());
        return QObject::eventFilter(watched, event);
    }
};

// The close box's Yes while the parse is paused and held inside a read:
// the worker is woken, ends at its next test without its completion box,
// and the quit message ends the loop at once.
TEST(QtResultsPage, YesInTheCloseBoxDuringAHeldParseEndsTheLoopWithoutTheCompletionBox)
{
    using namespace res::results_page;
    const std::string fixtures = fixtures::Ensure("ntfs_wizard_disk.sh");
    ASSERT_FALSE(fixtures.empty());
    qt_test::SetUpCalvetherPages();
    // Calvether then ends the process at once; the test sees the quit
    // message end the loop instead.
    static const EditionProfile staying = [] {
        EditionProfile p = CalvetherEdition();
        p.closeEndsProcessAtOnce = false;
        return p;
    }();
    InstallEdition(staying);
    qt_test::RegisterPageBefore(kModePage, L"Recovery mode", kModeNext);
    AppState().g_rootItemText = L"ROOT";
    auto reader = std::make_unique<HeldReader>();
    ASSERT_TRUE(reader->Open(CString(Utf8ToWide(fixtures + "/ntfs-wizard.vhdx"))));
    AppState().g_imageReader = reader.release();
    {
        std::lock_guard<std::mutex> guard(theGate().lock);
        theGate().entered = 0;
        // The boot sector and the $MFT record pass; the MFT's read waits.
        theGate().letThrough = 3;
    }

    ModePage page;
    chooseTheWizardVolume(page);
    BoxWatcher boxes;
    qApp->installEventFilter(&boxes);
    Scenario scenario;
    scenario.Step([&] { QTest::mouseClick(ControlWidget(page.m_hWnd, kModeNext), Qt::LeftButton); });
    scenario.StepResumedBy([&](std::function<void()> resume) { ResumeWhen([] { return theGate().waiting(); }, resume); });
    scenario.Step([&] {
        ASSERT_NE(page.results, nullptr);
        QTest::mouseClick(ControlWidget(page.results, kCalvetherButtons.pause), Qt::LeftButton);
    });
    scenario.Step([&] {
        EXPECT_EQ(page.resultsPage->threadRunning.load(), 1);
        // The read returns; the paused worker stops at its next call.
        theGate().open();
        Backend().WidgetOf(page.results)->close();
    });
    scenario.Step([&] {
        QMessageBox* box = qt_test::ShownWindow<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Do you want to Close Application ?"));
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }, std::chrono::seconds(20)), -1);
    qApp->removeEventFilter(&boxes);
    theGate().open();
    EXPECT_EQ(boxes.texts, std::vector<QString>{QStringLiteral("Do you want to Close Application ?")});
    EXPECT_EQ(RunningLayerThreads(), 0);
    qt_test::ForgetImage();
    InstallEdition(CalvetherEdition());
}

} // namespace
