// The small fixture VMDK with its descriptor claiming a disk of 2^53
// sectors (4 EiB) while its grain tables cover 64 MiB.
#pragma once

#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

// Writes it as `path`; the descriptor's text grows into its zero padding.
inline void WriteVmdkClaiming4EiB(const std::string& path)
{
    ASSERT_FALSE(fixtures::Ensure("disk_images.sh").empty());
    auto bytes = fixtures::ReadFileBytes(fixtures::Path("small.vmdk"));
    const std::string from = "RW 131072 SPARSE";
    const std::string to = "RW 9007199254740992 SPARSE";
    const auto found = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(found, bytes.end());
    const auto at = static_cast<std::size_t>(found - bytes.begin());
    const auto textEnd = static_cast<std::size_t>(std::find(found, bytes.end(), 0) - bytes.begin());
    std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(textEnd));
    text.replace(0, from.size(), to);
    ASSERT_EQ(bytes.at(at + text.size()), 0);
    std::memcpy(bytes.data() + at, text.data(), text.size());
    fixtures::WriteFileBytes(path, bytes);
}
