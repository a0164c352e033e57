/*
 * Checks that VolumeSizeFromText reads the leading decimal number of a size text as a count of
 * mebibytes and turns it into bytes, and that VolumeInfo keeps every field when copied by
 * construction or by assignment.
 */
#include "imaging/volume_info.h"

#include <gtest/gtest.h>

namespace {

TEST(VolumeInfo, SizeIsTheLeadingIntegerInMebibytes)
{
    // Each row pairs a text with its byte count. A leading space or no digit gives 0. A number too
    // large for bytes ends at the largest multiple of 2^20 that still fits in int64.
    const struct {
        const wchar_t* text;
        std::int64_t bytes;
    } cases[] = {
        {L"2048   MB", 2048LL << 20},
        {L"", 0},
        {L"MB", 0},
        {L" 12", 0},
        {L"7", 7LL << 20},
        {L"99999999999999999999999", (INT64_MAX / 1048576) * 1048576},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VolumeSizeFromText(CString(c.text)), c.bytes) << std::wstring(c.text).size();
}

TEST(VolumeInfo, CopiesFieldByField)
{
    VolumeInfo a;
    a.fileSystem = L"NTFS";
    a.indexText = L"3";
    a.sizeText = L"100   MB";
    a.startSector = 2048;
    VolumeInfo b = a;
    VolumeInfo c;
    c = a;
    for (const VolumeInfo* v : {&b, &c}) {
        EXPECT_EQ(v->fileSystem, L"NTFS");
        // The label is never set on the source, so it must come through the copy still empty.
        EXPECT_TRUE(v->label.IsEmpty());
        EXPECT_EQ(v->indexText, L"3");
        EXPECT_EQ(v->sizeText, L"100   MB");
        EXPECT_EQ(v->startSector, 2048);
    }
}

} // namespace
