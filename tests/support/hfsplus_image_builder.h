// Builds HFS+ volumes in memory for the tests, since Debian has no tool
// that formats one: the volume header (and its copy at the end), the
// allocation bitmap, the extents-overflow and catalog B-trees with header,
// index and leaf nodes, thread records for every folder and file, and the
// files' data in as many pieces as asked (pieces past the eighth go into
// extents-overflow records). Its images are checked against sleuthkit and
// Debian's hfsplus tools, so the parser is not tested against a builder
// that shares its mistakes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hfsplus_image {

struct Extent {
    std::uint32_t start = 0;
    std::uint32_t count = 0;
};

// HFS+ dates: seconds since midnight, 1 January 1904, UTC.
constexpr std::uint32_t kUnixEpochIn1904 = 2082844800u;
constexpr std::uint32_t FromUnix(std::int64_t seconds) { return static_cast<std::uint32_t>(seconds + kUnixEpochIn1904); }

struct Dates {
    std::uint32_t create = FromUnix(1614834367);       // 2021-03-04 05:06:07
    std::uint32_t contentModify = FromUnix(1615000000);
    std::uint32_t attributeModify = FromUnix(1616000000);
    std::uint32_t access = FromUnix(1617000000);
    std::uint32_t backup = 0;
};

struct FileOptions {
    // The data lies in this many pieces with a free block between them.
    unsigned pieces = 1;
    std::uint16_t mode = 0100644;
    Dates dates;
};

struct Geometry {
    std::uint32_t blockSize = 4096;
    std::uint32_t totalBlocks = 1024;
    std::uint16_t catalogNodeSize = 4096;
    std::uint16_t extentsNodeSize = 4096;
    // The catalog file lies in this many pieces (past eight, the rest is
    // in extents-overflow records of file 4).
    unsigned catalogPieces = 1;
    // Free nodes at the end of the catalog file.
    std::uint32_t catalogSpareNodes = 2;
};

// Where a record lies: its catalog node and the offset of its key there.
struct RecordPlace {
    std::uint32_t node = 0;
    std::uint32_t offset = 0;
};

struct BuiltVolume {
    std::vector<std::uint8_t> bytes;
    Geometry geometry;
    // All extents of the two B-tree files, overflow ones included.
    std::vector<Extent> catalogExtents;
    std::vector<Extent> extentsExtents;
    std::uint32_t catalogTotalNodes = 0;
    std::vector<std::uint32_t> catalogLeaves;
    // Folder and file records by CNID.
    std::map<std::uint32_t, RecordPlace> records;
    // Every extent of each file's data fork, in file order.
    std::map<std::uint32_t, std::vector<Extent>> fileExtents;
    // Files whose records lie only in a free catalog node.
    std::vector<std::uint32_t> freeNodeFiles;

    // Byte offset in the volume of a catalog node.
    std::uint64_t CatalogNodeOffset(std::uint32_t node) const;
    std::uint64_t RecordOffset(std::uint32_t cnid) const;
};

class VolumeBuilder {
public:
    static constexpr std::uint32_t kRootCnid = 2;

    VolumeBuilder(const Geometry& geometry, std::u16string volumeName);

    // Each returns the new entry's CNID (16, 17, ... unless SkipCnids).
    std::uint32_t AddFolder(std::uint32_t parent, const std::u16string& name, const Dates& dates = {});
    std::uint32_t AddFile(std::uint32_t parent, const std::u16string& name, const std::vector<std::uint8_t>& data,
                          const FileOptions& options = {});
    // A file whose records lie in a catalog node the tree no longer uses
    // (the node map calls it free), as after a deletion; its data stays in
    // blocks the bitmap calls free.
    std::uint32_t AddFileInFreeNode(std::uint32_t parent, const std::u16string& name,
                                    const std::vector<std::uint8_t>& data, const FileOptions& options = {});
    void SkipCnids(std::uint32_t count) { m_nextCnid += count; }

    BuiltVolume Build() const;

private:
    struct Entry {
        std::uint32_t cnid = 0;
        std::uint32_t parent = 0;
        std::u16string name;
        bool folder = false;
        bool inFreeNode = false;
        std::vector<std::uint8_t> data;
        FileOptions options;
    };

    Geometry m_geometry;
    std::u16string m_volumeName;
    std::uint32_t m_nextCnid = 16;
    std::vector<Entry> m_entries;
};

// The case folding catalog keys are sorted by, for the names the tests use
// (ASCII and Latin-1 letters fold to lower case; everything else compares
// by its UTF-16 unit).
int CompareNames(const std::u16string& a, const std::u16string& b);

// UTF-8 to UTF-16, for names written as UTF-8 literals.
std::u16string Utf16(const std::string& utf8);

} // namespace hfsplus_image
