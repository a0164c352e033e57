/*
 * Builds the named HFS+ test volumes, together with a list of what each one holds. Build picks a
 * Geometry by name and adds one fixed tree through Maker. Maker passes each folder and file on to
 * VolumeBuilder and records the same entry in Volume::entries, so tests can check a reader's
 * results against that list. LastLeafInTheLastBlock derives an altered copy of a built image.
 * BuildLarge makes a bigger volume straight through VolumeBuilder and keeps no entry list.
 */
#include "hfsplus_fixture_volumes.h"

#include <algorithm>
#include <stdexcept>

namespace hfsplus_fixture {

namespace {

using hfsplus_image::Dates;
using hfsplus_image::FileOptions;
using hfsplus_image::FromUnix;
using hfsplus_image::Geometry;
using hfsplus_image::Utf16;
using hfsplus_image::VolumeBuilder;

std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

// Bytes that differ from block to block, so a block read from the wrong
// place shows.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed)
{
    // The seed is multiplied before the first step, and each byte is bits 16 to 23 of the state
    // after one linear congruential step. The same size and seed always give the same bytes.
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

std::vector<std::uint8_t> numbers()
{
    std::string s;
    // Lines "1\n" to "40000\n" make 228894 bytes, which is 56 blocks of 4096 bytes. That is enough
    // for the twelve pieces Build asks for.
    for (int i = 1; i <= 40000; ++i)
        s += std::to_string(i) + "\n";
    return text(s);
}

// Dates apart by the entry's number, the attribute date apart from the
// content date (the save takes the attribute date).
Dates datesFor(unsigned n)
{
    Dates d;
    // Entry n is created n times 37 days after the base. Its content, attribute and access dates
    // follow 1, 2 and 3 hours later, plus n, 2n and 3n seconds, so no two entries share a date.
    // For n = 1 the content date is 3601 seconds after creation and the access date 10803.
    const std::int64_t base = 1262304000 + std::int64_t{n} * 86400 * 37; // 2010-01-01 on
    d.create = FromUnix(base);
    d.contentModify = FromUnix(base + 3600 + n);
    d.attributeModify = FromUnix(base + 7200 + 2 * n);
    d.access = FromUnix(base + 10800 + 3 * n);
    return d;
}

class Maker {
public:
    Maker(Volume& volume, const Geometry& g) : m_volume(volume), m_builder(g, Utf16("Fixture")) {}

    std::uint32_t Folder(std::uint32_t parent, const std::string& name)
    {
        // Folders and files share one counter, so every entry gets the next n.
        const Dates d = datesFor(++m_count);
        const std::uint32_t cnid = m_builder.AddFolder(parent, Utf16(name), d);
        // Mode 040755 is the fixed mode VolumeBuilder::AddFolder gives every folder, so the list
        // agrees with the image.
        add(cnid, parent, name, true, false, {}, d, 040755);
        return cnid;
    }

    std::uint32_t File(std::uint32_t parent, const std::string& name, std::vector<std::uint8_t> data,
                       unsigned pieces = 1, std::uint16_t mode = 0100644, bool inFreeNode = false)
    {
        FileOptions o;
        o.pieces = pieces;
        o.mode = mode;
        o.dates = datesFor(++m_count);
        // A free-node file takes a cnid like any other. Only the builder keeps its records out of
        // the tree.
        const std::uint32_t cnid = inFreeNode ? m_builder.AddFileInFreeNode(parent, Utf16(name), data, o)
                                              : m_builder.AddFile(parent, Utf16(name), data, o);
        add(cnid, parent, name, false, inFreeNode, std::move(data), o.dates, mode);
        return cnid;
    }

    void Finish() { m_volume.built = m_builder.Build(); }

private:
    void add(std::uint32_t cnid, std::uint32_t parent, const std::string& name, bool folder, bool inFreeNode,
             std::vector<std::uint8_t> data, const Dates& d, std::uint16_t mode)
    {
        Entry e;
        e.cnid = cnid;
        e.parent = parent;
        e.path = name;
        // The path is the parent's listed path plus "/" plus the name. When the parent is not
        // listed, as with the root, the path is the bare name. Parents must therefore be added
        // before their children.
        for (const Entry& p : m_volume.entries) {
            if (p.cnid == parent)
                e.path = p.path + "/" + name;
        }
        e.folder = folder;
        e.inFreeNode = inFreeNode;
        e.data = std::move(data);
        e.dates = d;
        e.mode = mode;
        m_volume.entries.push_back(std::move(e));
    }

    Volume& m_volume;
    VolumeBuilder m_builder;
    unsigned m_count = 0;
};

Geometry geometryOf(const std::string& name)
{
    Geometry g;
    // Fields not set here keep Geometry's defaults. An unknown name throws, and VolumeNames lists
    // the three accepted names.
    if (name == "tree") {
        g.catalogPieces = 3;
    } else if (name == "small-nodes") {
        g.catalogNodeSize = 2048;
        g.extentsNodeSize = 1024;
        g.catalogPieces = 10;
        g.totalBlocks = 2048;
    } else if (name == "512") {
        g.blockSize = 512;
        g.totalBlocks = 16384;
        g.catalogNodeSize = 8192;
        g.extentsNodeSize = 4096;
        g.catalogPieces = 2;
    } else {
        throw std::invalid_argument("no HFS+ fixture volume " + name);
    }
    return g;
}

} // namespace

std::vector<std::string> VolumeNames() { return {"tree", "small-nodes", "512"}; }

Volume Build(const std::string& name)
{
    Volume v;
    v.name = name;
    Maker m(v, geometryOf(name));
    const std::uint32_t root = VolumeBuilder::kRootCnid;
    const std::uint32_t docs = m.Folder(root, "docs");
    m.File(docs, "report.txt", text("quarterly report, first draft\n"));
    m.File(docs, "numbers.txt", numbers(), 12);
    const std::uint32_t nested = m.Folder(docs, "nested");
    m.File(nested, "deep.txt", text("deep inside\n"), 1, 0100600);
    m.Folder(nested, "empty");
    m.File(docs, "five-thousand.bin", pattern(5000, 1));
    m.File(docs, "one-block.bin", pattern(4096, 2));
    m.File(docs, "zero.txt", {});
    const std::uint32_t unicode = m.Folder(root, "unicode");
    m.File(unicode, "caf\xC3\xA9.txt", text("accent\n"));
    m.File(unicode, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", text("kanji\n"));
    m.File(unicode, "\xF0\x9F\x98\x80 smile.txt", text("outside the basic plane\n"));
    m.File(unicode, std::string(251, 'L') + ".txt", text("a name of 255 characters\n"), 1, 0100755);
    m.File(root, "top.txt", text("top level\n"));
    m.File(root, "removed.txt", pattern(6000, 3), 1, 0100644, true);
    // The 150 extra files run from 100 to 14553 bytes (100 + 97i). Their records add up to many
    // catalog nodes at 2048 bytes a node.
    if (name == "small-nodes") {
        const std::uint32_t many = m.Folder(root, "many");
        for (int i = 0; i < 150; ++i)
            m.File(many, "file-" + std::to_string(1000 + i) + ".dat", pattern(100 + 97 * static_cast<std::size_t>(i), 10 + i));
    }
    m.Finish();
    return v;
}

std::vector<std::uint8_t> LastLeafInTheLastBlock(const Volume& volume, std::uint32_t extraBlocks)
{
    const hfsplus_image::BuiltVolume& built = volume.built;
    const std::uint32_t blockSize = built.geometry.blockSize;
    std::vector<std::uint8_t> bytes = built.bytes;
    bytes.resize(bytes.size() + std::size_t{extraBlocks} * blockSize);
    // The block count includes the appended zero blocks. It is the value written big-endian at
    // byte 1024 + 0x2C, which is header offset 44 in Build.
    const auto totalBlocks = static_cast<std::uint32_t>(bytes.size() / blockSize);
    // The header's total blocks, big-endian at 0x2C.
    for (int i = 0; i < 4; ++i)
        bytes.at(1024 + 0x2C + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(totalBlocks >> (24 - 8 * i));
    // Exactly one block is copied from the last leaf's place, so the leaf moves whole only where a
    // node is one block long. Copying reads the unaltered built.bytes. The old place is then
    // zeroed, so the leaf survives only in the last block.
    const std::uint64_t from = built.CatalogNodeOffset(built.catalogLeaves.back());
    const std::uint64_t to = std::uint64_t{totalBlocks - 1} * blockSize;
    std::copy_n(built.bytes.begin() + static_cast<std::ptrdiff_t>(from), blockSize,
                bytes.begin() + static_cast<std::ptrdiff_t>(to));
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), blockSize, 0);
    return bytes;
}

hfsplus_image::BuiltVolume BuildLarge(std::uint32_t files)
{
    Geometry g;
    g.catalogNodeSize = 8192;
    g.catalogPieces = 4;
    std::uint64_t blocks = 64;
    // Each file needs its data's blocks, rounded up, plus one more. For i = 1 the file has 1024 +
    // 7919 = 8943 bytes, which is 3 blocks, so 4 are counted.
    for (std::uint32_t i = 0; i < files; ++i)
        blocks += (1024 + (i * 7919u) % 65536 + 4095) / 4096 + 1;
    // Room for the catalog (about 350 bytes a file) and the bitmap.
    blocks += files / 8 + 256;
    g.totalBlocks = static_cast<std::uint32_t>(blocks);
    VolumeBuilder b(g, Utf16("Large"));
    std::uint32_t folder = 0;
    for (std::uint32_t i = 0; i < files; ++i) {
        // A new folder under the root starts every 100 files: folder-0 holds files 0 to 99,
        // folder-1 files 100 to 199, and so on.
        if (i % 100 == 0)
            folder = b.AddFolder(VolumeBuilder::kRootCnid, Utf16("folder-" + std::to_string(i / 100)));
        FileOptions o;
        // Every tenth file is split into three pieces. Between runs the allocator leaves a free
        // block, so those files' extents are not contiguous.
        o.pieces = i % 10 == 0 ? 3 : 1;
        o.dates = datesFor(i);
        b.AddFile(folder, Utf16("file-" + std::to_string(i) + ".bin"), pattern(1024 + (i * 7919u) % 65536, i), o);
    }
    return b.Build();
}

} // namespace hfsplus_fixture
