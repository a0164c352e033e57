// The ext fixture volumes for tests: parsed by the parse thread's own steps
// into a headless results tree, from an image file or from bytes in
// memory, listed as the results page expands it and saved as the parse
// tool saves it.
#pragma once

#include "bench/parse_host.h"
#include "filesystems/dispatch/ext_volume_parser.h"
#include "imaging/file_read_seek_vhd.h"
#include "imaging/file_read_seek_vhdx.h"
#include "platform/win32/text_encoding.h"
#include "support/fixtures.h"
#include "support/memory_disk_reader.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ext_test {

inline std::string Image(const std::string& name) { return fixtures::Path(name); }

// A volume parsed through its reader: the tree is expanded and listed.
class ParsedVolume {
public:
    ParsedVolume(readWriteInterface& reader, INT64 startSector, const wchar_t* sizeText) : m_host(nullptr)
    {
        VolumeInfo volume;
        volume.fileSystem = L"extX";
        volume.startSector = startSector;
        volume.sizeText = sizeText;
        m_host.Wire(m_adaptor, &reader, volume);
        m_result = m_host.Parse(m_adaptor, kScanModeStandard);
        m_items = m_host.ExpandAndList();
    }

    ext2Class& Parser() { return m_adaptor.Parser(); }
    ExtVolumeParser& Adaptor() { return m_adaptor; }
    parse_tool::ParseHost& Host() { return m_host; }
    const ParseResult& Result() const { return m_result; }
    const std::vector<parse_tool::ListedItem>& Items() const { return m_items; }

    // The item of a path below ROOT ("dirA/hard-one"), or nullptr.
    const parse_tool::ListedItem* Find(const std::wstring& path) const
    {
        for (const auto& item : m_items) {
            if (item.path == path)
                return &item;
        }
        return nullptr;
    }

    static UINT64 InodeNumberOf(LPARAM data) { return ExtVolumeParser::RecordOf(data)->inode + 1; }

private:
    parse_tool::ParseHost m_host;
    ExtVolumeParser m_adaptor;
    ParseResult m_result;
    std::vector<parse_tool::ListedItem> m_items;
};

// A raw volume held in memory (a test may change the bytes first).
struct MemoryVolume {
    explicit MemoryVolume(std::vector<std::uint8_t> volume) : bytes(std::move(volume)), reader(bytes) {}
    ParsedVolume& Parse(INT64 startSector = 0, const wchar_t* sizeText = L"64")
    {
        parsed = std::make_unique<ParsedVolume>(reader, startSector, sizeText);
        return *parsed;
    }

    std::vector<std::uint8_t> bytes;
    MemoryDiskReader reader;
    std::unique_ptr<ParsedVolume> parsed;
};

inline std::unique_ptr<readWriteInterface> OpenImage(const std::string& name)
{
    std::unique_ptr<readWriteInterface> reader;
    if (name.size() > 5 && name.substr(name.size() - 5) == ".vhdx")
        reader = std::make_unique<FileReadSeekVHDX>();
    else
        reader = std::make_unique<FileReadSeekVHD>();
    if (!reader->Open(CString(Utf8ToWide(Image(name)))))
        reader.reset();
    return reader;
}

template <typename T>
void Put(std::vector<std::uint8_t>& bytes, std::size_t at, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

inline std::uint64_t Get(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
    return value;
}

} // namespace ext_test
