// The name a "$I" file records, read by its version, and the private
// folder its copies pass through.
#include "support/fixtures.h"
#include "support/printers.h"

#include "filesystems/dispatch/recycle_bin_names.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends `value` little-endian in `width` bytes, low byte first: 1234 (0x04D2) at width 8 gives
// D2 04 followed by six zero bytes.
void putLe(Bytes& bytes, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Each UTF-16 unit becomes two little-endian bytes, and no terminator is added.
void putUtf16(Bytes& bytes, const std::u16string& text)
{
    for (char16_t unit : text)
        putLe(bytes, unit, 2);
}

// Version, size and deletion time, then the path as the version keeps it.
Bytes version1(const std::u16string& path)
{
    Bytes bytes;
    putLe(bytes, 1, 8);
    putLe(bytes, 1234, 8);
    putLe(bytes, 0x01D8000000000000ULL, 8);
    putUtf16(bytes, path);
    // Pads with zeros, or cuts, to the 24-byte header plus a 520-byte path field (260 UTF-16
    // units), so a short path is always followed by zero units.
    bytes.resize(24 + 520, 0);
    return bytes;
}

// The unit count is written as given rather than taken from `path`, so a case can make it disagree
// with the text. One zero unit follows the path.
Bytes version2(const std::u16string& path, std::uint32_t units)
{
    Bytes bytes;
    putLe(bytes, 2, 8);
    putLe(bytes, 1234, 8);
    putLe(bytes, 0x01D8000000000000ULL, 8);
    putLe(bytes, units, 4);
    putUtf16(bytes, path);
    putLe(bytes, 0, 2);
    return bytes;
}

TEST(RecycleRecordedName, TheLastComponentOfThePathByVersion)
{
    Bytes version3 = version1(u"C:\\x\\y.txt");
    // Only the version byte changes, so the layout is still version 1's, but the version is
    // unknown and the expected name is empty.
    version3[0] = 3;
    Bytes cutShort = version2(u"C:\\Users\\plan.docx", 19);
    // Keeps the 28 header bytes and 12 units, "C:\Users\pla". The count still claims 19, so the
    // name read is "pla".
    cutShort.resize(28 + 2 * 12);
    const struct {
        const char* what;
        Bytes content;
        const wchar_t* name;
    } cases[] = {
        {"version 1", version1(u"C:\\Users\\ann\\letter.txt"), L"letter.txt"},
        {"version 2", version2(u"C:\\Users\\ann\\plan.docx", 24), L"plan.docx"},
        {"version 2, the length ends the path", version2(u"D:\\a\\bcdef", 7), L"bc"},
        {"version 2 cut by the end of the file", cutShort, L"pla"},
        {"version 2 claiming more than the file holds", version2(u"E:\\z.bin", 0xFFFFFFFF), L"z.bin"},
        {"a path without a backslash", version1(u"plain.txt"), L"plain.txt"},
        {"another version", version3, L""},
        {"version 0", Bytes(600, 0), L""},
        {"no text", version1(u""), L""},
        {"a path ending in a backslash", version1(u"C:\\dir\\"), L""},
        {"a name that is \"..\"", version1(u"C:\\x\\.."), L""},
        {"a name that is \".\"", version2(u"C:\\.", 5), L""},
        {"a slash in the name", version1(u"C:\\x\\a/b.txt"), L"a_b.txt"},
        {"shorter than its header", Bytes{1, 0, 0}, L""},
        {"nothing", Bytes{}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RecycleRecordedName(c.content), CString(c.name));
    }
}

TEST(PrivateTempFolder, OnlyItsOwnerEntersAndItGoesWithEverythingInIt)
{
    fixtures::TempDir temp("private-temp");
    const char* old = std::getenv("TMPDIR");
    // Copied, because `setenv` may invalidate the pointer `getenv` returned.
    const std::string kept = old != nullptr ? old : "";
    // Points TMPDIR into the test's own directory, so the folder is made there and its removal can
    // be checked.
    setenv("TMPDIR", temp.path().c_str(), 1);
    std::string made;
    {
        PrivateTempFolder folder;
        // The folder must not exist before `Path()` is first called.
        EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "nothing until it is asked for";
        made = WideToUtf8(folder.Path().str());
        ASSERT_FALSE(made.empty());
        // `rfind(prefix, 0) == 0` checks that the path starts with the temp directory.
        EXPECT_EQ(made.rfind(temp.path() + "/", 0), 0u);
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        // The permission bits must be exactly owner read, write and search.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(WideToUtf8(folder.Path().str()), made) << "one folder per run";
        // The folder is left non-empty, so its destruction must remove its contents too.
        fixtures::WriteFileBytes(made + "/$IABC.txt", {1, 2, 3});
    }
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    if (old != nullptr)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(RecycleBinName, OnlyTheBinsOwnNames)
{
    // The expectations make the match exact: case matters, and a trailing blank rejects the name.
    EXPECT_TRUE(IsRecycleBinName(L"$RECYCLE.BIN"));
    EXPECT_TRUE(IsRecycleBinName(L"$RECYCLEBIN"));
    EXPECT_FALSE(IsRecycleBinName(L"$Recycle.Bin"));
    EXPECT_FALSE(IsRecycleBinName(L"$RECYCLE.BIN "));
}

} // namespace
