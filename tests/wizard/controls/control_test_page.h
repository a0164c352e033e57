// A page with the check-box tree and list as the results page sets them
// up, run headless under a main window of its own: the tree's parent is
// the page, its main window the host, so tests can tell apart what each
// receives. The page fills folders lazily with the placeholder rule of the
// results page.
#pragma once

#include "wizard/app_globals.h"
#include "wizard/controls/check_list_ctrl.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "wizard/controls/shell_file_info.h"

#include "platform/backend/headless/session.h"
#include "platform/framework/afxwin.h"
#include "platform/ui/dialog_template.h"
#include "resources/application_resources.h"

#include <map>
#include <string>
#include <vector>

namespace control_test {

constexpr int kHostDialog = 9301;
constexpr int kPageDialog = 9302;
constexpr int kTree = 1042;
constexpr int kList = 1268;
constexpr const wchar_t* kPlaceholder = L"..DUMY..";

struct Received {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    HTREEITEM item = nullptr;  // of a registered message's TreeNotifyInfo
};

class ControlPage : public CDialog {
public:
    ControlPage() : CDialog(kPageDialog) {}

    CCheckTreeCtrl tree;
    CCheckListCtrl list;
    std::vector<Received> received;  // what the page got, in order
    // Children of folders by text, inserted when a folder is first
    // expanded; each folder carries a placeholder until then.
    std::map<std::wstring, std::vector<std::wstring>> folders;
    int fills = 0;

    // Inserts `text` under `parent`, with a placeholder when it is a
    // folder of `folders`.
    HTREEITEM AddEntry(const std::wstring& text, HTREEITEM parent);
    int Count(UINT message) const;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnTreeExpanding(NMHDR* header, LRESULT* result);
    void OnTreeDblClk(NMHDR* header, LRESULT* result);
    void OnTreeClick(NMHDR* header, LRESULT* result);
    void OnTreeSelChanged(NMHDR* header, LRESULT* result);
    // Recorded as LVN_ITEMCHANGED with the row as wParam, the new state as
    // lParam.
    void OnListItemChanged(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()
};

class HostDialog : public CDialog {
public:
    HostDialog() : CDialog(kHostDialog) {}

    ControlPage page;
    std::vector<Received> received;

protected:
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// A key on a tree or list of `rows` rows, `page` of them in view, and the
// selected row and the first row in view after it.
struct KeyStep {
    WPARAM key = 0;
    int row = 0;
    int top = 0;
};

// From the first row selected: Page Down and Page Up move to the last and
// the first row in view, then a page on (the row left stays in view);
// End, Home, and neither page key past an end.
std::vector<KeyStep> PageKeySteps(int page, int rows);

// Registers the templates, the tree's messages, the theme library and the
// resources.
void Install();

// Runs a host with its page headless; `fill` runs on the user-interface
// thread once the page is up.
class PageRun {
public:
    explicit PageRun(const std::function<void(ControlPage&)>& fill = {});
    ~PageRun();

    headless::Driver& driver() { return m_session->driver(); }
    ControlPage& page() { return m_host.page; }
    HostDialog& host() { return m_host; }
    // Runs `work` on the user-interface thread.
    void OnUi(const std::function<void()>& work);

private:
    HostDialog m_host;
    CWinApp m_app;
    std::unique_ptr<headless::Session> m_session;
};

} // namespace control_test
