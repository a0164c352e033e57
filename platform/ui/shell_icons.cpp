#include "shell_icons.h"

#include "backend.h"
#include "ui_thread.h"

#include "platform/win32/file_api.h"
#include "platform/win32/text_encoding.h"

#include <atomic>
#include <cstdint>
#include <cwctype>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace {

// The theme's generic icons, in the order of their fixed indices.
constexpr const wchar_t* kGenericIcons[] = {
    L"unknown",          L"text-x-generic",     L"image-x-generic",       L"folder",
    L"audio-x-generic",  L"video-x-generic",    L"package-x-generic",     L"application-x-executable",
    L"x-office-document", L"x-office-spreadsheet", L"x-office-presentation", L"text-html",
    L"text-x-script",
};

struct ExtensionIcon {
    const wchar_t* extension;
    ui::GenericIcon icon;
};

constexpr ExtensionIcon kExtensions[] = {
    {L"txt", ui::kIconText},        {L"log", ui::kIconText},       {L"ini", ui::kIconText},
    {L"cfg", ui::kIconText},        {L"md", ui::kIconText},        {L"xml", ui::kIconText},
    {L"json", ui::kIconText},       {L"jpg", ui::kIconImage},      {L"jpeg", ui::kIconImage},
    {L"png", ui::kIconImage},       {L"gif", ui::kIconImage},      {L"bmp", ui::kIconImage},
    {L"tif", ui::kIconImage},       {L"tiff", ui::kIconImage},     {L"webp", ui::kIconImage},
    {L"ico", ui::kIconImage},       {L"svg", ui::kIconImage},      {L"heic", ui::kIconImage},
    {L"mp3", ui::kIconAudio},       {L"wav", ui::kIconAudio},      {L"flac", ui::kIconAudio},
    {L"ogg", ui::kIconAudio},       {L"m4a", ui::kIconAudio},      {L"wma", ui::kIconAudio},
    {L"aac", ui::kIconAudio},       {L"mp4", ui::kIconVideo},      {L"avi", ui::kIconVideo},
    {L"mkv", ui::kIconVideo},       {L"mov", ui::kIconVideo},      {L"wmv", ui::kIconVideo},
    {L"mpg", ui::kIconVideo},       {L"mpeg", ui::kIconVideo},     {L"webm", ui::kIconVideo},
    {L"flv", ui::kIconVideo},       {L"zip", ui::kIconArchive},    {L"rar", ui::kIconArchive},
    {L"7z", ui::kIconArchive},      {L"gz", ui::kIconArchive},     {L"tar", ui::kIconArchive},
    {L"bz2", ui::kIconArchive},     {L"xz", ui::kIconArchive},     {L"cab", ui::kIconArchive},
    {L"iso", ui::kIconArchive},     {L"exe", ui::kIconProgram},    {L"dll", ui::kIconProgram},
    {L"com", ui::kIconProgram},     {L"msi", ui::kIconProgram},    {L"sys", ui::kIconProgram},
    {L"doc", ui::kIconDocument},    {L"docx", ui::kIconDocument},  {L"odt", ui::kIconDocument},
    {L"rtf", ui::kIconDocument},    {L"pdf", ui::kIconDocument},   {L"xls", ui::kIconSpreadsheet},
    {L"xlsx", ui::kIconSpreadsheet}, {L"ods", ui::kIconSpreadsheet}, {L"csv", ui::kIconSpreadsheet},
    {L"ppt", ui::kIconPresentation}, {L"pptx", ui::kIconPresentation}, {L"odp", ui::kIconPresentation},
    {L"htm", ui::kIconWebPage},     {L"html", ui::kIconWebPage},   {L"sh", ui::kIconScript},
    {L"bat", ui::kIconScript},      {L"cmd", ui::kIconScript},     {L"ps1", ui::kIconScript},
    {L"py", ui::kIconScript},       {L"js", ui::kIconScript},      {L"vbs", ui::kIconScript},
};

// The lower-case extension of a name (after its last dot, if that dot
// lies in the last path component) into `extension`, whose room is reused.
void extensionInto(std::wstring_view name, std::wstring& extension)
{
    // From the end: a dot first is the last dot and lies after any slash.
    std::size_t dot = name.size();
    while (dot > 0 && name[dot - 1] != L'.' && name[dot - 1] != L'/' && name[dot - 1] != L'\\')
        --dot;
    if (dot == 0 || name[dot - 1] != L'.') {
        extension.clear();
        return;
    }
    extension.assign(name.substr(dot));
    // Asked once per listed file: ASCII, the usual case, without the
    // locale's look-up.
    for (auto& ch : extension)
        ch = ch < 0x80 ? (ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch + (L'a' - L'A')) : ch)
                       : static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
}

std::wstring extensionOf(std::wstring_view name)
{
    std::wstring extension;
    extensionInto(name, extension);
    return extension;
}

struct IconTable {
    std::mutex lock;
    // Made once under the lock, then read without it.
    std::atomic<HIMAGELIST> small{nullptr};
    std::atomic<HIMAGELIST> large{nullptr};
    std::map<std::wstring, int> byIconName;
    std::map<std::wstring, int> byExtension;
    int folder = -1;
    ui::Backend* askedBackend = nullptr;  // the backend the caches came from
    // Counts the times byExtension was emptied.
    std::atomic<std::uint64_t> generation{0};
    std::set<HICON> icons;
    std::uintptr_t nextIcon = 0x100;
};

IconTable& table()
{
    static IconTable instance;
    return instance;
}

// Each thread's last answer for a file name: names of one type mostly
// come one after another (a folder's files). It holds while the backend
// and the table's generation are the ones it was given under.
struct LastFileAnswer {
    ui::Backend* backend = nullptr;
    std::uint64_t generation = ~std::uint64_t{0};
    std::wstring extension;
    int index = 0;
    // The extension of the name being asked about: its room serves every
    // question of the thread, so a listed file costs no allocation.
    std::wstring asked;
};
thread_local LastFileAnswer t_lastFileAnswer;

// The lock must be held.
void ensureLists(IconTable& t)
{
    if (t.small.load() != nullptr)
        return;
    HIMAGELIST small = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 16, 16);
    HIMAGELIST large = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 16, 16);
    for (const wchar_t* name : kGenericIcons) {
        t.byIconName[name] = ui::AddNamedIcon(small, name);
        ui::AddNamedIcon(large, name);
    }
    t.large = large;
    t.small = small;
}

int indexOfIcon(IconTable& t, const std::wstring& name)
{
    auto it = t.byIconName.find(name);
    if (it != t.byIconName.end())
        return it->second;
    const int index = ui::AddNamedIcon(t.small, name);
    ui::AddNamedIcon(t.large, name);
    t.byIconName[name] = index;
    return index;
}

std::wstring askIconName(const std::wstring& fileName, bool folder)
{
    std::wstring name;
    const bool asked = ui::RunOnUiThread([&] {
        ui::Backend* backend = ui::CurrentBackend();
        name = backend != nullptr ? backend->ShellIconName(fileName, folder) : ui::GenericShellIconName(fileName, folder);
    });
    return asked && !name.empty() ? name : ui::GenericShellIconName(fileName, folder);
}

bool isFolderOnDisk(const std::wstring& path)
{
    struct stat info {};
    return ::stat(WideToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

namespace ui {

std::wstring GenericShellIconName(const std::wstring& fileName, bool folder)
{
    if (folder)
        return kGenericIcons[kIconFolder];
    const std::wstring extension = extensionOf(fileName);
    for (const auto& entry : kExtensions)
        if (extension == entry.extension)
            return kGenericIcons[entry.icon];
    return kGenericIcons[kIconUnknown];
}

HIMAGELIST SystemImageList(bool small)
{
    auto& t = table();
    if (HIMAGELIST made = small ? t.small.load() : t.large.load())
        return made;
    std::lock_guard<std::mutex> guard(t.lock);
    ensureLists(t);
    return small ? t.small.load() : t.large.load();
}

int ShellIconIndex(std::wstring_view fileName, bool folder)
{
    auto& t = table();
    LastFileAnswer& last = t_lastFileAnswer;
    extensionInto(fileName, last.asked);
    if (!folder && last.backend == CurrentBackend() && last.generation == t.generation.load() && last.extension == last.asked)
        return last.index;
    const std::wstring key = last.asked;
    // Remembers a file's answer with the backend and generation it came under.
    auto remember = [&](int index) {
        if (!folder) {
            last.backend = t.askedBackend;
            last.generation = t.generation.load();
            last.extension = key;
            last.index = index;
        }
        return index;
    };
    {
        std::lock_guard<std::mutex> guard(t.lock);
        ensureLists(t);
        // A new backend may name other icons: its answers are asked anew.
        Backend* backend = CurrentBackend();
        if (backend != t.askedBackend) {
            t.askedBackend = backend;
            t.byExtension.clear();
            t.generation.fetch_add(1);
            t.folder = -1;
        }
        if (folder && t.folder >= 0)
            return t.folder;
        if (!folder) {
            auto it = t.byExtension.find(key);
            if (it != t.byExtension.end())
                return remember(it->second);
        }
    }
    // Asked without the lock: the user-interface thread may itself be
    // waiting for this lock.
    const std::wstring name = askIconName(folder ? std::wstring() : std::wstring(fileName), folder);
    std::lock_guard<std::mutex> guard(t.lock);
    const int index = indexOfIcon(t, name);
    if (folder)
        t.folder = index;
    else
        t.byExtension[key] = index;
    return remember(index);
}

} // namespace ui

DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags)
{
    if (path == nullptr || info == nullptr || size < sizeof(SHFILEINFOW))
        return 0;
    const std::wstring_view name = path;
    const bool folder = (flags & SHGFI_USEFILEATTRIBUTES) != 0 ? (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                                               : isFolderOnDisk(std::wstring(name));
    info->iIcon = ui::ShellIconIndex(name, folder);
    if ((flags & SHGFI_ICON) != 0) {
        auto& t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        info->hIcon = reinterpret_cast<HICON>(t.nextIcon++);
        t.icons.insert(info->hIcon);
    }
    if ((flags & SHGFI_SYSICONINDEX) != 0)
        return reinterpret_cast<DWORD_PTR>(ui::SystemImageList((flags & SHGFI_SMALLICON) != 0));
    return 1;
}

BOOL DestroyIcon(HICON icon)
{
    auto& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.icons.erase(icon) != 0 ? TRUE : FALSE;
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size)
{
    const std::wstring folder = L"/";
    if (buffer == nullptr || size <= folder.size())
        return static_cast<UINT>(folder.size() + 1);
    folder.copy(buffer, folder.size());
    buffer[folder.size()] = L'\0';
    return static_cast<UINT>(folder.size());
}

BOOL PathStripToRootW(LPWSTR path)
{
    if (path == nullptr || path[0] != L'/')
        return FALSE;
    path[1] = L'\0';
    return TRUE;
}
