// Which rule refused an ext structure: the superblock, the descriptor
// table, an extent tree or a block map. A refusal names its rule so that a
// test (and a reader of the code) can tell which check caught a fault.
#pragma once

enum class ExtFault {
    None,
    // Superblock.
    Magic,
    BlockSize,
    BlocksPerGroup,
    InodesPerGroup,
    InodeSize,
    InodeCount,
    DescriptorSize,
    GroupCount,
    // The superblock's group number puts the volume's start before the
    // place it was found in.
    Rebase,
    // Descriptor table: no copy of it can be read or names an inode table
    // on the volume.
    DescriptorTableUnreadable,
    // Extent trees.
    ExtentMagic,
    ExtentCount,
    ExtentDepth,
    ExtentLoop,
    // A block number at or past the block count, or one that cannot be read.
    BlockOutside,
    BlockUnreadable,
    // A block map whose indirect blocks repeat.
    IndirectLoop,
};
