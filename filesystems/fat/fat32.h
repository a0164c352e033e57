// The FAT32 parser: the root directory is a cluster chain from the boot
// sector's root cluster, allocation-table entries are 28 bits wide, an
// empty slot ends the listing of its directory cluster, and short names
// lose their trailing blanks and dots.
#pragma once

#include "fat_parser.h"

class Fat32Class : public FatParser {
public:
    Fat32Class() : FatParser(FatWidth::Fat32) {}

    // Serves the rows of both FAT parsers.
    static CString GetSizeText(const FatEntry& entry) { return FatSizeText(entry); }
};
