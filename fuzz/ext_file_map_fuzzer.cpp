// An inode's map of blocks on its own: the input's first 60 bytes are the
// inode's block area, read as an extent tree and as a block map; the rest
// are the volume's 1 KiB blocks.
#include "filesystems/ext/file_map.h"

#include <cstdint>
#include <cstring>

namespace {

class InputBlocks : public ExtBlockSource {
public:
    InputBlocks(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    UINT32 BlockBytes() const override { return kBlock; }
    UINT64 BlockCount() const override { return m_size / kBlock; }
    bool ReadBlocks(UINT64 block, UINT64 count, BYTE* out) override
    {
        if (block >= BlockCount() || count > BlockCount() - block)
            return false;
        std::memcpy(out, m_data + block * kBlock, count * kBlock);
        return true;
    }

private:
    static constexpr UINT32 kBlock = 1024;
    const std::uint8_t* m_data;
    std::size_t m_size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 60)
        return 0;
    InputBlocks blocks(data + 60, size - 60);
    const ByteView area(data, 60);
    // As far as the largest file each map can address.
    MapExtentTree(area, blocks, MaxExtentFileBlocks());
    MapBlockList(area, blocks, MaxBlockListFileBlocks(blocks.BlockBytes()));
    return 0;
}
