#include "output_folders.h"

#include "platform/win32/file_api.h"
#include "platform/win32/last_error.h"

namespace {

// The components of a path, empty ones left out.
std::vector<std::wstring> components(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find(L'/', start);
        const std::size_t end = slash == std::wstring::npos ? path.size() : slash;
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// `path` without trailing slashes (the root folder stays "/").
std::wstring trimmed(std::wstring path)
{
    while (path.size() > 1 && path.back() == L'/')
        path.pop_back();
    return path;
}

// The components of `path` after `root`, or false when it lies elsewhere.
bool below(const std::wstring& root, const std::wstring& path, std::vector<std::wstring>& parts)
{
    if (path.compare(0, root.size(), root) != 0)
        return false;
    if (path.size() > root.size() && root != L"/" && path[root.size()] != L'/')
        return false;
    parts = components(path.substr(root.size()));
    return true;
}

void closeIfOpen(HANDLE& handle)
{
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    handle = nullptr;
}

} // namespace

void OutputFolders::Begin(const CString& root)
{
    End();
    m_root = trimmed(root.str());
    HANDLE opened = OpenFolderHandle(m_root.c_str());
    m_open.push_back(opened);
}

void OutputFolders::End()
{
    closeFrom(0);
    m_root.clear();
    m_loosePath.clear();
    closeIfOpen(m_loose);
}

void OutputFolders::closeFrom(std::size_t depth)
{
    m_lastKnown = false;
    while (m_open.size() > depth) {
        closeIfOpen(m_open.back());
        m_open.pop_back();
    }
    if (m_names.size() > (depth == 0 ? 0 : depth - 1))
        m_names.resize(depth == 0 ? 0 : depth - 1);
}

HANDLE OutputFolders::folder(std::wstring_view given)
{
    // Files come folder by folder: the folder of the last one is at hand.
    if (m_lastKnown && given == m_lastGiven)
        return m_open.back();
    m_lastKnown = false;
    const std::wstring path = trimmed(std::wstring(given));
    std::vector<std::wstring> parts;
    if (m_open.empty() || !below(m_root, path, parts)) {
        // Outside a save the folder is the caller's: taken as it is.
        if (m_loose == nullptr || m_loosePath != path) {
            closeIfOpen(m_loose);
            m_loose = OpenFolderHandle(path.c_str());
            m_loosePath = path;
        }
        return m_loose;
    }
    // Keep what the last path shares with this one; open the rest, one
    // name at a time inside its parent.
    std::size_t shared = 0;
    while (shared < parts.size() && shared < m_names.size() && m_names[shared] == parts[shared])
        ++shared;
    closeFrom(shared + 1);
    for (std::size_t i = shared; i < parts.size(); ++i) {
        const HANDLE parent = m_open.back();
        if (parent == INVALID_HANDLE_VALUE)
            return INVALID_HANDLE_VALUE;
        m_open.push_back(CreateFolderIn(parent, parts[i].c_str()));
        m_names.push_back(parts[i]);
    }
    m_lastGiven.assign(given);
    m_lastKnown = true;
    return m_open.back();
}

bool OutputFolders::MakeSubfolder(const CString& parent, const CString& name)
{
    return folder(parent.str() + L"/" + name.str()) != INVALID_HANDLE_VALUE;
}

HANDLE OutputFolders::CreateFile(const CString& path)
{
    const std::wstring& text = path.str();
    const std::size_t slash = text.rfind(L'/');
    if (slash == std::wstring::npos || slash + 1 == text.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE in = folder(slash == 0 ? std::wstring_view(L"/") : std::wstring_view(text).substr(0, slash));
    if (in == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    return CreateFileIn(in, text.c_str() + slash + 1);
}
