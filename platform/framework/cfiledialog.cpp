/*
 * Turns the framework's constructor arguments into a FileDialogRequest, lets ui::ShowFileDialog
 * run it, and keeps the chosen path for GetPathName and GetFileName.
 */
#include "cfiledialog.h"

#include "platform/ui/shell_api.h"

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent, DWORD /*size*/, BOOL /*vistaStyle*/)
    : m_parent(parent)
{
    m_request.open = openFileDialog != FALSE;
    m_request.flags = flags;
    m_request.defaultExtension = defaultExtension == nullptr ? L"" : defaultExtension;
    m_request.initialName = fileName == nullptr ? L"" : fileName;
    if (filter != nullptr) {
        std::wstring text(filter);
        std::vector<std::wstring> parts;
        std::size_t start = 0;
        // Splits at each '|' and drops the text after the last bar: "Text|*.txt|All|*.*||" gives
        // Text, *.txt, All, *.* and one empty part.
        for (std::size_t bar = text.find(L'|'); bar != std::wstring::npos; bar = text.find(L'|', start)) {
            parts.push_back(text.substr(start, bar - start));
            start = bar + 1;
        }
        // Parts go in pairs of description and patterns; an odd last part or an empty description
        // ends the list, so the example above yields two filters.
        for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].empty())
                break;
            m_request.filters.emplace_back(parts[i], parts[i + 1]);
        }
    }
}

INT_PTR CFileDialog::DoModal()
{
    m_request.owner = m_parent == nullptr ? ::GetActiveWindow() : m_parent->m_hWnd;
    std::wstring path;
    if (!ui::ShowFileDialog(m_request, path))
        return IDCANCEL;
    m_path = path.c_str();
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    // Only '/' counts as a separator: "/docs/b.txt" gives "b.txt", and a path without one is
    // returned whole.
    const int slash = m_path.ReverseFind(L'/');
    return slash < 0 ? m_path : m_path.Mid(slash + 1);
}
