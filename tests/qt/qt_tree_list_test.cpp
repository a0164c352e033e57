// The check-box tree and the file list with its header box, shown by the
// Qt backend on the offscreen platform: what they paint comes from the
// model (check-box images, icons, red labels, expand buttons, header
// image), and clicks, keys and the wheel on their widgets reach the model
// at the same points, so the model's hit test decides what was hit.
#include "qt_scenario.h"

#include "wizard/app_globals.h"
#include "wizard/controls/check_list_ctrl.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/controls/shell_file_info.h"

#include "platform/backend/qt/image_list_drawing.h"
#include "platform/backend/qt/item_painting.h"
#include "platform/backend/qt/model_access.h"
#include "platform/framework/afxwin.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window_system.h"
#include "resources/application_resources.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <thread>

namespace {

using qt_test::Backend;
using qt_test::SaveScreenshot;
using qt_test::Scenario;

constexpr int kPageDialog = 9120;
constexpr int kTree = 1042;
constexpr int kList = 1268;
constexpr const wchar_t* kPlaceholder = L"..DUMY..";
constexpr const wchar_t* kLongName = L"WWWWWWWWWWWWWWWWWWWWWWWWW.txt";
constexpr const wchar_t* kLongPath = L"ROOT\\dir58\\sub-folder-with-a-long-name\\report.txt";

// A page with the tree and the list set up as the results page sets them
// up; folders are filled when first expanded, by the placeholder rule.
class ResultsLikePage : public CDialog {
public:
    ResultsLikePage() : CDialog(kPageDialog) {}

    CCheckTreeCtrl tree;
    CCheckListCtrl list;
    std::map<std::wstring, std::vector<std::wstring>> folders;
    std::vector<HTREEITEM> labelClicks;
    std::vector<HTREEITEM> checkClicks;
    int fills = 0;
    std::function<void(ResultsLikePage&)> fill;

    HTREEITEM AddEntry(const std::wstring& text, HTREEITEM parent)
    {
        const bool folder = folders.count(text) != 0;
        const int icon = folder ? CShellFileInfo::GetFolderIconIndex() : CShellFileInfo::GetFileIconIndex(text, TRUE);
        HTREEITEM item = tree.InsertItem(text.c_str(), icon, icon, parent);
        if (folder && !folders[text].empty())
            tree.InsertItem(kPlaceholder, 1, 1, item);
        return item;
    }

protected:
    void DoDataExchange(CDataExchange* exchange) override
    {
        CDialog::DoDataExchange(exchange);
        DDX_Control(exchange, kTree, tree);
        DDX_Control(exchange, kList, list);
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        tree.Initialize();
        tree.checkPropagation = TRUE;
        tree.showImages = TRUE;
        tree.readOnly = FALSE;
        CImageList system;
        system.Attach(CShellFileInfo::GetSystemImageList());
        tree.SetImageList(&system, TVSIL_NORMAL);
        system.Detach();
        tree.toolTips = FALSE;
        list.InsertColumn(0, L"File(s) List", LVCFMT_LEFT, 110);
        list.InsertColumn(1, L"Creation Time", LVCFMT_LEFT, 80);
        list.InsertColumn(2, L"Size", LVCFMT_LEFT, 80);
        list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT |
                              LVS_EX_INFOTIP);
        list.InitHeaderCheckBox();
        if (fill)
            fill(*this);
        return TRUE;
    }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_TREE_LABELCLICK)
            labelClicks.push_back(reinterpret_cast<HTREEITEM>(lParam));
        if (message == g_checkTreeCheckboxClicked)
            checkClicks.push_back(reinterpret_cast<const TreeNotifyInfo*>(wParam)->item);
        if (message == WM_NOTIFY) {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->idFrom == kTree && header->code == TVN_ITEMEXPANDINGW)
                fillFolder(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
        }
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }

private:
    void fillFolder(HTREEITEM item)
    {
        const HTREEITEM first = tree.GetChildItem(item);
        if (first == nullptr || tree.GetItemText(first) != CString(kPlaceholder))
            return;
        tree.DeleteItem(first);
        ++fills;
        for (const std::wstring& child : folders[tree.GetItemText(item).GetString()])
            AddEntry(child, item);
    }
};

void registerPage()
{
    using K = ui::ControlKind;
    RegisterCheckTreeMessages();
    if (g_hThemeDll == nullptr)
        LoadThemeLibrary();
    res::RegisterApplicationResources();
    ui::DialogTemplate t;
    t.id = kPageDialog;
    t.caption = L"Results";
    t.style = WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 360;
    t.cy = 160;
    t.fontFace = L"MS Shell Dlg";
    t.controls = {
        {K::TreeView, kTree, L"", {5, 5, 150, 150}, TVS_HASBUTTONS | TVS_HASLINES | TVS_CHECKBOXES | WS_HSCROLL},
        {K::ListView, kList, L"", {160, 5, 195, 150}, LVS_SHOWSELALWAYS | LVS_ALIGNLEFT},
    };
    ui::RegisterDialogTemplate(t);
}

// ROOT
//   Docs (a folder not filled yet: a.txt, b.pdf)
//   notes.txt, photo.jpg, deleted.doc (red), the long name
void fillSample(ResultsLikePage& page)
{
    page.folders = {{L"ROOT", {}}, {L"Docs", {L"a.txt", L"b.pdf"}}};
    const int folder = CShellFileInfo::GetFolderIconIndex();
    HTREEITEM root = page.tree.InsertItem(L"ROOT", folder, folder, TVI_ROOT);
    for (const wchar_t* name : {L"Docs", L"notes.txt", L"photo.jpg", L"deleted.doc", kLongName}) {
        HTREEITEM item = page.AddEntry(name, root);
        if (std::wstring(name) == L"deleted.doc")
            page.tree.SetItemTextColor(item);
    }
    page.tree.Expand(root, TVE_EXPAND);
    int row = 0;
    for (const wchar_t* name : {L"notes.txt", L"photo.jpg", L"deleted.doc"}) {
        page.list.InsertItem(row, name);
        page.list.SetItemText(row, 2, L"1.00 KB");
        ++row;
    }
}

HTREEITEM itemAt(HWND tree, const std::vector<std::wstring>& path)
{
    HTREEITEM item = nullptr;
    HTREEITEM level = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (const std::wstring& name : path) {
        item = nullptr;
        for (HTREEITEM x = level; x != nullptr;
             x = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(x)))) {
            wchar_t text[260] = {};
            TVITEMW get;
            get.mask = TVIF_TEXT;
            get.hItem = x;
            get.pszText = text;
            get.cchTextMax = 260;
            SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
            if (name == text) {
                item = x;
                break;
            }
        }
        if (item == nullptr)
            return nullptr;
        level = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    }
    return item;
}

ui::TreeRow rowOf(HWND tree, HTREEITEM item)
{
    for (const ui::TreeRow& row : ui::VisibleTreeRows(tree))
        if (row.item == item)
            return row;
    ADD_FAILURE() << "the item is not shown";
    return {};
}

QPoint centre(const RECT& r) { return QPoint(static_cast<int>(r.left + r.right) / 2, static_cast<int>(r.top + r.bottom) / 2); }

QRect area(const RECT& r)
{
    return QRect(static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                 static_cast<int>(r.bottom - r.top));
}

int countPixels(const QImage& shot, const QRect& where, const std::function<bool(QRgb)>& wanted)
{
    int count = 0;
    const QRect inside = where.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += wanted(shot.pixel(x, y)) ? 1 : 0;
    return count;
}

bool reddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110; }

// The opaque pixels of an image list's image where the view must have
// drawn it: centred in `place`. The control's one-pixel border lies over
// the edge of its client area and is left out.
void expectImageDrawn(const QImage& shot, HIMAGELIST list, int index, const QRect& place, const char* what)
{
    const QRect inside = shot.rect().adjusted(1, 1, -1, -1);
    ui::ImageListImage image;
    ASSERT_TRUE(ui::GetImageListImage(list, index, image)) << what;
    ASSERT_TRUE(image.iconName.empty()) << what;
    const QPoint origin(place.x() + (place.width() - image.width) / 2, place.y() + (place.height() - image.height) / 2);
    int compared = 0;
    int different = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            if ((pixel >> 24) != 0xFF || !inside.contains(origin + QPoint(x, y)))
                continue;
            ++compared;
            different += shot.pixel(origin + QPoint(x, y)) != pixel ? 1 : 0;
        }
    }
    EXPECT_GT(compared, image.width * image.height / 4) << what;
    EXPECT_EQ(different, 0) << what << ": pixels that differ from image " << index;
}

int treeState(HWND tree, HTREEITEM item)
{
    return static_cast<int>(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK) >> 12);
}

int listCheck(HWND list, int row)
{
    return static_cast<int>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) >> 12);
}

int headerImage(HWND list)
{
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    HDITEMW item;
    item.mask = HDI_IMAGE;
    SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

class QtTreeAndList : public ::testing::Test {
protected:
    void SetUp() override
    {
        Backend();
        registerPage();
    }
};

TEST_F(QtTreeAndList, TheTreeIsDrawnFromTheModel)
{
    ResultsLikePage page;
    page.fill = fillSample;
    Scenario scenario;
    scenario.Step([&] {
        HWND tree = GetDlgItem(page.m_hWnd, kTree);
        QWidget* view = Backend().WidgetOf(tree);
        ASSERT_NE(view, nullptr);
        const QImage shot = view->grab().toImage();
        SaveScreenshot(Backend().WidgetOf(page.m_hWnd), "results_tree_and_list");
        const ui::TreeLook look = ui::GetTreeLook(tree);
        const QRgb background = shot.pixel(view->width() - 3, view->height() / 2);

        // Each check box is the strip's cell the model names for the item.
        for (const std::vector<std::wstring>& path :
             {std::vector<std::wstring>{L"ROOT"}, {L"ROOT", L"Docs"}, {L"ROOT", L"deleted.doc"}}) {
            const ui::TreeRow row = rowOf(tree, itemAt(tree, path));
            expectImageDrawn(shot, look.stateImages, row.stateImage, area(row.stateIcon),
                             QString::fromStdWString(path.back()).toUtf8().constData());
        }
        // The deleted entry's label is red, the others' are not.
        const ui::TreeRow deleted = rowOf(tree, itemAt(tree, {L"ROOT", L"deleted.doc"}));
        EXPECT_GT(countPixels(shot, area(deleted.label), reddish), 5);
        const ui::TreeRow notes = rowOf(tree, itemAt(tree, {L"ROOT", L"notes.txt"}));
        EXPECT_EQ(countPixels(shot, area(notes.label), reddish), 0);
        EXPECT_GT(countPixels(shot, area(notes.label), [&](QRgb p) { return p != background; }), 5);
        // Icons stand where the model puts them.
        EXPECT_GT(countPixels(shot, area(notes.icon), [&](QRgb p) { return p != background; }), 10);

        // The folder not filled yet has a button with a plus; the files have
        // none.
        const ui::TreeRow docs = rowOf(tree, itemAt(tree, {L"ROOT", L"Docs"}));
        ASSERT_GT(docs.button.right, docs.button.left);
        EXPECT_EQ(notes.button.right, notes.button.left);
        const QRect button = area(docs.button);
        const QRgb ink = view->palette().color(QPalette::Text).rgb();
        EXPECT_EQ(shot.pixel(button.center()), ink);
        EXPECT_EQ(shot.pixel(button.center() + QPoint(0, -2)), ink) << "the plus of a collapsed folder";

        // Labels keep their natural width: the model measures them with
        // the font the widget draws them in, so none is squeezed, and the
        // text reaches the label's end, where the model's hit test ends.
        const QFontMetrics metrics(view->font());
        for (const std::vector<std::wstring>& path : {std::vector<std::wstring>{L"ROOT"},
                                                      {L"ROOT", L"notes.txt"},
                                                      {L"ROOT", L"deleted.doc"},
                                                      {L"ROOT", std::wstring(kLongName)}}) {
            SCOPED_TRACE(QString::fromStdWString(path.back()).toStdString());
            const QString text = QString::fromStdWString(path.back());
            const QRect label = area(rowOf(tree, itemAt(tree, path)).label);
            EXPECT_EQ(label.width(), static_cast<int>(std::ceil(QFontMetricsF(view->font()).horizontalAdvance(text))) + 6);
            EXPECT_EQ(metrics.elidedText(text, Qt::ElideRight, label.width() - 6).toStdString(), text.toStdString())
                << "a label is drawn whole";
            int inkRight = -1;
            const QRect seen = label.intersected(shot.rect());
            for (int x = seen.left(); x <= seen.right(); ++x)
                for (int y = seen.top(); y <= seen.bottom(); ++y)
                    if (shot.pixel(x, y) != background)
                        inkRight = x;
            EXPECT_GE(inkRight, std::min(label.right(), seen.right()) - 3 - metrics.averageCharWidth())
                << "the text is drawn at its width";
        }

        // A long label stays inside the rectangle the model hit-tests.
        const ui::TreeRow longRow = rowOf(tree, itemAt(tree, {L"ROOT", kLongName}));
        EXPECT_GT(countPixels(shot, area(longRow.label), [&](QRgb p) { return p != background; }), 20);
        const QRect beyond(static_cast<int>(longRow.label.right), static_cast<int>(longRow.label.top), 40,
                           static_cast<int>(longRow.label.bottom - longRow.label.top));
        EXPECT_EQ(countPixels(shot, beyond, [&](QRgb p) { return p != background; }), 0);

        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

TEST_F(QtTreeAndList, ClicksOnTheTreeLandWhereTheModelHitTests)
{
    ResultsLikePage page;
    page.fill = fillSample;
    HWND tree = nullptr;
    QWidget* view = nullptr;
    HTREEITEM notes = nullptr;
    HTREEITEM photo = nullptr;
    HTREEITEM docs = nullptr;
    Scenario scenario;
    scenario.Step([&] {
        tree = GetDlgItem(page.m_hWnd, kTree);
        view = Backend().WidgetOf(tree);
        // The window is the active one, so a click gives the tree the focus.
        QApplication::setActiveWindow(view->window());
        notes = itemAt(tree, {L"ROOT", L"notes.txt"});
        photo = itemAt(tree, {L"ROOT", L"photo.jpg"});
        docs = itemAt(tree, {L"ROOT", L"Docs"});
        EXPECT_EQ(treeState(tree, notes), 1);
        QTest::mouseClick(view, Qt::LeftButton, {}, centre(rowOf(tree, notes).stateIcon));
    });
    scenario.Step([&] {
        EXPECT_TRUE(page.tree.GetCheck(notes));
        EXPECT_EQ(treeState(tree, notes) & 7, 2);
        EXPECT_EQ(page.checkClicks, std::vector<HTREEITEM>{notes});
        EXPECT_TRUE(page.labelClicks.empty()) << "a click on the check box is no label click";
        // The view shows the cell the model now names (checked, hot).
        const ui::TreeRow row = rowOf(tree, notes);
        expectImageDrawn(view->grab().toImage(), ui::GetTreeLook(tree).stateImages, row.stateImage, area(row.stateIcon),
                         "notes.txt checked");
        QTest::mouseClick(view, Qt::LeftButton, {}, centre(rowOf(tree, photo).label));
    });
    scenario.Step([&] {
        EXPECT_EQ(page.labelClicks, std::vector<HTREEITEM>{photo});
        EXPECT_EQ(page.tree.GetSelectedItem(), photo);
        EXPECT_FALSE(page.tree.GetCheck(photo));
        // The selected label is highlighted over the model's label rectangle.
        const ui::TreeRow row = rowOf(tree, photo);
        const QImage shot = view->grab().toImage();
        const QRgb highlight = view->palette().color(view->hasFocus() ? QPalette::Active : QPalette::Inactive,
                                                     QPalette::Highlight).rgb();
        EXPECT_EQ(shot.pixel(static_cast<int>(row.label.left) + 1, static_cast<int>(row.label.top) + 1), highlight);
        EXPECT_EQ(shot.pixel(static_cast<int>(row.label.right) - 2, static_cast<int>(row.label.top) + 1), highlight);
        EXPECT_NE(shot.pixel(static_cast<int>(row.label.right) + 2, static_cast<int>(row.label.top) + 1), highlight);
        // Right of the label is no label for the model.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(static_cast<int>(row.label.right) + 4, centre(row.label).y()));
    });
    scenario.Step([&] {
        EXPECT_EQ(page.labelClicks.size(), 1u);
        // The folder's button fills it, once.
        QTest::mouseClick(view, Qt::LeftButton, {}, centre(rowOf(tree, docs).button));
    });
    scenario.Step([&] {
        EXPECT_EQ(page.fills, 1);
        HTREEITEM a = itemAt(tree, {L"ROOT", L"Docs", L"a.txt"});
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(itemAt(tree, {L"ROOT", L"Docs", kPlaceholder}), nullptr);
        // The child is drawn in its row, indented a level further, with
        // its own check box.
        const ui::TreeRow child = rowOf(tree, a);
        EXPECT_EQ(child.level, 2);
        expectImageDrawn(view->grab().toImage(), ui::GetTreeLook(tree).stateImages, child.stateImage,
                         area(child.stateIcon), "a.txt");
        SaveScreenshot(view, "results_tree_expanded");
        QTest::mouseClick(view, Qt::LeftButton, {}, centre(rowOf(tree, docs).button));
    });
    scenario.Step([&] {
        EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(docs), TVIS_EXPANDED), 0);
        QTest::mouseClick(view, Qt::LeftButton, {}, centre(rowOf(tree, docs).button));
    });
    scenario.Step([&] {
        EXPECT_EQ(page.fills, 1) << "a folder is filled once";
        std::vector<std::wstring> children;
        for (HTREEITEM c = page.tree.GetChildItem(docs); c != nullptr; c = page.tree.GetNextSiblingItem(c))
            children.push_back(page.tree.GetItemText(c).GetString());
        EXPECT_EQ(children, (std::vector<std::wstring>{L"a.txt", L"b.pdf"}));
        // The keyboard: the tree has the focus from the clicks; Down moves
        // the selection, the space bar checks it.
        EXPECT_TRUE(view->hasFocus());
        page.tree.SelectItem(photo);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Space);
    });
    scenario.Step([&] {
        HTREEITEM deleted = itemAt(tree, {L"ROOT", L"deleted.doc"});
        EXPECT_EQ(page.tree.GetSelectedItem(), deleted);
        EXPECT_TRUE(page.tree.GetCheck(deleted));
        // A right click selects the item under the pointer.
        QTest::mouseClick(view, Qt::RightButton, {}, centre(rowOf(tree, notes).label));
    });
    scenario.Step([&] {
        EXPECT_EQ(page.tree.GetSelectedItem(), notes);
        // A double click on an expanded folder's label collapses it.
        ASSERT_NE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(docs), TVIS_EXPANDED), 0);
        // The first press and release of a double click come as a click.
        const QPoint label = centre(rowOf(tree, docs).label);
        QTest::mouseClick(view, Qt::LeftButton, {}, label);
        QTest::mouseDClick(view, Qt::LeftButton, {}, label);
    });
    scenario.Step([&] {
        EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(docs), TVIS_EXPANDED), 0);
        EXPECT_EQ(page.tree.GetSelectedItem(), docs);
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

TEST_F(QtTreeAndList, TheWheelAndTheScrollBarScrollTheModel)
{
    ResultsLikePage page;
    page.fill = [](ResultsLikePage& p) {
        const int folder = CShellFileInfo::GetFolderIconIndex();
        HTREEITEM root = p.tree.InsertItem(L"ROOT", folder, folder, TVI_ROOT);
        for (int i = 0; i < 60; ++i)
            p.tree.InsertItem((L"file" + std::to_wstring(i) + L".txt").c_str(), 1, 1, root);
        p.tree.Expand(root, TVE_EXPAND);
    };
    HWND tree = nullptr;
    QWidget* view = nullptr;
    Scenario scenario;
    scenario.Step([&] {
        tree = GetDlgItem(page.m_hWnd, kTree);
        view = Backend().WidgetOf(tree);
        view->grab();
        auto* bar = view->findChild<QScrollBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->orientation() == Qt::Vertical && !bar->isHidden());
        const ui::TreeLook look = ui::GetTreeLook(tree);
        EXPECT_EQ(bar->maximum(), look.rowCount - view->height() / look.itemHeight);
        EXPECT_EQ(bar->value(), 0);
        // One notch down.
        QWheelEvent wheel(QPointF(20, 20), view->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
    });
    scenario.Step([&] {
        const int lines = QApplication::wheelScrollLines();
        EXPECT_EQ(ui::GetTreeLook(tree).topRow, lines);
        view->grab();
        QScrollBar* bar = nullptr;
        for (QScrollBar* b : view->findChildren<QScrollBar*>())
            if (b->orientation() == Qt::Vertical)
                bar = b;
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), lines);
        // The first row drawn is the model's first row shown.
        const std::vector<ui::TreeRow> rows = ui::VisibleTreeRows(tree);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().row.top, 0);
        // The user drags the bar to the end.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    });
    scenario.Step([&] {
        const ui::TreeLook look = ui::GetTreeLook(tree);
        EXPECT_EQ(look.topRow, look.rowCount - view->height() / look.itemHeight);
        const std::vector<ui::TreeRow> rows = ui::VisibleTreeRows(tree);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(page.tree.GetItemText(rows.back().item), CString(L"file59.txt"));
        SaveScreenshot(view, "results_tree_scrolled");
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

QScrollBar* barOf(QWidget* view, Qt::Orientation orientation)
{
    for (QScrollBar* bar : view->findChildren<QScrollBar*>())
        if (bar->orientation() == orientation)
            return bar;
    ADD_FAILURE() << "no bar of that orientation";
    return nullptr;
}

// Where the bar's style draws its thumb and its arrow at the end.
QRect scrollBarPart(QScrollBar* bar, QStyle::SubControl part)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = false;
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// Pixels of `shot` inside `where` that have one of `colours`.
int countColours(const QImage& shot, const QRect& where, const std::vector<QRgb>& colours)
{
    return countPixels(shot, where, [&](QRgb p) { return std::find(colours.begin(), colours.end(), p) != colours.end(); });
}

// The page keys on the widgets: in the tree and in the list, Page Down
// selects the last row in view and then the row a page further, which the
// view and its bar follow; Page Up goes back to the first row in view; in
// the list Home and End select its ends.
TEST_F(QtTreeAndList, ThePageKeysPageThroughTheTreeAndTheList)
{
    ResultsLikePage page;
    std::vector<HTREEITEM> items;
    page.fill = [&](ResultsLikePage& p) {
        const int folder = CShellFileInfo::GetFolderIconIndex();
        items.push_back(p.tree.InsertItem(L"ROOT", folder, folder, TVI_ROOT));
        for (int i = 0; i < 60; ++i)
            items.push_back(p.tree.InsertItem((L"file" + std::to_wstring(i) + L".txt").c_str(), 1, 1, items.front()));
        p.tree.Expand(items.front(), TVE_EXPAND);
        for (int row = 0; row < 40; ++row)
            p.list.InsertItem(row, (L"file" + std::to_wstring(row) + L".txt").c_str());
    };
    HWND tree = nullptr;
    HWND list = nullptr;
    QWidget* treeView = nullptr;
    QWidget* listView = nullptr;
    int treePage = 0;
    int listPage = 0;
    Scenario scenario;
    scenario.Step([&] {
        tree = GetDlgItem(page.m_hWnd, kTree);
        list = GetDlgItem(page.m_hWnd, kList);
        treeView = Backend().WidgetOf(tree);
        listView = Backend().WidgetOf(list);
        QApplication::setActiveWindow(treeView->window());
        treePage = ui::GetTreeLook(tree).pageRows;
        ASSERT_GE(treePage, 3);
        QTest::mouseClick(treeView, Qt::LeftButton, {}, centre(rowOf(tree, items.front()).label));
        QTest::keyClick(treeView, Qt::Key_PageDown);
        QTest::keyClick(treeView, Qt::Key_PageDown);
    });
    scenario.Step([&] {
        EXPECT_EQ(page.tree.GetSelectedItem(), items.at(static_cast<std::size_t>(2 * (treePage - 1))));
        const ui::TreeLook look = ui::GetTreeLook(tree);
        EXPECT_EQ(look.topRow, treePage - 1) << "the row it left is the first in view";
        treeView->grab();
        EXPECT_EQ(barOf(treeView, Qt::Vertical)->value(), look.topRow);
        QTest::keyClick(treeView, Qt::Key_PageUp);
    });
    scenario.Step([&] {
        EXPECT_EQ(page.tree.GetSelectedItem(), items.at(static_cast<std::size_t>(treePage - 1)));
        EXPECT_EQ(ui::GetTreeLook(tree).topRow, treePage - 1);
        listPage = ui::GetListLook(list).pageRows;
        ASSERT_GE(listPage, 3);
        QTest::mouseClick(listView, Qt::LeftButton, {}, centre(ui::VisibleListRows(list).at(0).cells.at(1)));
        QTest::keyClick(listView, Qt::Key_PageDown);
        QTest::keyClick(listView, Qt::Key_PageDown);
    });
    scenario.Step([&] {
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2 * (listPage - 1));
        const ui::ListLook look = ui::GetListLook(list);
        EXPECT_EQ(look.topIndex, listPage - 1);
        listView->grab();
        EXPECT_EQ(barOf(listView, Qt::Vertical)->value(), look.topIndex);
        QTest::keyClick(listView, Qt::Key_End);
    });
    scenario.Step([&] {
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 39);
        const ui::ListLook look = ui::GetListLook(list);
        EXPECT_EQ(look.topIndex, 40 - look.pageRows);
        listView->grab();
        EXPECT_EQ(barOf(listView, Qt::Vertical)->value(), look.topIndex);
        SaveScreenshot(listView, "results_file_list_after_end");
        QTest::keyClick(listView, Qt::Key_Home);
    });
    scenario.Step([&] {
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
        EXPECT_EQ(ui::GetListLook(list).topIndex, 0);
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

// One root item more than the tree has room for once the horizontal bar
// that the long last name brings takes its room: both bars show, the last
// row is reached by the keyboard's End, by the bar and by the mouse, each
// time drawn whole above the horizontal bar, and nothing is painted into
// the corner between the bars.
TEST_F(QtTreeAndList, WithALongNameTheLastRowOfAFullTreeIsReachedWhole)
{
    const std::wstring longName = std::wstring(146, L'L') + L".txt";
    ResultsLikePage page;
    page.fill = [&](ResultsLikePage& p) {
        RECT client;
        GetClientRect(p.tree.m_hWnd, &client);
        const int itemHeight = static_cast<int>(SendMessageW(p.tree.m_hWnd, TVM_GETITEMHEIGHT, 0, 0));
        // Rows that fit above a horizontal bar, inside the border.
        const int fit = (static_cast<int>(client.bottom) - 1 - 17) / itemHeight;
        const int folder = CShellFileInfo::GetFolderIconIndex();
        HTREEITEM root = p.tree.InsertItem(L"ROOT", folder, folder, TVI_ROOT);
        for (int i = 1; i < fit; ++i)
            p.tree.InsertItem((L"FILE" + std::to_wstring(i) + L".TXT").c_str(), 1, 1, root);
        p.tree.InsertItem(longName.c_str(), 1, 1, root);
        p.tree.Expand(root, TVE_EXPAND);
    };
    HWND tree = nullptr;
    QWidget* view = nullptr;
    HTREEITEM last = nullptr;
    // The last row lies whole inside the view, above the horizontal bar and
    // left of the vertical one.
    auto expectWhole = [&](const char* how) {
        SCOPED_TRACE(how);
        view->grab();
        const ui::TreeLook look = ui::GetTreeLook(tree);
        const ui::TreeRow row = rowOf(tree, last);
        EXPECT_GE(row.row.top, 0);
        EXPECT_LE(row.row.bottom, look.viewHeight);
        QScrollBar* across = barOf(view, Qt::Horizontal);
        QScrollBar* down = barOf(view, Qt::Vertical);
        ASSERT_TRUE(across != nullptr && down != nullptr);
        EXPECT_FALSE(across->geometry().intersects(area(row.row))) << "the horizontal bar covers the row";
        EXPECT_LE(row.row.right, down->x());
        EXPECT_EQ(down->value(), look.topRow);
        EXPECT_EQ(down->value(), down->maximum()) << "the bar's thumb stands at the end with the view";
    };
    Scenario scenario;
    scenario.Step([&] {
        tree = GetDlgItem(page.m_hWnd, kTree);
        view = Backend().WidgetOf(tree);
        QApplication::setActiveWindow(view->window());
        last = itemAt(tree, {L"ROOT", longName});
        ASSERT_NE(last, nullptr);
        view->grab();
        const ui::TreeLook look = ui::GetTreeLook(tree);
        // The long name brings the horizontal bar, and the room it takes
        // brings the vertical one: one row does not fit.
        EXPECT_TRUE(look.horizontalBar);
        EXPECT_TRUE(look.verticalBar);
        EXPECT_EQ(look.rowCount, look.pageRows + 1);
        QScrollBar* across = barOf(view, Qt::Horizontal);
        QScrollBar* down = barOf(view, Qt::Vertical);
        ASSERT_TRUE(across != nullptr && down != nullptr);
        EXPECT_TRUE(across->isVisible());
        EXPECT_TRUE(down->isVisible());
        EXPECT_EQ(down->maximum(), 1);
        EXPECT_GE(across->y(), look.pageRows * look.itemHeight) << "the bar covers a row of the page";
        EXPECT_EQ(static_cast<int>(SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0)), look.pageRows);

        // The long item selected while the top is shown: its highlight is
        // the partly shown row's, cut at the view, and the corner between
        // the bars shows no paint of the rows.
        page.tree.SelectItem(last);
        SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(page.tree.GetRootItem()));
        ASSERT_EQ(ui::GetTreeLook(tree).topRow, 0);
        const QImage shot = view->grab().toImage();
        SaveScreenshot(view, "results_tree_both_bars");
        const QRect corner(down->x(), across->y(), down->width(), across->height());
        const std::vector<QRgb> rowPaint{view->palette().color(QPalette::Active, QPalette::Highlight).rgb(),
                                         view->palette().color(QPalette::Inactive, QPalette::Highlight).rgb(),
                                         view->palette().color(QPalette::Base).rgb()};
        EXPECT_EQ(countColours(shot, corner, rowPaint), 0) << "the rows are painted into the corner";
        const QRgb window = view->palette().color(QPalette::Window).rgb();
        EXPECT_EQ(countPixels(shot, corner, [&](QRgb p) { return p == window; }), corner.width() * corner.height());

        // The keyboard: Home, then End.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home);
        QTest::keyClick(view, Qt::Key_End);
    });
    scenario.Step([&] {
        EXPECT_EQ(page.tree.GetSelectedItem(), last);
        expectWhole("End");
        // The bar: back to the top, then dragged to the end.
        SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(page.tree.GetRootItem()));
        view->grab();
        barOf(view, Qt::Vertical)->triggerAction(QAbstractSlider::SliderToMaximum);
    });
    scenario.Step([&] {
        expectWhole("the bar");
        // The mouse: a click on the row's label selects it and tells the page.
        page.labelClicks.clear();
        page.tree.SelectItem(page.tree.GetRootItem());
        SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(page.tree.GetRootItem()));
        view->grab();
        // The wheel, a notch at a time, until the view stops.
        for (int notch = 0; notch < 3; ++notch) {
            QWheelEvent wheel(QPointF(20, 20), view->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
        }
    });
    scenario.Step([&] {
        expectWhole("the wheel");
        const ui::TreeRow row = rowOf(tree, last);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(static_cast<int>(row.label.left) + 20, centre(row.label).y()));
    });
    scenario.Step([&] {
        EXPECT_EQ(page.labelClicks, std::vector<HTREEITEM>{last});
        EXPECT_EQ(page.tree.GetSelectedItem(), last);
        // Sideways to the end: the name's end meets the view's right edge.
        barOf(view, Qt::Horizontal)->triggerAction(QAbstractSlider::SliderToMaximum);
    });
    scenario.Step([&] {
        const ui::TreeLook look = ui::GetTreeLook(tree);
        EXPECT_EQ(look.scrollX, look.contentWidth - look.viewWidth);
        EXPECT_EQ(static_cast<int>(rowOf(tree, last).label.right), look.viewWidth);
        view->grab();
        QScrollBar* across = barOf(view, Qt::Horizontal);
        EXPECT_EQ(across->value(), look.scrollX);
        EXPECT_EQ(scrollBarPart(across, QStyle::SC_ScrollBarSlider).right() + 1,
                  scrollBarPart(across, QStyle::SC_ScrollBarAddLine).left())
            << "the thumb stands at the bar's end";
        SaveScreenshot(view, "results_tree_scrolled_to_the_corner");
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

// The file list with more rows and columns than it shows: after the
// user's clicks on the bars' arrows bring it to its far right and bottom,
// each thumb stands at its bar's end with the view, and the corner between
// the bars shows none of the rows' texts or grid.
TEST_F(QtTreeAndList, TheListsThumbsFollowItsViewAndItsRowsStayOutOfTheCorner)
{
    ResultsLikePage page;
    page.fill = [](ResultsLikePage& p) {
        p.list.InsertColumn(3, L"Access Time", LVCFMT_LEFT, 90);
        p.list.InsertColumn(4, L"Modification Time", LVCFMT_LEFT, 90);
        p.list.InsertColumn(5, L"Attribute", LVCFMT_LEFT, 70);
        for (int row = 0; row < 30; ++row) {
            p.list.InsertItem(row, (L"file" + std::to_wstring(row) + L".txt").c_str());
            for (int column = 1; column < 6; ++column)
                p.list.SetItemText(row, column, L"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        }
    };
    HWND list = nullptr;
    QWidget* view = nullptr;
    Scenario scenario;
    scenario.Step([&] {
        list = GetDlgItem(page.m_hWnd, kList);
        view = Backend().WidgetOf(list);
        view->grab();
        // More clicks on each bar's arrow than its range has steps.
        for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
            QScrollBar* bar = barOf(view, orientation);
            ASSERT_NE(bar, nullptr);
            ASSERT_TRUE(bar->isVisible());
            const QPoint arrow = scrollBarPart(bar, QStyle::SC_ScrollBarAddLine).center();
            for (int click = 0; click <= bar->maximum() / std::max(1, bar->singleStep()) + 2; ++click)
                QTest::mouseClick(bar, Qt::LeftButton, {}, arrow);
        }
    });
    scenario.Step([&] {
        const ui::ListLook look = ui::GetListLook(list);
        ASSERT_TRUE(look.verticalBar && look.horizontalBar);
        EXPECT_EQ(look.scrollX, look.contentWidth - look.viewWidth);
        EXPECT_EQ(look.topIndex, look.rowCount - look.pageRows);
        const QImage shot = view->grab().toImage();
        SaveScreenshot(view, "results_file_list_far_corner");
        QScrollBar* across = barOf(view, Qt::Horizontal);
        QScrollBar* down = barOf(view, Qt::Vertical);
        ASSERT_TRUE(across != nullptr && down != nullptr);
        EXPECT_EQ(across->value(), look.scrollX);
        EXPECT_EQ(down->value(), look.topIndex);
        EXPECT_EQ(scrollBarPart(across, QStyle::SC_ScrollBarSlider).right() + 1,
                  scrollBarPart(across, QStyle::SC_ScrollBarAddLine).left())
            << "the horizontal thumb stands at its bar's end";
        EXPECT_EQ(scrollBarPart(down, QStyle::SC_ScrollBarSlider).bottom() + 1,
                  scrollBarPart(down, QStyle::SC_ScrollBarAddLine).top())
            << "the vertical thumb stands at its bar's end";
        // And it is seen there: darker than the groove it left.
        for (QScrollBar* bar : {across, down}) {
            const QImage drawn = bar->grab().toImage();
            const QRect thumb = scrollBarPart(bar, QStyle::SC_ScrollBarSlider);
            const QRect groove = scrollBarPart(bar, QStyle::SC_ScrollBarSubPage);
            ASSERT_FALSE(groove.isEmpty());
            EXPECT_LT(qGray(drawn.pixel(thumb.center())) + 20, qGray(drawn.pixel(groove.center())))
                << "the thumb is darker than the groove";
        }
        const QRect corner(down->x(), across->y(), down->width(), across->height());
        const QRgb window = view->palette().color(QPalette::Window).rgb();
        EXPECT_EQ(countPixels(shot, corner, [&](QRgb p) { return p == window; }), corner.width() * corner.height())
            << "the rows are painted into the corner";
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

TEST_F(QtTreeAndList, TheListsHeaderBoxChecksEveryRowAndRowBoxesTakeClicks)
{
    ResultsLikePage page;
    page.fill = fillSample;
    HWND list = nullptr;
    HWND header = nullptr;
    QWidget* view = nullptr;
    QWidget* headerView = nullptr;
    Scenario scenario;
    scenario.Step([&] {
        list = GetDlgItem(page.m_hWnd, kList);
        header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        view = Backend().WidgetOf(list);
        headerView = Backend().WidgetOf(header);
        ASSERT_NE(headerView, nullptr);
        // The header was made before its list had a widget: it sits in the
        // list all the same, where the model has it.
        EXPECT_EQ(headerView->parentWidget(), view);
        RECT rect;
        GetWindowRect(header, &rect);
        EXPECT_EQ(headerView->geometry(), area(rect));
        EXPECT_TRUE(headerView->isVisible());
        EXPECT_EQ(headerImage(list), 1);
        const std::vector<ui::HeaderEntry> columns = ui::GetHeaderEntries(header);
        ASSERT_EQ(columns.size(), 3u);
        const QImage shot = headerView->grab().toImage();
        const auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(header, HDM_GETIMAGELIST, 0, 0));
        // The box stands at the left of the first column.
        const QRect box(static_cast<int>(columns[0].rect.left) + 3, 0, 16, static_cast<int>(columns[0].rect.bottom));
        expectImageDrawn(shot, images, 1, box, "the header's unchecked box");
        SaveScreenshot(view, "results_file_list");
        QTest::mouseClick(headerView, Qt::LeftButton, {}, box.center());
    });
    scenario.Step([&] {
        EXPECT_EQ(headerImage(list), 2);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(listCheck(list, row), 2) << row;
        const auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(header, HDM_GETIMAGELIST, 0, 0));
        const std::vector<ui::HeaderEntry> columns = ui::GetHeaderEntries(header);
        const QRect box(static_cast<int>(columns[0].rect.left) + 3, 0, 16, static_cast<int>(columns[0].rect.bottom));
        expectImageDrawn(headerView->grab().toImage(), images, 2, box, "the header's checked box");
        // A row's own check box, where the model has it.
        const std::vector<ui::ListRow> rows = ui::VisibleListRows(list);
        ASSERT_EQ(rows.size(), 3u);
        QTest::mouseClick(view, Qt::LeftButton, {}, centre(rows[1].stateIcon));
    });
    scenario.Step([&] {
        EXPECT_EQ(listCheck(list, 1), 1);
        EXPECT_EQ(listCheck(list, 0), 2);
        EXPECT_EQ(headerImage(list), 1);
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
        // The clicked row is selected across the whole row.
        const ui::ListRow row = ui::VisibleListRows(list).at(1);
        const QImage shot = view->grab().toImage();
        const QRgb highlight = view->palette().color(view->hasFocus() ? QPalette::Active : QPalette::Inactive,
                                                     QPalette::Highlight).rgb();
        EXPECT_EQ(shot.pixel(static_cast<int>(row.cells.back().left) + 2, static_cast<int>(row.row.top) + 2), highlight);
        // Another column's header changes nothing.
        const std::vector<ui::HeaderEntry> columns = ui::GetHeaderEntries(header);
        QTest::mouseClick(headerView, Qt::LeftButton, {}, centre(columns[2].rect));
    });
    scenario.Step([&] {
        EXPECT_EQ(headerImage(list), 1);
        EXPECT_EQ(listCheck(list, 0), 2);
        SaveScreenshot(view, "results_file_list_checked");
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

// The list as the results page has it, six columns wider than the list:
// a horizontal bar scrolls the columns and the header together, a header
// divider dragged sets its column's width, and a double click on it fits
// the column to its texts.
TEST_F(QtTreeAndList, TheListScrollsSidewaysAndItsDividersMove)
{
    ResultsLikePage page;
    page.fill = [](ResultsLikePage& p) {
        fillSample(p);
        p.list.InsertColumn(3, L"Access Time", LVCFMT_LEFT, 90);
        p.list.InsertColumn(4, L"Modification Time", LVCFMT_LEFT, 90);
        p.list.InsertColumn(5, L"Attribute", LVCFMT_LEFT, 70);
        p.list.SetItemText(0, 0, kLongPath);
        for (int row = 0; row < 3; ++row)
            p.list.SetItemText(row, 5, row == 1 ? L"-RHSA" : L"-A");
    };
    HWND list = nullptr;
    HWND header = nullptr;
    QWidget* view = nullptr;
    QWidget* headerView = nullptr;
    QScrollBar* bar = nullptr;
    QImage unscrolled;
    auto width = [&](int column) { return static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0)); };
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, headerView->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(headerView, &event);
    };
    Scenario scenario;
    scenario.Step([&] {
        list = GetDlgItem(page.m_hWnd, kList);
        header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        view = Backend().WidgetOf(list);
        headerView = Backend().WidgetOf(header);
        view->grab();
        for (QScrollBar* b : view->findChildren<QScrollBar*>())
            if (b->orientation() == Qt::Horizontal)
                bar = b;
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->isHidden());
        const ui::ListLook look = ui::GetListLook(list);
        EXPECT_EQ(look.contentWidth, 110 + 80 + 80 + 90 + 90 + 70);
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->maximum(), look.contentWidth - look.viewWidth);
        EXPECT_EQ(bar->pageStep(), look.viewWidth);
        // The bar lies over the room the model left under the rows.
        EXPECT_EQ(bar->height(), look.barExtent);
        EXPECT_GE(bar->y(), look.headerHeight + look.pageRows * look.itemHeight);
        SaveScreenshot(view, "results_file_list_wide");
        unscrolled = view->grab().toImage();
        // Past the check boxes, into the first column.
        for (int step = 0; step < 3; ++step)
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    });
    scenario.Step([&] {
        // A step sideways moves every row's drawing left by as much, the
        // first column's texts with the rest.
        const ui::ListLook look = ui::GetListLook(list);
        ASSERT_GT(look.scrollX, 2 + 16 + 2);
        ASSERT_LT(look.scrollX, 110 - 40);
        const QImage scrolled = view->grab().toImage();
        int differing = 0;
        for (int y = look.headerHeight; y < look.headerHeight + 3 * look.itemHeight; ++y)
            for (int x = 1; x + look.scrollX < look.viewWidth - 1; ++x)
                differing += scrolled.pixel(x, y) != unscrolled.pixel(x + look.scrollX, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << "pixels not moved with the scroll of " << look.scrollX;
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    });
    scenario.Step([&] {
        const ui::ListLook look = ui::GetListLook(list);
        EXPECT_EQ(look.scrollX, look.contentWidth - look.viewWidth);
        // The header went left with the cells: the Attribute column ends
        // at the view's right edge, in both.
        EXPECT_EQ(headerView->x(), -look.scrollX);
        const std::vector<ui::HeaderEntry> columns = ui::GetHeaderEntries(header);
        ASSERT_EQ(columns.size(), 6u);
        EXPECT_EQ(headerView->x() + static_cast<int>(columns[5].rect.right), look.viewWidth);
        EXPECT_EQ(static_cast<int>(ui::VisibleListRows(list).at(0).cells[5].right), look.viewWidth);
        view->grab();
        EXPECT_EQ(bar->value(), look.scrollX);
        SaveScreenshot(view, "results_file_list_scrolled");
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    });
    scenario.Step([&] {
        EXPECT_EQ(ui::GetListLook(list).scrollX, 0);
        EXPECT_EQ(headerView->x(), 0);
        // The Creation Time column's divider dragged 50 pixels right.
        const int divider = 110 + 80;
        EXPECT_EQ(ui::HeaderDividerAt(header, divider - 2), 1);
        send(QEvent::MouseButtonPress, {divider - 2, 10}, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, {divider + 20, 10}, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, {divider + 48, 10}, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {divider + 48, 10}, Qt::LeftButton, Qt::NoButton);
    });
    scenario.Step([&] {
        EXPECT_EQ(width(1), 130);
        EXPECT_EQ(width(0), 110);
        EXPECT_EQ(ui::GetListLook(list).contentWidth, 110 + 130 + 80 + 90 + 90 + 70);
        // A double click on the first column's divider fits the long path.
        const QPoint divider(110 - 1, 10);
        send(QEvent::MouseButtonPress, divider, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, divider, Qt::LeftButton, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, divider, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, divider, Qt::LeftButton, Qt::NoButton);
    });
    scenario.Step([&] {
        const int text =
            static_cast<int>(std::ceil(QFontMetricsF(view->font()).horizontalAdvance(QString::fromWCharArray(kLongPath))));
        EXPECT_EQ(width(0), 2 + 16 + 2 + 2 * ui::kListFirstCellMargin + text);
        // The path is drawn whole now: its last letters are in its cell.
        const ui::ListRow row = ui::VisibleListRows(list).at(0);
        const QImage shot = view->grab().toImage();
        const QRgb background = view->palette().color(QPalette::Base).rgb();
        const QRect end(static_cast<int>(row.cells[0].right) - ui::kListFirstCellMargin - 8, static_cast<int>(row.row.top),
                        8, static_cast<int>(row.row.bottom - row.row.top));
        EXPECT_GT(countPixels(shot, end, [&](QRgb p) { return p != background; }), 3);
        SaveScreenshot(view, "results_file_list_fitted");
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

// A text too wide for its cell is drawn at the font's own width, cut, and
// ends with an ellipsis; one that fits is drawn as it is.
TEST(QtItemPainting, ACutTextEndsWithAnEllipsisAtTheFontsWidth)
{
    Backend();
    const QFont font = QApplication::font();
    const QRect cell(0, 0, 120, 20);
    const QRect inside = cell.adjusted(6, 0, -6, 0);
    for (const QString& text : {QStringLiteral("ROOT\\dir58\\sub\\a-long-file-name.txt"), QStringLiteral("-A")}) {
        QImage drawn(cell.size(), QImage::Format_ARGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            qtui::DrawElidedText(painter, cell, 6, text, font, Qt::black);
        }
        const QString expected = QFontMetrics(font).elidedText(text, Qt::ElideRight, inside.width());
        QImage wanted(cell.size(), QImage::Format_ARGB32);
        wanted.fill(Qt::white);
        {
            QPainter painter(&wanted);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, expected);
        }
        EXPECT_EQ(expected.endsWith(QChar(0x2026)), text.size() > 2) << text.toStdString();
        EXPECT_EQ(drawn, wanted) << text.toStdString();
    }
}

// The model makes a label as wide as the backend measures its text, and the
// widget cuts a text that does not fit: the two must agree to the last
// fraction of a pixel, whatever hinting the desktop's font asks for (without
// hinting, glyph advances are fractional and a rounded-down width cut
// "$LogFile" to "$Log…").
TEST(QtItemPainting, ATextIsMeasuredAsWideAsTheWidgetDrawsIt)
{
    Backend();
    const QFont desktop = QApplication::font();
    const HFONT dialogFont = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"MS Shell Dlg");
    for (const QFont::HintingPreference hinting : {QFont::PreferDefaultHinting, QFont::PreferNoHinting,
                                                   QFont::PreferVerticalHinting, QFont::PreferFullHinting}) {
        QFont changed = desktop;
        changed.setHintingPreference(hinting);
        QApplication::setFont(changed);
        QWidget widget;
        widget.setFont(qtui::FontOf(dialogFont));
        for (const bool bold : {false, true}) {
            QFont drawn = widget.font();
            drawn.setBold(bold);
            for (const wchar_t* text : {L"$LogFile", L"$AttrDef", L"$Bitmap", L"$Extend", L"dir1", L"lit",
                                        L"ROOT\\dir58\\subfolder_with_a_rather_long_name\\needle.txt"}) {
                const int width = Backend().TextWidth(dialogFont, bold, text);
                const QString shown = QString::fromStdWString(text);
                EXPECT_EQ(QFontMetrics(drawn).elidedText(shown, Qt::ElideRight, width).toStdString(), shown.toStdString())
                    << "hinting " << hinting << (bold ? " bold" : "") << ", width " << width;
            }
        }
    }
    QApplication::setFont(desktop);
    DeleteObject(dialogFont);
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    std::atomic<int> paints{0};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(QtTreeAndList, AWorkerFillingTheTreeCostsAFewRepaintsNotOneAnItem)
{
    constexpr int kItems = 2000;
    ResultsLikePage page;
    page.fill = [](ResultsLikePage& p) {
        const int folder = CShellFileInfo::GetFolderIconIndex();
        HTREEITEM root = p.tree.InsertItem(L"ROOT", folder, folder, TVI_ROOT);
        p.tree.Expand(root, TVE_EXPAND);
    };
    PaintCounter counter;
    std::thread worker;
    std::chrono::steady_clock::duration filling{};
    Scenario scenario;
    scenario.StepResumedBy([&](std::function<void()> resume) {
        Backend().WidgetOf(GetDlgItem(page.m_hWnd, kTree))->installEventFilter(&counter);
        worker = std::thread([&page, &filling, resume] {
            const auto start = std::chrono::steady_clock::now();
            HTREEITEM root = page.tree.GetRootItem();
            // A parser reads between its items: the user-interface thread
            // goes back to waiting for the user after each.
            for (int i = 0; i < kItems; ++i) {
                page.tree.InsertItem((L"f" + std::to_wstring(i) + L".txt").c_str(), 1, 1, root);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            filling = std::chrono::steady_clock::now() - start;
            resume();
        });
    });
    scenario.Step([&] {
        worker.join();
        HWND tree = GetDlgItem(page.m_hWnd, kTree);
        EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), kItems + 1);
        EXPECT_GT(counter.paints.load(), 0) << "the tree was not repainted while it filled";
        // At most one repaint a frame, whatever the number of items.
        const auto frames = std::chrono::duration_cast<std::chrono::milliseconds>(filling).count() / 16;
        EXPECT_LE(counter.paints.load(), frames + 5);
        Backend().WidgetOf(tree)->removeEventFilter(&counter);
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }, std::chrono::seconds(60)), IDOK);
    if (worker.joinable())
        worker.join();
}

// A worker that moves a progress bar and changes a text once per piece
// of its work, as the name search does per folder and per hit: the
// window is painted at most once a frame, not once a change (the bar
// would paint at once each time), and shows the last of them.
TEST_F(QtTreeAndList, AWorkerMovingABarAndChangingATextCostsAFewPaintsNotOneAChange)
{
    using K = ui::ControlKind;
    constexpr int kBarDialog = 9121;
    constexpr int kBar = 1027;
    constexpr int kText = 1033;
    constexpr int kChanges = 600;
    ui::DialogTemplate t;
    t.id = kBarDialog;
    t.caption = L"Search";
    t.style = WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 300;
    t.cy = 60;
    t.fontFace = L"MS Shell Dlg";
    t.controls = {
        {K::ProgressBar, kBar, L"", {5, 5, 290, 12}},
        {K::Static, kText, L"", {5, 25, 290, 10}},
    };
    ui::RegisterDialogTemplate(t);
    CDialog page(kBarDialog);
    PaintCounter barPaints;
    PaintCounter textPaints;
    std::thread worker;
    std::chrono::steady_clock::duration changing{};
    Scenario scenario;
    scenario.StepResumedBy([&](std::function<void()> resume) {
        const HWND bar = GetDlgItem(page.m_hWnd, kBar);
        const HWND text = GetDlgItem(page.m_hWnd, kText);
        SendMessageW(bar, PBM_SETRANGE32, 0, 1);
        Backend().WidgetOf(bar)->installEventFilter(&barPaints);
        Backend().WidgetOf(text)->installEventFilter(&textPaints);
        worker = std::thread([bar, text, &changing, resume] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 1; i <= kChanges; ++i) {
                // From one end of the bar to the other each time.
                SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(i % 2), 0);
                SetWindowTextW(text, (L"searched file " + std::to_wstring(i)).c_str());
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            changing = std::chrono::steady_clock::now() - start;
            resume();
        });
    });
    scenario.Step([&] {
        worker.join();
        const HWND bar = GetDlgItem(page.m_hWnd, kBar);
        const HWND text = GetDlgItem(page.m_hWnd, kText);
        EXPECT_GT(barPaints.paints.load(), 0) << "the bar was not painted while it moved";
        EXPECT_GT(textPaints.paints.load(), 0) << "the text was not painted while it changed";
        const auto frames = std::chrono::duration_cast<std::chrono::milliseconds>(changing).count() / 16;
        EXPECT_LE(barPaints.paints.load(), frames + 5);
        EXPECT_LE(textPaints.paints.load(), frames + 5);
        // The last change is what the window shows.
        auto* shownBar = qobject_cast<QProgressBar*>(Backend().WidgetOf(bar));
        ASSERT_NE(shownBar, nullptr);
        EXPECT_EQ(shownBar->value(), kChanges % 2);
        auto* shownText = qobject_cast<QLabel*>(Backend().WidgetOf(text));
        ASSERT_NE(shownText, nullptr);
        EXPECT_EQ(shownText->text(), QString::fromStdWString(L"searched file " + std::to_wstring(kChanges)));
        Backend().WidgetOf(bar)->removeEventFilter(&barPaints);
        Backend().WidgetOf(text)->removeEventFilter(&textPaints);
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }, std::chrono::seconds(60)), IDOK);
    if (worker.joinable())
        worker.join();
}

// Check boxes clicked while a worker fills the tree check the items the
// user pointed at: the row shown only in part at the bottom too, which
// the click's selection scrolls into view before the click is taken.
TEST_F(QtTreeAndList, ACheckBoxClickedWhileTheTreeFillsChecksTheItemUnderThePointer)
{
    constexpr int kShown = 30;
    constexpr int kFilled = 400;
    ResultsLikePage page;
    page.fill = [](ResultsLikePage& p) {
        const int folder = CShellFileInfo::GetFolderIconIndex();
        HTREEITEM root = p.tree.InsertItem(L"ROOT", folder, folder, TVI_ROOT);
        for (int i = 0; i < kShown; ++i)
            p.tree.InsertItem((L"f" + std::to_wstring(i) + L".txt").c_str(), 1, 1, root);
        p.tree.Expand(root, TVE_EXPAND);
        // Ten rows and half of the next.
        RECT place;
        GetWindowRect(p.tree.m_hWnd, &place);
        const int row = ui::GetTreeLook(p.tree.m_hWnd).itemHeight;
        MoveWindow(p.tree.m_hWnd, static_cast<int>(place.left), static_cast<int>(place.top),
                   static_cast<int>(place.right - place.left), 10 * row + row / 2, TRUE);
    };
    HWND tree = nullptr;
    QWidget* view = nullptr;
    std::thread worker;
    std::atomic<bool> filled{false};
    std::vector<HTREEITEM> clicked;
    auto checkedItems = [&] {
        std::vector<HTREEITEM> checked;
        for (HTREEITEM c = page.tree.GetChildItem(page.tree.GetRootItem()); c != nullptr; c = page.tree.GetNextSiblingItem(c))
            if (page.tree.GetCheck(c))
                checked.push_back(c);
        return checked;
    };
    auto clickBox = [&](const ui::TreeRow& row) {
        clicked.push_back(row.item);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(centre(row.stateIcon).x(), static_cast<int>(row.row.top) + 3));
    };
    Scenario scenario;
    scenario.Step([&] {
        tree = GetDlgItem(page.m_hWnd, kTree);
        view = Backend().WidgetOf(tree);
        ASSERT_EQ(view->height(), 10 * ui::GetTreeLook(tree).itemHeight + ui::GetTreeLook(tree).itemHeight / 2);
        worker = std::thread([&page, &filled] {
            HTREEITEM root = page.tree.GetRootItem();
            for (int i = kShown; i < kFilled; ++i) {
                page.tree.InsertItem((L"f" + std::to_wstring(i) + L".txt").c_str(), 1, 1, root);
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            filled = true;
        });
        // The last row, shown in part.
        const std::vector<ui::TreeRow> rows = ui::VisibleTreeRows(tree);
        ASSERT_GE(rows.size(), 11u);
        const ui::TreeRow& last = rows[10];
        ASSERT_GT(static_cast<int>(last.row.bottom), view->height());
        ASSERT_LT(static_cast<int>(last.row.top) + 3, view->height());
        clickBox(last);
    });
    scenario.Step([&] {
        EXPECT_EQ(checkedItems(), clicked) << "the click checks the row it landed on, and only that";
        // It was scrolled into view for its selection.
        EXPECT_EQ(ui::GetTreeLook(tree).topRow, 1);
        // Rows shown whole, above it.
        clickBox(ui::VisibleTreeRows(tree).at(7));
    });
    scenario.Step([&] {
        clickBox(ui::VisibleTreeRows(tree).at(2));
    });
    scenario.Step([&] {
        std::sort(clicked.begin(), clicked.end(), [&](HTREEITEM a, HTREEITEM b) {
            return rowOf(tree, a).row.top < rowOf(tree, b).row.top;
        });
        EXPECT_EQ(checkedItems(), clicked);
    });
    // The worker's inserts need the user-interface thread: it is waited
    // for without blocking that thread.
    scenario.StepResumedBy([&](std::function<void()> resume) { qt_test::ResumeWhen([&] { return filled.load(); }, resume); });
    scenario.Step([&] {
        worker.join();
        EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), kFilled + 1);
        EXPECT_EQ(checkedItems(), clicked);
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }, std::chrono::seconds(60)), IDOK);
    if (worker.joinable())
        worker.join();
}

TEST_F(QtTreeAndList, ShellIconsComeFromTheDesktopsIconTheme)
{
    if (!QIcon::hasThemeIcon(QStringLiteral("folder")))
        GTEST_SKIP() << "no icon theme on this desktop";
    const struct {
        const wchar_t* name;
        std::vector<std::wstring> icons;  // the type's icon or its generic one
    } names[] = {
        {L"photo.jpg", {L"image-jpeg", L"image-x-generic"}},
        {L"PHOTO.JPG", {L"image-jpeg", L"image-x-generic"}},
        {L"song.mp3", {L"audio-mpeg", L"audio-x-generic"}},
        {L"notes.txt", {L"text-plain", L"text-x-generic"}},
        {L"pack.zip", {L"application-zip", L"package-x-generic"}},
    };
    for (const auto& n : names) {
        const std::wstring icon = Backend().ShellIconName(n.name, false);
        EXPECT_TRUE(icon == n.icons[0] || icon == n.icons[1]) << QString::fromStdWString(icon).toStdString();
        EXPECT_TRUE(QIcon::hasThemeIcon(QString::fromStdWString(icon))) << QString::fromStdWString(icon).toStdString();
    }
    // No type to tell, and folders: the generic set.
    EXPECT_EQ(Backend().ShellIconName(L"data.qqqq", false), ui::GenericShellIconName(L"data.qqqq", false));
    EXPECT_EQ(Backend().ShellIconName(L"README", false), ui::GenericShellIconName(L"README", false));
    EXPECT_EQ(Backend().ShellIconName(L"dd", true), L"folder");

    // Through the shell's calls while the Qt backend runs: the system list
    // holds the theme's icon, drawn at the list's size.
    ResultsLikePage page;
    Scenario scenario;
    scenario.Step([&] {
        const int index = CShellFileInfo::GetFileIconIndex(L"tune.mp3", TRUE);
        HIMAGELIST system = CShellFileInfo::GetSystemImageList();
        ui::ImageListImage image;
        ASSERT_TRUE(ui::GetImageListImage(system, index, image));
        EXPECT_EQ(image.iconName, Backend().ShellIconName(L"tune.mp3", false));
        const QImage picture = qtui::ImageListPicture(system, index, nullptr);
        EXPECT_EQ(picture.size(), QSize(16, 16));
        const QImage theme = QIcon::fromTheme(QString::fromStdWString(image.iconName)).pixmap(QSize(16, 16)).toImage();
        EXPECT_EQ(picture.convertToFormat(QImage::Format_ARGB32), theme.convertToFormat(QImage::Format_ARGB32));
        PostMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(scenario.Run([&] { return static_cast<int>(page.DoModal()); }), IDOK);
}

} // namespace
