// The HFS+ volumes the tests, the fixture script and the benchmark share:
// one tree of folders and files (nested folders, a file in twelve pieces
// whose extents run into overflow records, files of 0, 4096 and 5000
// bytes, Unicode names with a surrogate pair, a 255-character name, and a
// file left only in a free catalog node) built in several geometries.
#pragma once

#include "hfsplus_image_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hfsplus_fixture {

struct Entry {
    // Below the root, '/'-separated, UTF-8.
    std::string path;
    std::uint32_t cnid = 0;
    std::uint32_t parent = 0;
    bool folder = false;
    // Left only in a free catalog node: the tree does not hold it.
    bool inFreeNode = false;
    std::vector<std::uint8_t> data;
    hfsplus_image::Dates dates;
    std::uint16_t mode = 0;
};

struct Volume {
    std::string name;
    hfsplus_image::BuiltVolume built;
    std::vector<Entry> entries;
};

// Block and node sizes, and the catalog's pieces, of each volume:
//   "tree"        4096-byte blocks and nodes, the catalog in 3 pieces
//   "small-nodes" 4096-byte blocks, 2048-byte catalog nodes and 1024-byte
//                 extents nodes, the catalog in 10 pieces (two of them
//                 in an overflow record), 150 more files in many/
//   "512"         512-byte blocks, 8192-byte catalog nodes
std::vector<std::string> VolumeNames();
Volume Build(const std::string& name);

// The bytes of `volume` (the "tree" volume, whose catalog nodes are its
// blocks) with `extraBlocks` more blocks at its end, its last catalog leaf
// moved into its last block (the leaf's own block zeroed) and the header's
// block count the new size: a scan that stops before the volume's last
// node misses that leaf's records.
std::vector<std::uint8_t> LastLeafInTheLastBlock(const Volume& volume, std::uint32_t extraBlocks);

// Many files in many folders, for measurements: `files` files of 1 to
// 64 KiB in folders of 100.
hfsplus_image::BuiltVolume BuildLarge(std::uint32_t files);

} // namespace hfsplus_fixture
