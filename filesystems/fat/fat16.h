// The FAT16 parser: a fixed root directory after the FATs, 16-bit
// allocation-table entries, and empty slots passed over inside
// directories.
#pragma once

#include "fat_parser.h"

class Fat16Class : public FatParser {
public:
    Fat16Class() : FatParser(FatWidth::Fat16) {}

    // Takes the first FAT as the allocation table.
    void ReadFat() { AttachTable(); }

    // Serves the rows of both FAT parsers.
    static FileDetails GetFileDetails(const FatEntry& entry) { return FatFileDetails(entry); }
};
