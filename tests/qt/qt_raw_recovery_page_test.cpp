// The raw-recovery page shown by the Qt backend on the offscreen platform:
// from the volume list page, where the user clicks a volume's row, ticks
// the custom settings and treats the volume as "RAW", to the page's scan of
// it with the default types, its closing box, the tree by category and a
// category's files in the list, and a screenshot of that. The page's
// behaviour is tested headless in both programs.
#include "qt_scenario.h"

#include "support/fixtures.h"

#include "carving/raw_recovery_dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"
#include "platform/win32/text_encoding.h"
#include "resources/resource_ids.h"
#include "wizard/app_globals.h"
#include "wizard/page_pointers.h"
#include "wizard/populate_drive_dlg.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using qt_test::Backend;
using qt_test::ControlWidget;
using qt_test::ResumeWhen;
using qt_test::SaveScreenshot;
using qt_test::Scenario;

namespace vl = res::volume_list_page;
namespace rr = res::raw_recovery_page;

constexpr int kScanModePage = 135;
constexpr int kScanModeNext = 1053;

// The scan-mode page as the volume list page reads it: its Next opens the
// volume list page over the partition tables of the image.
class ScanModePage : public WizardPage {
public:
    ScanModePage() : WizardPage(kScanModePage) {}
    CString imagePath;
    HWND volumeList = nullptr;

protected:
    void OnNext()
    {
        VolumeListChoices choices;
        choices.imagePath = imagePath;
        choices.discoveryMode = 1;
        auto* next = new PopulateDriveDlg;
        next->TakeChoices(choices);
        if (ShowNextPage(*next, res::kVolumeListPage))
            volumeList = next->m_hWnd;
        else
            delete next;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ScanModePage, WizardPage)
    ON_BN_CLICKED(kScanModeNext, &ScanModePage::OnNext)
END_MESSAGE_MAP()

std::wstring windowText(HWND window)
{
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    return text;
}

std::wstring itemText(HWND tree, HTREEITEM item)
{
    wchar_t text[128] = {};
    TVITEMW query;
    query.mask = TVIF_TEXT;
    query.hItem = item;
    query.pszText = text;
    query.cchTextMax = 128;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
    return text;
}

HTREEITEM nextItem(HWND tree, HTREEITEM item, WPARAM code)
{
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

TEST(QtRawRecoveryPage, ScansAVolumeAndShowsItsFilesByCategory)
{
    const std::string fixtures = fixtures::Ensure("carving_volumes.sh");
    ASSERT_FALSE(fixtures.empty());
    qt_test::SetUpCalvetherPages();
    qt_test::RegisterPageBefore(kScanModePage, L"Scan mode", kScanModeNext);
    const std::string image = fixtures + "/carving-disk.vhdx";
    ASSERT_TRUE(qt_test::UseVhdxImage(image));

    ScanModePage page;
    page.imagePath = CString(Utf8ToWide(image));
    HWND raw = nullptr;
    Scenario scenario;
    scenario.Step([&] { QTest::mouseClick(ControlWidget(page.m_hWnd, kScanModeNext), Qt::LeftButton); });
    scenario.Step([&] {
        ASSERT_NE(page.volumeList, nullptr);
        // The FAT32 volume's row clicked where the list shows it.
        HWND list = GetDlgItem(page.volumeList, vl::kList);
        const std::vector<ui::ListRow> rows = ui::VisibleListRows(list);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0].texts[1], L"FAT32");
        const RECT& cell = rows[0].cells[0];
        QTest::mouseClick(Backend().WidgetOf(list), Qt::LeftButton, {},
                          QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    });
    scenario.Step([&] { QTest::mouseClick(ControlWidget(page.volumeList, vl::kCustomSettings), Qt::LeftButton); });
    scenario.Step([&] {
        EXPECT_EQ(windowText(GetDlgItem(page.volumeList, vl::kStartSector)), L"2048");
        ui::PostInput([&] {
            HWND combo = GetDlgItem(page.volumeList, vl::kFileSystem);
            const LRESULT index =
                SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"RAW"));
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            SendMessageW(page.volumeList, WM_COMMAND, MAKEWPARAM(vl::kFileSystem, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(combo));
        });
    });
    scenario.Step([&] { QTest::mouseClick(ControlWidget(page.volumeList, vl::kNext), Qt::LeftButton); });
    scenario.StepAnsweredByBox([&] {
        ASSERT_NE(g_pRawRecoveryDialog, nullptr);
        raw = g_pRawRecoveryDialog->m_hWnd;
        ASSERT_NE(raw, nullptr);
        EXPECT_FALSE(Backend().WidgetOf(page.volumeList)->isVisible());
        EXPECT_TRUE(Backend().WidgetOf(raw)->isVisible());
        EXPECT_EQ(Backend().WidgetOf(raw)->pos(), Backend().WidgetOf(page.volumeList)->pos())
            << "the page stands where the one before stood";
        EXPECT_EQ(SendMessageW(GetDlgItem(raw, rr::kLoadDefaultItems), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_FALSE(ControlWidget(raw, rr::kProgress)->isVisible());
        QTest::mouseClick(ControlWidget(raw, rr::kParse), Qt::LeftButton);
    }, L"done..");
    scenario.StepResumedBy([&](std::function<void()> resume) {
        // The worker's last step: it hides the progress bar before the
        // buttons, so a wait on the bar alone can look too early.
        ResumeWhen([&] { return g_pRawRecoveryDialog->busy.load() == 0; }, resume);
    });
    scenario.Step([&] {
        for (int id : {rr::kPause, rr::kResume, rr::kStop})
            EXPECT_FALSE(ControlWidget(raw, id)->isVisible()) << id;
        EXPECT_TRUE(ControlWidget(raw, rr::kBack)->isEnabled());
        EXPECT_FALSE(ControlWidget(raw, rr::kParse)->isEnabled());
        // Pictures' label clicked: its four files in the list.
        ui::PostInput([&] {
            HWND tree = GetDlgItem(raw, rr::kTree);
            const HTREEITEM root = nextItem(tree, nullptr, TVGN_ROOT);
            EXPECT_EQ(itemText(tree, root), L"RAW RECOVERY ");
            const HTREEITEM pictures = nextItem(tree, root, TVGN_CHILD);
            EXPECT_EQ(itemText(tree, pictures), L"Pictures (4)");
            SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(pictures));
            SendMessageW(raw, WM_TREE_LABELCLICK, TVHT_ONITEMLABEL, reinterpret_cast<LPARAM>(pictures));
        });
    });
    scenario.Step([&] {
        HWND list = GetDlgItem(raw, rr::kFileList);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
        const std::vector<ui::ListRow> rows = ui::VisibleListRows(list);
        ASSERT_EQ(rows.size(), 4u);
        for (const ui::ListRow& row : rows)
            EXPECT_TRUE(row.texts[0].ends_with(L" .jpg") || row.texts[0].ends_with(L" .png")) << WideToUtf8(row.texts[0]);
        SaveScreenshot(Backend().WidgetOf(raw), "raw_recovery_page");
        QTest::mouseClick(ControlWidget(raw, rr::kBack), Qt::LeftButton);
    });
    scenario.Step([&] {
        EXPECT_FALSE(IsWindow(raw));
        EXPECT_TRUE(Backend().WidgetOf(page.volumeList)->isVisible());
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
    qt_test::ForgetImage();
}

} // namespace
