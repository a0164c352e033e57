// FAT volumes for tests: a fixture image mapped into memory (no copy, so
// the large volumes cost nothing but page cache), parsed by the parse
// thread's own steps, and the records' paths as sleuthkit prints them.
#pragma once

#include "support/fixtures.h"
#include "support/memory_disk_reader.h"

#include "filesystems/fat/fat16.h"
#include "filesystems/fat/fat_directory_slot.h"
#include "filesystems/fat/fat32.h"
#include "platform/win32/text_encoding.h"

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fat_test {

class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size == 0) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        void* at = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (at == MAP_FAILED)
            return;
        m_data = static_cast<const std::uint8_t*>(at);
        m_size = static_cast<std::size_t>(info.st_size);
    }
    ~MappedFile()
    {
        if (m_data != nullptr)
            ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

inline std::unique_ptr<FatParser> MakeParser(FatWidth width)
{
    if (width == FatWidth::Fat16)
        return std::make_unique<Fat16Class>();
    return std::make_unique<Fat32Class>();
}

// A raw volume image of the fixture folder, parsed in standard mode.
struct FixtureVolume {
    FixtureVolume(const std::string& name, FatWidth width)
        : file(fixtures::Path(name)), reader(file.data(), file.size()), parser(MakeParser(width))
    {
        reader.Open(CString(L""));
        parser->reader = &reader;
        parser->volume.sizeText = L"512";
        accepted = parser->ParseStandard();
    }
    MappedFile file;
    MemoryDiskReader reader;
    std::unique_ptr<FatParser> parser;
    bool accepted = false;
};

// A record's name as sleuthkit prints it, in one letter case: without
// trailing blanks and dots (the padding a FAT16 file's short name keeps),
// a deleted short name's first character U+FFE5 as '_', and cut at 247
// characters, where fls cuts long names.
inline std::wstring ComparableName(std::wstring name)
{
    while (!name.empty() && (name.back() == L' ' || name.back() == L'.'))
        name.pop_back();
    if (name.size() > 247)
        name.resize(247);
    if (!name.empty() && name[0] == 0xFFE5)
        name[0] = L'_';
    for (wchar_t& ch : name) {
        if (ch >= L'A' && ch <= L'Z')
            ch = static_cast<wchar_t>(ch - L'A' + L'a');
    }
    return name;
}

inline std::wstring ComparableName(const FatEntry& entry)
{
    return ComparableName(entry.name.str());
}

// The record's path below the root in that form, names joined with '/'.
inline std::string ComparablePath(const FatParser& parser, const FatEntry& entry)
{
    std::wstring path = ComparableName(entry);
    UINT32 at = entry.parent;
    // Parents have smaller indices than their children.
    for (std::size_t steps = 0; at != 0 && at < parser.entries.size() && steps < parser.entries.size(); ++steps) {
        path = ComparableName(parser.entries[at]) + L"/" + path;
        at = parser.entries[at].parent;
    }
    return WideToUtf8(path);
}

inline std::string Lower(std::string text)
{
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return text;
}

} // namespace fat_test
