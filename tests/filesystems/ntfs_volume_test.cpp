#include "ntfs_listing.h"
#include "support/fixtures.h"
#include "support/memory_reader.h"

#include <gtest/gtest.h>
#include <iostream>

namespace {

TEST(NtfsVolume, Explore)
{
    ASSERT_FALSE(fixtures::Ensure("ntfs_images.sh").empty());
    MemoryReader reader(fixtures::ReadFileBytes(fixtures::Path("ntfs-volume.raw")));
    ntfs parser;
    parser.reader = &reader;
    parser.volume.sizeText = L"64";
    ASSERT_TRUE(parser.ReadBootSector());
    parser.scanMode = kScanModeStandard;
    parser.FindMftRun();
    parser.ReadMftRecords();
    parser.BuildTree();
    std::cout << ntfs_listing::Format(ntfs_listing::Walk(parser));
    fixtures::TempDir out("ntfs-save");
    auto report = ntfs_listing::SaveAll(parser, out.path());
    std::cout << report.files << " files, failed " << report.failed << "\n";
    std::system(("ls -laR " + out.path() + " | head -80").c_str());
}

} // namespace
