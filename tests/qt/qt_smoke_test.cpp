// The pages that exist, shown by the Qt backend on the offscreen platform:
// each is laid out like its template, shows its pictures, and turns what
// the user does to its widgets into the commands the page handles. A
// screenshot of each is saved into the build folder. The pages' behaviour
// is tested through the headless backend; this is the window's check.
#include "qt_scenario.h"

#include "support/fixtures.h"

#include "editions/calvether/calvether_edition.h"
#include "imaging/app_shared_state.h"
#include "imaging/edition_identity.h"
#include "imaging/read_write_interface.h"
#include "platform/framework/cdialog.h"
#include "platform/backend/qt/modal_requests.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/list_view.h"
#include "platform/ui/resource_image.h"
#include "platform/ui/shell_api.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"
#include "resources/about_box_template.h"
#include "resources/application_resources.h"
#include "resources/help_menu_template.h"
#include "resources/edition_templates.h"
#include "resources/image_page_template.h"
#include "resources/product_info.h"
#include "resources/resource_ids.h"
#include "resources/scan_mode_page_template.h"
#include "wizard/vhd_input_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QRadioButton>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <thread>
#include <utility>
#include <vector>

namespace {

using qt_test::Backend;
using qt_test::ControlWidget;
using qt_test::SaveScreenshot;
using qt_test::Scenario;
using qt_test::ShownWindow;

// Dialog units to pixels for the 8-point dialog font: 4 units across are
// 6 pixels, 8 units down 13.
QRect templatePixels(const ui::DialogUnitRect& r)
{
    // Integer division truncates. For example, a control at x 10, y 10 lands at pixel 15, 16,
    // because 10*13/8 is 16.25.
    return QRect(r.x * 6 / 4, r.y * 13 / 8, r.cx * 6 / 4, r.cy * 13 / 8);
}

QString modelText(HWND window)
{
    // The extra element holds the terminating null, so an empty text gives a one-element buffer
    // and an empty QString.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1);
    GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return QString::fromWCharArray(buffer.data());
}

// The text a widget shows, whatever kind of control it is.
QString shownText(QWidget* widget)
{
    // QAbstractButton covers push, check, radio and tool buttons alike; any other kind, such as a
    // combo box or a list, gives an empty string.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    return {};
}

// Every control of a dialog against the model: in place, shown or hidden,
// and with its text, as the model has them.
void expectWidgetsShowTheModel(HWND dialog)
{
    // The model's window rectangle is taken as the expected widget geometry as it stands, and the
    // checks continue for every control after a mismatch.
    for (HWND control : ui::ChildWindows(dialog)) {
        QWidget* widget = Backend().WidgetOf(control);
        ASSERT_NE(widget, nullptr) << "control " << GetDlgCtrlID(control);
        RECT rect;
        GetWindowRect(control, &rect);
        QRect expected(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        // A drop-down list's rectangle includes its open list; closed it is one line high.
        if (qobject_cast<QComboBox*>(widget) != nullptr)
            expected.setHeight(widget->height());
        EXPECT_EQ(widget->geometry(), expected) << "control " << GetDlgCtrlID(control);
        EXPECT_EQ(widget->isVisible(), IsWindowVisible(control) != FALSE) << "control " << GetDlgCtrlID(control);
        EXPECT_EQ(widget->isEnabled(), IsWindowEnabled(control) != FALSE) << "control " << GetDlgCtrlID(control);
        auto* label = qobject_cast<QLabel*>(widget);
        // A label that shows a picture has no text on screen, so only its place, visibility and
        // enabled state are checked.
        if (label == nullptr || label->pixmap().isNull()) {
            EXPECT_EQ(shownText(widget), modelText(control)) << "control " << GetDlgCtrlID(control);
        }
    }
}

// The front-most shown dialog made from a template.
HWND shownDialog(int templateId)
{
    // The first visible window made from that template is returned, or nullptr when there is none.
    for (HWND window : ui::TopLevelWindows())
        if (IsWindowVisible(window) && ui::DialogTemplateIdOf(window) == templateId)
            return window;
    return nullptr;
}

void expectPicture(QWidget* shownOn, QPoint at, int imageId, QPoint inPicture)
{
    // A missing image fails the test and leaves the function through ASSERT before the grab.
    const ui::ImagePixels* picture = ui::FindImage(imageId);
    ASSERT_NE(picture, nullptr);
    const QImage shot = shownOn->grab().toImage();
    // Pixels are stored row after row, so the point (x, y) is element y*width + x; for example
    // {40, 12} in a picture 800 pixels wide is element 9640. The test passes only when the picture
    // is drawn unscaled so that point lands on `at`.
    const QRgb expected = picture->pixels[static_cast<std::size_t>(inPicture.y() * picture->width + inPicture.x())];
    EXPECT_EQ(shot.pixel(at), expected) << "picture " << imageId << " at " << at.x() << "," << at.y();
}

void click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Browses for `image` from the image page and takes it, as the user does
// through the file dialog.
void chooseImage(Scenario& scenario, const VhdInputDialog& page, const QString& image)
{
    // The page is captured by reference and must outlive the run. Browse opens a modal file
    // dialog, so the second step runs in that dialog's loop and accepts the file in code, not by
    // clicking the dialog's buttons.
    scenario.Step([&page] { click(ControlWidget(page.m_hWnd, res::image_page::kBrowse)); });
    scenario.Step([image] {
        auto* dialog = ShownWindow<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(image);
        static_cast<QDialog*>(dialog)->accept();
    });
}

class QtPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend comes first so the application exists; the image reader is cleared so no
        // test sees an image left by an earlier one.
        Backend();
        InstallEdition(CalvetherEdition());
        res::RegisterApplicationResources();
        AppState().g_imageReader = nullptr;
        // Addresses the program asks to open are recorded instead, so a test can check which ones
        // it asked for.
        Backend().SetAddressOpener([this](const std::wstring& address) {
            opened.push_back(address);
            return true;
        });
    }
    void TearDown() override
    {
        Backend().SetAddressOpener(nullptr);
        // This deletes any reader the pages opened during the test.
        delete AppState().g_imageReader;
        AppState().g_imageReader = nullptr;
    }

    std::vector<std::wstring> opened;
};

TEST_F(QtPages, ImagePageIsLaidOutLikeItsTemplateAndNextReachesThePage)
{
    using namespace res::image_page;
    VhdInputDialog page;
    Scenario scenario;
    // The first step runs once the image page's modal loop is waiting, so the page is already laid
    // out and shown.
    scenario.Step([&] {
        QWidget* window = Backend().WidgetOf(page.m_hWnd);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QString::fromWCharArray(kProductCaption));
        const ui::DialogTemplate pageTemplate = res::ImagePageTemplate(res::kCalvetherTemplates);
        // The window's client size is the template's size converted with the same dialog-unit
        // factors the controls use.
        EXPECT_EQ(window->size(), templatePixels({0, 0, pageTemplate.cx, pageTemplate.cy}).size());
        // The controls come in the template's order, each where the
        // template puts it.
        const std::vector<HWND> controls = ui::ChildWindows(page.m_hWnd);
        ASSERT_EQ(controls.size(), pageTemplate.controls.size());
        // The i-th child window is paired with the i-th template control, so this also checks that
        // the order is kept.
        for (std::size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ(Backend().WidgetOf(controls[i])->geometry(), templatePixels(pageTemplate.controls[i].rect))
                << "control " << pageTemplate.controls[i].id;
        expectWidgetsShowTheModel(page.m_hWnd);
        EXPECT_EQ(shownText(ControlWidget(page.m_hWnd, kBrowse)), QStringLiteral("..."));
        EXPECT_FALSE(ControlWidget(page.m_hWnd, kSizeValue)->isVisible());
        EXPECT_FALSE(ControlWidget(page.m_hWnd, kPathEdit)->isEnabled());

        auto* next = qobject_cast<QAbstractButton*>(ControlWidget(page.m_hWnd, kNext));
        ASSERT_NE(next, nullptr);
        EXPECT_FALSE(next->icon().isNull());
        EXPECT_EQ(next->toolTip(), QStringLiteral("Next"));
        EXPECT_EQ(ControlWidget(page.m_hWnd, res::kHelpButton)->toolTip(), QStringLiteral("Help"));
        // The banner is drawn across the top: pixels of the page are the
        // banner's.
        expectPicture(window, {40, 12}, static_cast<int>(res::kBannerImage), {40, 12});
        // Two points far apart show the banner unscaled across the top.
        expectPicture(window, {700, 80}, static_cast<int>(res::kBannerImage), {700, 80});
        SaveScreenshot(window, "image_page");
        // No image has been chosen, so Next leads to the page's report box, which the next step
        // handles.
        click(next);
    });
    scenario.Step([&] {
        // Next with no image: the page's own report.
        QMessageBox* box = ShownWindow<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Please select valid path to continue the recovery process."));
        EXPECT_EQ(box->windowTitle(), QString::fromWCharArray(kProductCaption));
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        EXPECT_EQ(box->buttons().size(), 1);
        SaveScreenshot(box, "image_page_report");
        // The box disables the page: a click on it or on its close box
        // does nothing.
        EXPECT_FALSE(IsWindowEnabled(page.m_hWnd));
        // Both actions hit a disabled page; the next step checks that no file dialog opened and
        // the page stayed.
        click(ControlWidget(page.m_hWnd, kBrowse));
        Backend().WidgetOf(page.m_hWnd)->close();
        click(box->button(QMessageBox::Ok));
    });
    scenario.Step([&] {
        EXPECT_EQ(ShownWindow<QMessageBox>(), nullptr);
        EXPECT_EQ(ShownWindow<QFileDialog>(), nullptr) << "Browse was pressed while the box was open";
        EXPECT_TRUE(Backend().WidgetOf(page.m_hWnd)->isVisible());
        EXPECT_TRUE(IsWindowEnabled(page.m_hWnd));
        // Enter and Escape do nothing on a page.
        QTest::keyClick(ControlWidget(page.m_hWnd, kBrowse), Qt::Key_Escape);
        QTest::keyClick(ControlWidget(page.m_hWnd, kBrowse), Qt::Key_Return);
    });
    scenario.Step([&] {
        EXPECT_EQ(ShownWindow<QMessageBox>(), nullptr);
        EXPECT_EQ(ShownWindow<QFileDialog>(), nullptr);
        EXPECT_TRUE(Backend().WidgetOf(page.m_hWnd)->isVisible());
        // The caption's close box.
        Backend().WidgetOf(page.m_hWnd)->close();
    });
    scenario.Step([&] {
        QMessageBox* box = ShownWindow<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Do you want to Close Application ?"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_TRUE(Backend().WidgetOf(page.m_hWnd)->isVisible()) << "the page stays until the model closes it";
        // A Yes/No box has no way out but its buttons.
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
    });
    scenario.Step([&] {
        QMessageBox* box = ShownWindow<QMessageBox>();
        ASSERT_NE(box, nullptr);
        click(box->button(QMessageBox::Yes));
    });
    // By the end of the run, the opener has received exactly one address, the home page's.
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDCANCEL);
    EXPECT_EQ(opened, std::vector<std::wstring>{res::kHomePageAddress});
}

TEST_F(QtPages, BrowseOpensTheFileDialogAndTheImageIsShownThenNextShowsTheScanModePage)
{
    using namespace res::image_page;
    // Ensure runs the fixture script and returns its folder; an empty result means the images are
    // not available and the test stops.
    const std::string fixtures = fixtures::Ensure("vhdx_images.sh");
    ASSERT_FALSE(fixtures.empty());
    const QString image = QString::fromStdString(fixtures + "/vhdx2g.vhdx");
    VhdInputDialog page;
    Scenario scenario;
    scenario.Step([&] { click(ControlWidget(page.m_hWnd, kBrowse)); });
    scenario.Step([&] {
        auto* dialog = ShownWindow<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        ASSERT_EQ(dialog->nameFilters().size(), 1);
        // The filter text ends in "(*vhdx)" while the type list below shows "(*.vhdx)", so the two
        // checks expect different strings.
        EXPECT_TRUE(dialog->nameFilters().first().endsWith(QStringLiteral("(*vhdx)"))) << dialog->nameFilters().first().toStdString();
        // The list of types shows the filter once, as its description.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), 1);
        EXPECT_EQ(types->itemText(0), QStringLiteral(".VHDX Files (*.vhdx)"));
        EXPECT_FALSE(IsWindowEnabled(page.m_hWnd));
        dialog->selectFile(image);
        // Accepting checks the file, as the dialog's Open button does.
        static_cast<QDialog*>(dialog)->accept();
    });
    scenario.Step([&] {
        EXPECT_EQ(ShownWindow<QFileDialog>(), nullptr);
        ASSERT_EQ(ShownWindow<QMessageBox>(), nullptr);
        // These statics show only once an image has been taken, which also proves the accept
        // reached the page.
        for (int id : kInformationStatics)
            EXPECT_TRUE(ControlWidget(page.m_hWnd, id)->isVisible()) << "static " << id;
        EXPECT_EQ(shownText(ControlWidget(page.m_hWnd, kPathEdit)), image);
        EXPECT_TRUE(shownText(ControlWidget(page.m_hWnd, kSizeValue)).endsWith(QStringLiteral(" MB")));
        expectWidgetsShowTheModel(page.m_hWnd);
        SaveScreenshot(Backend().WidgetOf(page.m_hWnd), "image_page_with_image");
        click(ControlWidget(page.m_hWnd, kNext));
    });
    scenario.Step([&] {
        // Next opens the scan-mode page in place of the image page.
        HWND scanMode = shownDialog(res::kScanModePage);
        ASSERT_NE(scanMode, nullptr);
        QWidget* window = Backend().WidgetOf(scanMode);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(Backend().WidgetOf(page.m_hWnd)->isVisible());
        const ui::DialogTemplate pageTemplate = res::ScanModePageTemplate(res::kCalvetherTemplates);
        EXPECT_EQ(window->size(), templatePixels({0, 0, pageTemplate.cx, pageTemplate.cy}).size());
        expectWidgetsShowTheModel(scanMode);
        SaveScreenshot(window, "scan_mode_page");
        // IDOK posted to the image page ends its DoModal with IDOK while the scan-mode page is
        // still showing.
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

// A box is wide enough for the desktop to show its whole caption, also
// when its text is short.
TEST_F(QtPages, AMessageBoxIsAsWideAsItsCaptionNeeds)
{
    // The caption is much longer than the text "work done", so the box's width has to come from
    // the caption.
    const std::wstring caption = L"Calvether, a caption much wider than the text of its box";
    Scenario scenario;
    scenario.Step([&] {
        QMessageBox* box = ShownWindow<QMessageBox>();
        ASSERT_NE(box, nullptr);
        // The width must cover both the backend's caption measure and the plain text advance of
        // the caption in the box's font.
        EXPECT_GE(box->width(), qtui::CaptionWidth(QString::fromStdWString(caption), box->style()));
        EXPECT_GE(box->width(), QFontMetrics(box->font()).horizontalAdvance(QString::fromStdWString(caption)));
        SaveScreenshot(box, "message_box_caption");
        click(box->button(QMessageBox::Ok));
    });
    // With no owner, MessageBoxW runs its own modal loop, and the step runs in that loop once the
    // box is waiting.
    EXPECT_EQ(scenario.Run([&] { return MessageBoxW(nullptr, L"work done", caption.c_str(), MB_ICONINFORMATION); }), IDOK);
}

TEST_F(QtPages, HelpMenuOpensTheAboutBoxWhichEnterDoesNotCloseButOkDoes)
{
    VhdInputDialog page;
    HWND about = nullptr;
    QPoint placed;
    Scenario scenario;
    scenario.Step([&] { click(ControlWidget(page.m_hWnd, res::kHelpButton)); });
    scenario.Step([&] {
        // The Help button opens its menu as a popup, so the active popup widget is where to look
        // for it.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QStringList expected;
        const ui::MenuTemplate helpMenu = res::HelpMenuTemplate();
        // The expected item texts are those of the first top-level item's popup in the help menu
        // template, in order.
        for (const ui::MenuItemTemplate& item : helpMenu.items.at(0).popup)
            expected << QString::fromStdWString(item.text);
        QStringList shown;
        QAction* aboutItem = nullptr;
        for (QAction* action : menu->actions()) {
            shown << action->text();
            if (action->text() == QStringLiteral("About"))
                aboutItem = action;
        }
        EXPECT_EQ(shown, expected);
        ASSERT_NE(aboutItem, nullptr);
        SaveScreenshot(menu, "help_menu");
        // The click goes to the About action's own rectangle in the menu.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(aboutItem).center());
    });
    scenario.Step([&] {
        about = shownDialog(res::kAboutBox);
        ASSERT_NE(about, nullptr);
        QWidget* window = Backend().WidgetOf(about);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QString::fromWCharArray(kProductCaption));
        const ui::DialogTemplate aboutTemplate = res::AboutBoxTemplate();
        EXPECT_EQ(window->size(), templatePixels({0, 0, aboutTemplate.cx, aboutTemplate.cy}).size());
        expectWidgetsShowTheModel(about);
        using namespace res::about_box;
        EXPECT_EQ(shownText(ControlWidget(about, kProductName)), QString::fromWCharArray(kProductCaption));
        // The box's own font: semibold Arial, 15 pixels high.
        const QFont font = ControlWidget(about, kProductName)->font();
        EXPECT_EQ(font.weight(), QFont::DemiBold);
        EXPECT_TRUE(font.families().contains(QStringLiteral("Arial")));
        EXPECT_EQ(ControlWidget(about, kWebSite)->toolTip(), QStringLiteral("Company website"));
        // The maker's picture at the template's place.
        const QRect picture = templatePixels(aboutTemplate.controls.at(0).rect);
        // The first control of the template is taken as the picture's place, and one point 30, 50
        // inside it is checked.
        expectPicture(window, picture.topLeft() + QPoint(30, 50), static_cast<int>(res::kMakerImage), {30, 50});
        EXPECT_FALSE(IsWindowEnabled(page.m_hWnd)) << "the About box is modal";
        SaveScreenshot(window, "about_box");
        // Both keys go to the OK button; the next step checks that neither closed the box.
        QTest::keyClick(ControlWidget(about, kOk), Qt::Key_Return);
        QTest::keyClick(ControlWidget(about, kOk), Qt::Key_Escape);
    });
    scenario.Step([&] {
        ASSERT_TRUE(IsWindow(about)) << "Enter or Escape closed the About box";
        // Dragged by its surface.
        QWidget* window = Backend().WidgetOf(about);
        placed = window->pos();
        // The press is 8 pixels in from the left and bottom edges, away from the controls, so the
        // drag moves the window by the mouse's 30, 20.
        const QPoint surface(8, window->height() - 8);
        QTest::mousePress(window, Qt::LeftButton, {}, surface);
        QTest::mouseMove(window, surface + QPoint(30, 20));
        QTest::mouseRelease(window, Qt::LeftButton, {}, surface + QPoint(30, 20));
        EXPECT_EQ(window->pos(), placed + QPoint(30, 20));
        click(ControlWidget(about, res::about_box::kOk));
    });
    scenario.Step([&] {
        EXPECT_FALSE(IsWindow(about));
        EXPECT_TRUE(IsWindowEnabled(page.m_hWnd));
        EXPECT_TRUE(Backend().WidgetOf(page.m_hWnd)->isVisible());
        // Posting IDOK ends the page's loop with IDOK.
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

// What a worker or a timer does reaches the widgets while the window waits
// for the user: the wait wakes for them.
std::function<void()> g_timerFired;

// The timer is killed before anything else, so the callback runs once even though SetTimer
// repeats.
void timerFired(HWND window, UINT, UINT_PTR id, DWORD)
{
    KillTimer(window, id);
    g_timerFired();
}

TEST_F(QtPages, AWorkersChangeAndATimerWakeTheWaitingWindow)
{
    using namespace res::image_page;
    VhdInputDialog page;
    std::thread worker;
    Scenario scenario;
    scenario.StepResumedBy([&](std::function<void()> resume) {
        // The worker changes the model from another thread and resumes from there; the test checks
        // that the waiting loop wakes and shows the change.
        worker = std::thread([&page, resume] {
            HWND value = GetDlgItem(page.m_hWnd, kVersionValue);
            SetWindowTextW(value, L"set by a worker");
            ShowWindow(value, SW_SHOW);
            resume();
        });
    });
    scenario.StepResumedBy([&](std::function<void()> resume) {
        // `resume` was called just before the worker ended, so this join waits at most for the
        // thread to exit.
        worker.join();
        QWidget* value = ControlWidget(page.m_hWnd, kVersionValue);
        EXPECT_EQ(shownText(value), QStringLiteral("set by a worker"));
        EXPECT_TRUE(value->isVisible());
        g_timerFired = resume;
        // The timer fires after 30 ms on the page and resumes the scenario from timerFired; the id
        // 7 is only the one KillTimer gets back.
        SetTimer(page.m_hWnd, 7, 30, timerFired);
    });
    scenario.Step([&] { PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
    // The thread is still joinable only when the second step never ran, for example after a
    // timeout.
    if (worker.joinable())
        worker.join();
}

// A dialog of the standard controls the pages have, which records what
// its controls tell it.
constexpr int kControlsDialog = 9100;
constexpr int kDigits = 10;
constexpr int kChoice = 11;
constexpr int kOption = 12;
constexpr int kFirstRadio = 13;
constexpr int kSecondRadio = 14;

class ControlsDialog : public CDialog {
public:
    ControlsDialog() : CDialog(kControlsDialog) {}

    // Holds one (control id, notification code) pair per WM_COMMAND that came from a control, in
    // the order received.
    std::vector<std::pair<int, UINT>> notices;  // (control, code)

protected:
    // The combo box starts on its first item and the first radio button checked, so the test's
    // input has something to move away from.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        for (const wchar_t* item : {L"first", L"second", L"third"})
            SendDlgItemMessage(kChoice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendDlgItemMessage(kChoice, CB_SETCURSEL, 0, 0);
        SendDlgItemMessage(kFirstRadio, BM_SETCHECK, BST_CHECKED, 0);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Only commands with a control handle are recorded; a posted IDOK with lParam 0 is not.
        if (lParam != 0)
            notices.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }

private:
    // The name hides the framework member, so these calls send to the child with that id directly.
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return SendMessageW(::GetDlgItem(m_hWnd, id), message, wParam, lParam);
    }
};

void registerControlsDialog()
{
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = kControlsDialog;
    t.caption = L"Controls";
    t.style = WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 200;
    t.cy = 120;
    t.fontFace = L"MS Shell Dlg";
    // The combo's 60 dialog units down include its open list; WS_GROUP on First makes First and
    // Second one radio group; ES_NUMBER makes the edit refuse anything but digits.
    t.controls = {
        {K::Edit, kDigits, L"", {10, 10, 100, 14}, ES_NUMBER},
        {K::ComboBox, kChoice, L"", {10, 30, 100, 60}},
        {K::CheckBox, kOption, L"Option", {10, 50, 100, 10}},
        {K::RadioButton, kFirstRadio, L"First", {10, 66, 60, 10}, WS_GROUP},
        {K::RadioButton, kSecondRadio, L"Second", {80, 66, 60, 10}},
        {K::PushButton, IDOK, L"OK", {140, 100, 50, 14}},
    };
    ui::RegisterDialogTemplate(t);
}

// Linear search for a matching id and code; order and duplicates do not matter.
bool heard(const std::vector<std::pair<int, UINT>>& notices, int id, UINT code)
{
    for (const auto& notice : notices)
        if (notice.first == id && notice.second == code)
            return true;
    return false;
}

} // namespace

TEST_F(QtPages, TypingChoosingAndClickingReachTheModelWhichDecidesWhatTheControlsShow)
{
    registerControlsDialog();
    ControlsDialog dialog;
    Scenario scenario;
    scenario.Step([&] {
        // An edit for digits keeps only the digits typed.
        QTest::keyClicks(ControlWidget(dialog.m_hWnd, kDigits), QStringLiteral("12a3"));
        // Down moves the selection from index 0 to 1, which is "second".
        QTest::keyClick(ControlWidget(dialog.m_hWnd, kChoice), Qt::Key_Down);
        click(ControlWidget(dialog.m_hWnd, kOption));
        // Clicking Second makes the model clear First, which the next step checks in both model
        // and widgets.
        click(ControlWidget(dialog.m_hWnd, kSecondRadio));
    });
    scenario.Step([&] {
        HWND digits = GetDlgItem(dialog.m_hWnd, kDigits);
        EXPECT_EQ(modelText(digits), QStringLiteral("123"));
        EXPECT_EQ(shownText(ControlWidget(dialog.m_hWnd, kDigits)), QStringLiteral("123"));
        EXPECT_TRUE(heard(dialog.notices, kDigits, EN_CHANGE));

        EXPECT_EQ(SendMessageW(GetDlgItem(dialog.m_hWnd, kChoice), CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(qobject_cast<QComboBox*>(ControlWidget(dialog.m_hWnd, kChoice))->currentText(), QStringLiteral("second"));
        EXPECT_TRUE(heard(dialog.notices, kChoice, CBN_SELCHANGE));

        EXPECT_EQ(SendMessageW(GetDlgItem(dialog.m_hWnd, kOption), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
        EXPECT_TRUE(qobject_cast<QCheckBox*>(ControlWidget(dialog.m_hWnd, kOption))->isChecked());
        EXPECT_TRUE(heard(dialog.notices, kOption, BN_CLICKED));

        // The model unchecks the group's other radio button, and the widgets follow.
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog.m_hWnd, kFirstRadio), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
        EXPECT_FALSE(qobject_cast<QRadioButton*>(ControlWidget(dialog.m_hWnd, kFirstRadio))->isChecked());
        EXPECT_TRUE(qobject_cast<QRadioButton*>(ControlWidget(dialog.m_hWnd, kSecondRadio))->isChecked());
        SaveScreenshot(Backend().WidgetOf(dialog.m_hWnd), "standard_controls");

        // A second click on the check box: the model unchecks it.
        click(ControlWidget(dialog.m_hWnd, kOption));
    });
    scenario.Step([&] {
        EXPECT_FALSE(qobject_cast<QCheckBox*>(ControlWidget(dialog.m_hWnd, kOption))->isChecked());
        // OK ends DoModal with IDOK.
        click(ControlWidget(dialog.m_hWnd, IDOK));
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(dialog.DoModal()); }), IDOK);
}

TEST_F(QtPages, TheFolderBrowserGivesTheChosenFolder)
{
    const QString folder = QDir::tempPath();
    VhdInputDialog page;
    std::wstring chosen;
    bool answered = false;
    Scenario scenario;
    scenario.Step([&] {
        // The folder browser is modal, so it is started as posted input: the step returns at once,
        // and the next step runs once the browser's own loop waits.
        ui::PostInput([&] {
            BROWSEINFOW info;
            info.hwndOwner = page.m_hWnd;
            info.lpszTitle = L"Choose a folder";
            info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
            PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
            // `answered` records only whether a list came back; the path is copied only when it
            // converts.
            answered = list != nullptr;
            wchar_t path[MAX_PATH] = {};
            if (list != nullptr && SHGetPathFromIDListW(list, path))
                chosen = path;
            // CoTaskMemFree does nothing when given nullptr, so this also covers a cancelled
            // browser.
            CoTaskMemFree(list);
        });
    });
    scenario.Step([&] {
        auto* dialog = ShownWindow<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose a folder"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_FALSE(IsWindowEnabled(page.m_hWnd));
        dialog->selectFile(folder);
        static_cast<QDialog*>(dialog)->accept();
    });
    scenario.Step([&] {
        EXPECT_TRUE(answered);
        // The folder returned must equal the chosen one exactly, not just point to the same place.
        EXPECT_EQ(QString::fromStdWString(chosen), folder);
        EXPECT_TRUE(IsWindowEnabled(page.m_hWnd));
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

// An image that the volume list page cannot open: each Next from the
// scan-mode page shows the reader's and the page's boxes over the page
// the user sees, the volume list page then stands exactly where the
// scan-mode page stood, and Back puts the scan-mode page there again, ten
// times over.
TEST_F(QtPages, TenRoundTripsThroughARefusedImageLeaveThePageWhereItWas)
{
    namespace vl = res::volume_list_page;
    const std::string fixtures = fixtures::Ensure("vhdx_images.sh");
    ASSERT_FALSE(fixtures.empty());
    // The test works on its own copy so that removing it later leaves the shared fixture in place.
    const QString image = QDir(QString::fromStdString(fixtures)).filePath(QStringLiteral("refused-round-trips.vhdx"));
    // QFile::copy does not overwrite, so a copy left from an earlier run is removed first.
    QFile::remove(image);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(fixtures + "/vhdx2g.vhdx"), image));
    VhdInputDialog page;
    HWND scanMode = nullptr;
    QRect place;
    Scenario scenario;
    chooseImage(scenario, page, image);
    scenario.Step([&] { click(ControlWidget(page.m_hWnd, res::image_page::kNext)); });
    scenario.Step([&] {
        scanMode = shownDialog(res::kScanModePage);
        ASSERT_NE(scanMode, nullptr);
        // The scan-mode page's geometry at this point is what every trip must come back to.
        place = Backend().WidgetOf(scanMode)->geometry();
        // From here on the image cannot be opened.
        ASSERT_TRUE(QFile::remove(image));
    });
    // Each trip adds five steps (Next, two boxes, the volume list, Back), fifty in all, which is
    // why Run gets 60 seconds.
    for (int trip = 0; trip < 10; ++trip) {
        scenario.Step([&] { click(ControlWidget(scanMode, res::scan_mode_page::kNext)); });
        // The two boxes come one after another in this order, each dismissed with OK before the
        // next is expected.
        for (const QString& text : {QStringLiteral("invalid handle ..."), QStringLiteral("File not opened..")}) {
            scenario.Step([&, text, trip] {
                QMessageBox* box = ShownWindow<QMessageBox>();
                ASSERT_NE(box, nullptr) << "trip " << trip;
                EXPECT_EQ(box->text(), text);
                // Over the page the user sees, whose box it is or not.
                const QPoint off = box->frameGeometry().center() - Backend().WidgetOf(scanMode)->frameGeometry().center();
                EXPECT_LE(off.manhattanLength(), 4) << text.toStdString() << ", trip " << trip;
                click(box->button(QMessageBox::Ok));
            });
        }
        scenario.Step([&, trip] {
            const HWND volumeList = shownDialog(res::kVolumeListPage);
            ASSERT_NE(volumeList, nullptr);
            EXPECT_EQ(Backend().WidgetOf(volumeList)->geometry(), place) << "trip " << trip;
            click(ControlWidget(volumeList, vl::kBack));
        });
        scenario.Step([&, trip] {
            ASSERT_EQ(shownDialog(res::kScanModePage), scanMode);
            EXPECT_EQ(Backend().WidgetOf(scanMode)->geometry(), place) << "trip " << trip;
        });
    }
    // Posting IDOK to the scan-mode page ends the image page's DoModal, which returns -1 here.
    scenario.Step([&] { PostMessageW(scanMode, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }, std::chrono::seconds(60)), -1);
    // The copied image was removed inside the run; this removes it too in case the run stopped
    // before that.
    QFile::remove(image);
}

// The volume list page after the standard scan of a partitioned disk, and
// the recovery-mode page for its NTFS volume.
TEST_F(QtPages, VolumeListAndRecoveryModePagesShowTheModel)
{
    namespace vl = res::volume_list_page;
    namespace rm = res::recovery_mode_page;
    ASSERT_FALSE(fixtures::Ensure("partitioned_disks.sh").empty());
    const QString image = QString::fromStdString(fixtures::Path("mbr.vhdx"));
    VhdInputDialog page;
    HWND volumeList = nullptr;
    Scenario scenario;
    chooseImage(scenario, page, image);
    scenario.Step([&] { click(ControlWidget(page.m_hWnd, res::image_page::kNext)); });
    scenario.Step([&] {
        const HWND scanMode = shownDialog(res::kScanModePage);
        ASSERT_NE(scanMode, nullptr);
        click(ControlWidget(scanMode, res::scan_mode_page::kNext));
    });
    scenario.Step([&] {
        volumeList = shownDialog(res::kVolumeListPage);
        ASSERT_NE(volumeList, nullptr);
        QWidget* window = Backend().WidgetOf(volumeList);
        EXPECT_EQ(window->windowTitle(), QString::fromWCharArray(kProductCaption));
        expectWidgetsShowTheModel(volumeList);
        // The list has five rows for this disk, and the start spin is made of two arrow buttons.
        EXPECT_EQ(SendMessageW(GetDlgItem(volumeList, vl::kList), LVM_GETITEMCOUNT, 0, 0), 5);
        EXPECT_EQ(ControlWidget(volumeList, vl::kStartSpin)->findChildren<QToolButton*>().size(), 2);
        SaveScreenshot(window, "volume_list_page");
        // A click on the first volume's row, where the model has it.
        const std::vector<ui::ListRow> rows = ui::VisibleListRows(GetDlgItem(volumeList, vl::kList));
        ASSERT_EQ(rows.size(), 5u);
        // The click goes to the middle of the first row's second cell, as the model lays it out.
        const RECT& cell = rows[0].cells.at(1);
        QTest::mouseClick(ControlWidget(volumeList, vl::kList), Qt::LeftButton, {},
                          QPoint(static_cast<int>(cell.left + cell.right) / 2, static_cast<int>(cell.top + cell.bottom) / 2));
    });
    scenario.Step([&] {
        // The selected volume is index 0 and the file-system list shows NTFS.
        EXPECT_EQ(shownText(ControlWidget(volumeList, vl::kSelectedVolume)), QStringLiteral("0"));
        EXPECT_EQ(qobject_cast<QComboBox*>(ControlWidget(volumeList, vl::kFileSystem))->currentText(), QStringLiteral("NTFS"));
        // The custom settings on, one step up.
        click(ControlWidget(volumeList, vl::kCustomSettings));
    });
    scenario.Step([&] {
        const auto arrows = ControlWidget(volumeList, vl::kStartSpin)->findChildren<QToolButton*>();
        ASSERT_EQ(arrows.size(), 2);
        EXPECT_TRUE(arrows.front()->isEnabled());
        // The arrows' order among the children is not relied on: whichever one has the up arrow is
        // clicked.
        click(arrows.front()->arrowType() == Qt::UpArrow ? arrows.front() : arrows.back());
    });
    scenario.Step([&] {
        // These are the start and end sectors after one step up.
        EXPECT_EQ(shownText(ControlWidget(volumeList, vl::kStartSector)), QStringLiteral("2049"));
        EXPECT_EQ(shownText(ControlWidget(volumeList, vl::kEndSector)), QStringLiteral("34815"));
        SaveScreenshot(Backend().WidgetOf(volumeList), "volume_list_page_custom");
        // The second click turns the custom settings off again before Next.
        click(ControlWidget(volumeList, vl::kCustomSettings));
    });
    scenario.Step([&] { click(ControlWidget(volumeList, vl::kNext)); });
    scenario.Step([&] {
        const HWND modePage = shownDialog(res::kRecoveryModePage);
        ASSERT_NE(modePage, nullptr);
        expectWidgetsShowTheModel(modePage);
        auto* standard = qobject_cast<QRadioButton*>(ControlWidget(modePage, rm::kStandard));
        ASSERT_NE(standard, nullptr);
        EXPECT_TRUE(standard->isChecked());
        // For an NTFS volume, the deep mode is shown and Standard starts checked.
        EXPECT_TRUE(ControlWidget(modePage, rm::kDeep)->isVisible()) << "NTFS has the deep mode";
        click(ControlWidget(modePage, rm::kDeep));
    });
    scenario.Step([&] {
        const HWND modePage = shownDialog(res::kRecoveryModePage);
        ASSERT_NE(modePage, nullptr);
        EXPECT_TRUE(qobject_cast<QRadioButton*>(ControlWidget(modePage, rm::kDeep))->isChecked());
        EXPECT_FALSE(qobject_cast<QRadioButton*>(ControlWidget(modePage, rm::kStandard))->isChecked());
        SaveScreenshot(Backend().WidgetOf(modePage), "recovery_mode_page");
        // The page's exit action ends the image page's loop.
        PostMessageW(modePage, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // Posting IDOK to the recovery-mode page ends the image page's DoModal, which returns -1.
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), -1);
}
