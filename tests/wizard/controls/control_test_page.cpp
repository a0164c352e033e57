/*
 * Builds a test harness in which a host dialog owns a page dialog holding a check-box tree and a
 * list, and both record the messages they get in `received` for tests to read. Install registers
 * the two dialog templates, the tree's registered messages, the theme library and the resources.
 * PageRun calls Install, starts a headless session whose thread runs the host modally, then shows
 * the page and runs the optional fill on that thread, waiting for idle after each step. Folders
 * fill lazily: AddEntry gives a folder with children a placeholder child, and the expanding
 * handler swaps that placeholder for the real children.
 */
#include "control_test_page.h"

#include "platform/ui/theme_library.h"
#include "platform/ui/ui_thread.h"

namespace control_test {

BEGIN_MESSAGE_MAP(ControlPage, CDialog)
    ON_NOTIFY(TVN_ITEMEXPANDINGW, kTree, &ControlPage::OnTreeExpanding)
    ON_NOTIFY(NM_DBLCLK, kTree, &ControlPage::OnTreeDblClk)
    ON_NOTIFY(NM_CLICK, kTree, &ControlPage::OnTreeClick)
    ON_NOTIFY(TVN_SELCHANGEDW, kTree, &ControlPage::OnTreeSelChanged)
    ON_NOTIFY(LVN_ITEMCHANGED, kList, &ControlPage::OnListItemChanged)
END_MESSAGE_MAP()

void ControlPage::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Control(exchange, kTree, tree);
    DDX_Control(exchange, kList, list);
}

BOOL ControlPage::OnInitDialog()
{
    // The base call runs DoDataExchange, so `tree` and `list` are attached to the template's
    // controls before they are configured below.
    CDialog::OnInitDialog();
    tree.Initialize();
    tree.checkPropagation = TRUE;
    tree.showImages = TRUE;
    tree.readOnly = FALSE;
    CImageList system;
    // The list is attached only to hand it to SetImageList and is detached right after, so the
    // CImageList destructor does not delete the shell's system list.
    system.Attach(CShellFileInfo::GetSystemImageList());
    tree.SetImageList(&system, TVSIL_NORMAL);
    system.Detach();
    tree.toolTips = FALSE;
    const struct {
        const wchar_t* heading;
        int width;
    } columns[] = {{L"File(s) List", 80}, {L"Creation Time", 90}, {L"Access Time", 90},
                   {L"Modification Time", 90}, {L"Size", 80}, {L"Attribute", 70}};
    int index = 0;
    for (const auto& column : columns)
        list.InsertColumn(index++, column.heading, LVCFMT_LEFT, column.width);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT |
                          LVS_EX_INFOTIP);
    list.InitHeaderCheckBox();
    return TRUE;
}

HTREEITEM ControlPage::AddEntry(const std::wstring& text, HTREEITEM parent)
{
    // A text is a folder only if it is a key of `folders`. For example, {"A": {"b"}} gives "A" a
    // folder icon and a placeholder, while {"A": {}} gives a folder icon and no placeholder.
    const bool folder = folders.count(text) != 0;
    const int icon = folder ? CShellFileInfo::GetFolderIconIndex() : CShellFileInfo::GetFileIconIndex(text, TRUE);
    HTREEITEM item = tree.InsertItem(text.c_str(), icon, icon, parent);
    if (folder && !folders[text].empty())
        tree.InsertItem(kPlaceholder, 1, 1, item);
    return item;
}

int ControlPage::Count(UINT message) const
{
    int count = 0;
    // For example, a `received` of {NM_CLICK, TVN_SELCHANGEDW, NM_CLICK} gives Count(NM_CLICK) ==
    // 2.
    for (const Received& r : received)
        count += r.message == message ? 1 : 0;
    return count;
}

BOOL ControlPage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_TREE_LABELCLICK || message == WM_TREE_RCLICK || message == g_checkTreeCheckboxClicked ||
        message == g_checkTreeItemExpanded) {
        Received r{message, wParam, lParam, nullptr};
        // Only the two registered messages carry a TreeNotifyInfo pointer in wParam; label clicks
        // and right clicks keep `item` null.
        if (message != WM_TREE_LABELCLICK && message != WM_TREE_RCLICK)
            r.item = reinterpret_cast<const TreeNotifyInfo*>(wParam)->item;
        received.push_back(r);
    }
    // Every message still goes to the base class, so recording never changes how the page handles
    // it.
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

// The results page's first-child rule: a folder whose first child is the
// placeholder loses it and gets its children.
void ControlPage::OnTreeExpanding(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const HTREEITEM item = reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem;
    received.push_back(Received{TVN_ITEMEXPANDINGW, 0, 0, item});
    const HTREEITEM first = tree.GetChildItem(item);
    // Only the first child is checked. After the first expansion a real child comes first, so
    // `fills` counts first expansions only.
    if (first == nullptr || tree.GetItemText(first) != CString(kPlaceholder))
        return;
    tree.DeleteItem(first);
    ++fills;
    // A text that is not a key gets an empty entry from operator[] and no children.
    for (const std::wstring& child : folders[tree.GetItemText(item).GetString()])
        AddEntry(child, item);
}

void ControlPage::OnTreeDblClk(NMHDR*, LRESULT* result)
{
    *result = 0;
    received.push_back(Received{NM_DBLCLK, 0, 0, tree.GetSelectedItem()});
}

void ControlPage::OnTreeClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    received.push_back(Received{NM_CLICK, 0, 0, nullptr});
}

void ControlPage::OnTreeSelChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    received.push_back(Received{TVN_SELCHANGEDW, 0, 0, reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem});
}

void ControlPage::OnListItemChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    received.push_back(Received{LVN_ITEMCHANGED, static_cast<WPARAM>(change->iItem),
                                static_cast<LPARAM>(change->uNewState), nullptr});
}

// With page 10 and rows 100, last is 99 and lastTop is 90. The first Page Down selects row 9 at
// top 0, the next selects row 18 at top 9, and End selects row 99 at top 90.
std::vector<KeyStep> PageKeySteps(int page, int rows)
{
    const int last = rows - 1;
    const int lastTop = rows - page;
    return {
        {VK_NEXT, page - 1, 0},
        {VK_NEXT, 2 * (page - 1), page - 1},
        {VK_PRIOR, page - 1, page - 1},
        {VK_PRIOR, 0, 0},
        {VK_PRIOR, 0, 0},
        {VK_END, last, lastTop},
        {VK_PRIOR, lastTop, lastTop},
        {VK_NEXT, last, lastTop},
        {VK_NEXT, last, lastTop},
        {VK_HOME, 0, 0},
    };
}

BOOL HostDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The page is a modeless child of the host, so tree notifications reach the page, while the
    // host only sees what is sent to it.
    page.Create(kPageDialog, this);
    page.ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL HostDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_TREE_RCLICK || message == WM_TREE_LABELCLICK)
        received.push_back(Received{message, wParam, lParam, nullptr});
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void Install()
{
    using ui::ControlKind;
    RegisterCheckTreeMessages();
    // The theme library is loaded once per process, however many runs call Install.
    if (g_hThemeDll == nullptr)
        LoadThemeLibrary();
    res::RegisterApplicationResources();

    ui::DialogTemplate host;
    host.id = kHostDialog;
    host.caption = L"Host";
    host.style = WS_CAPTION | WS_SYSMENU;
    host.cx = 100;
    host.cy = 40;
    host.fontFace = L"MS Shell Dlg";
    host.controls = {{ControlKind::PushButton, 1001, L"Host", {5, 5, 50, 14}}};
    ui::RegisterDialogTemplate(host);

    ui::DialogTemplate page;
    page.id = kPageDialog;
    page.caption = L"Page";
    page.style = WS_CAPTION | WS_SYSMENU;
    page.cx = 420;
    page.cy = 200;
    page.fontFace = L"MS Shell Dlg";
    page.controls = {
        {ControlKind::TreeView, kTree, L"", {5, 5, 200, 150}, TVS_HASBUTTONS | TVS_HASLINES | TVS_CHECKBOXES | WS_HSCROLL},
        {ControlKind::ListView, kList, L"", {210, 5, 205, 150}, LVS_SHOWSELALWAYS | LVS_ALIGNLEFT},
    };
    ui::RegisterDialogTemplate(page);
}

PageRun::PageRun(const std::function<void(ControlPage&)>& fill)
{
    Install();
    // The lambda runs on the session's thread, making the host the app's main window and blocking
    // in DoModal for the life of the run.
    m_session = std::make_unique<headless::Session>([this] {
        m_app.m_pMainWnd = &m_host;
        return static_cast<int>(m_host.DoModal());
    });
    // The host comes to the front when its loop starts; the page goes
    // before it, as a wizard page before the image page.
    OnUi([&] { m_host.page.ShowWindow(SW_SHOW); });
    if (fill)
        OnUi([&] { fill(m_host.page); });
}

// The session goes first, while the host and app that its thread uses still exist.
PageRun::~PageRun() { m_session.reset(); }

void PageRun::OnUi(const std::function<void()>& work)
{
    ui::RunOnUiThread(work);
    // Waiting for idle lets callers see the state after the messages the work caused have been
    // handled.
    driver().WaitUntilIdle();
}

} // namespace control_test
