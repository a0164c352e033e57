// Files written to an ext4 and a FAT32 volume and deleted there: the
// default types find each at the sector where it starts, with a range that
// holds all of it; the carve tool finds the same through the disk images'
// readers, counting from each volume's start.
#include "carving/default_file_settings.h"
#include "carving/my_jpg.h"
#include "support/fixtures.h"
#include "support/memory_disk_reader.h"

#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kOriginals[] = {"photo-1.jpg", "photo-2.jpg", "aligned.png", "picture.png", "report.pdf",
                                  "archive.zip"};

struct VolumeCase {
    const char* volume;
    // Where the disk images hold it: the partition's number and first sector.
    int partition;
    UINT64 startSector;
};
const VolumeCase kVolumes[] = {{"carving-fat32.raw", 0, 2048}, {"carving-ext4.raw", 1, 86016}};

class CarvingVolumes : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fixtures::Ensure("carving_volumes.sh");
        ASSERT_FALSE(m_folder.empty());
    }

    // The engine's listing of a raw volume: category, extension, start and
    // size per line, as the carve tool prints them.
    static std::vector<std::string> Listing(const myJpg& engine)
    {
        std::vector<std::string> lines;
        for (const FoundFile& file : engine.foundFiles) {
            const CarveType& type = engine.types[file.typeIndex];
            lines.push_back(WideToUtf8(type.category) + "\t" + WideToUtf8(type.ext) + "\t" +
                            std::to_string(file.start) + "\t" + std::to_string(file.size));
        }
        return lines;
    }

    std::string m_folder;
};

void ScanVolume(myJpg& engine, const std::vector<std::uint8_t>& volume)
{
    MemoryDiskReader reader(volume);
    for (const SettingsRecord& record : DefaultSettingsRecords())
        engine.AddSettingsRecord(record);
    engine.reader = &reader;
    engine.diskBytes = static_cast<INT64>(volume.size());
    ASSERT_TRUE(engine.RunRawScan());
    engine.reader = nullptr;
}

TEST_F(CarvingVolumes, EveryDeletedFileIsFoundWhereItStartsAndWhole)
{
    for (const VolumeCase& v : kVolumes) {
        SCOPED_TRACE(v.volume);
        const std::vector<std::uint8_t> volume = fixtures::ReadFileBytes(fixtures::Path(v.volume));
        myJpg engine;
        ScanVolume(engine, volume);
        for (const char* name : kOriginals) {
            SCOPED_TRACE(name);
            const std::vector<std::uint8_t> original =
                fixtures::ReadFileBytes(fixtures::Path(std::string("carving-files/") + name));
            ASSERT_FALSE(original.empty());
            const auto at = std::search(volume.begin(), volume.end(), original.begin(), original.end());
            ASSERT_NE(at, volume.end()) << "the volume does not hold the file in one piece";
            const auto offset = static_cast<UINT64>(at - volume.begin());
            ASSERT_EQ(offset % 512, 0u);
            const auto found = std::find_if(engine.foundFiles.begin(), engine.foundFiles.end(),
                                            [&](const FoundFile& f) { return f.start == offset; });
            ASSERT_NE(found, engine.foundFiles.end()) << "nothing listed at " << offset;
            const std::string ext = std::string(name).substr(std::string(name).rfind('.') + 1);
            EXPECT_EQ(WideToUtf8(engine.types[found->typeIndex].ext), ext);
            EXPECT_GE(found->size, original.size());
            if (std::string(name) == "aligned.png") {
                // Its end signature begins a sector: the end closes the start,
                // one byte past the signature.
                EXPECT_EQ(found->size, original.size() + 1);
            }
        }
        // Digits between the signatures: nothing else is found.
        EXPECT_EQ(engine.foundFiles.size(), std::size(kOriginals));
    }
}

std::string RunTool(const std::string& arguments)
{
    std::string output;
    std::FILE* pipe = popen((std::string(CARVE_TOOL) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        output.append(chunk.data(), got);
    EXPECT_EQ(pclose(pipe), 0) << arguments;
    return output;
}

TEST_F(CarvingVolumes, TheToolScansTheChosenVolumeThroughEachReader)
{
    for (const VolumeCase& v : kVolumes) {
        myJpg engine;
        ScanVolume(engine, fixtures::ReadFileBytes(fixtures::Path(v.volume)));
        std::string expected;
        for (const std::string& line : Listing(engine))
            expected += line + "\n";
        expected += "found " + std::to_string(engine.foundFiles.size()) + "\n";
        for (const char* image : {"carving-disk.vhdx", "carving-disk.vhd"}) {
            SCOPED_TRACE(std::string(v.volume) + " in " + image);
            const std::string output =
                RunTool("'" + fixtures::Path(image) + "' --volume " + std::to_string(v.partition));
            const std::size_t seconds = output.rfind("seconds ");
            ASSERT_NE(seconds, std::string::npos) << output;
            EXPECT_EQ(output.substr(0, seconds), expected);
        }
    }
}

TEST_F(CarvingVolumes, TheToolTakesAUsersSettingsFile)
{
    // One type of the default set, PNG, as a user's file: only the PNGs.
    std::vector<BYTE> file;
    for (const SettingsRecord& record : DefaultSettingsRecords())
        if (RecordExtension(record) == L"png") {
            SettingsRecord only = record;
            only.index = 0;
            const SettingsRecordBytes bytes = EncodeSettingsRecord(only);
            file.assign(bytes.begin(), bytes.end());
        }
    fixtures::TempDir dir("carve-settings");
    fixtures::WriteFileBytes(dir / "png.txt", file);
    const std::string output =
        RunTool("'" + fixtures::Path("carving-disk.vhdx") + "' --volume 1 --settings '" + (dir / "png.txt") + "'");
    EXPECT_NE(output.find("found 2\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("\tjpg\t"), std::string::npos) << output;
}

// The files the carve tool listed: one per line of its output.
struct ListedFile {
    std::string line;
    std::string ext;
    UINT64 start = 0;
    UINT64 size = 0;
};

std::vector<ListedFile> ListedFiles(const std::string& output)
{
    std::vector<ListedFile> files;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string category;
        ListedFile file;
        file.line = line;
        if (std::getline(fields, category, '\t') && std::getline(fields, file.ext, '\t') &&
            fields >> file.start >> file.size)
            files.push_back(file);
    }
    return files;
}

// A RIFF header at the volume's start whose size field claims 1000 MiB of a
// 64 MiB volume: the claim is no size, so the scan goes on behind the
// header and finds the JPEGs there, and no file is listed past the
// volume's end.
TEST(CarvingFalseClaim, ASizePastTheVolumesEndHidesNothingBehindIt)
{
    ASSERT_FALSE(fixtures::Ensure("carving_false_claim.sh").empty());
    constexpr UINT64 kMiB = 1 << 20;
    constexpr UINT64 kVolumeBytes = 64 * kMiB;
    const std::string output = RunTool("'" + fixtures::Path("carving-false-claim.vhdx") + "' --volume 0");
    std::vector<UINT64> jpegs;
    const std::vector<ListedFile> listed = ListedFiles(output);
    for (const ListedFile& file : listed) {
        SCOPED_TRACE(file.line);
        if (file.ext == "jpg") {
            jpegs.push_back(file.start);
        } else {
            EXPECT_EQ(file.ext, "wav");
            EXPECT_LE(file.start + file.size, kVolumeBytes);
        }
    }
    std::sort(jpegs.begin(), jpegs.end());
    std::vector<UINT64> expected;
    for (UINT64 k = 0; k < 8; ++k)
        expected.push_back(k * kMiB + 8192);
    EXPECT_EQ(jpegs, expected) << output;
    EXPECT_NE(output.find("found " + std::to_string(listed.size()) + "\n"), std::string::npos) << output;
}

// Starts near the end of a 32 MiB volume of types listed at their maximum
// size (20 MiB for a JPEG without its end, 100 MiB for ZIP and PDF, 1 GiB
// for a WAV whose size field holds a size that fits): each is listed from
// its start up to the volume's end, and nothing past it.
TEST(CarvingVolumeEnd, NoListedFileRunsPastTheVolumesEnd)
{
    ASSERT_FALSE(fixtures::Ensure("carving_volume_end.sh").empty());
    constexpr UINT64 kVolumeBytes = UINT64{32} << 20;
    const struct {
        const char* ext;
        UINT64 fromEnd;
    } kStarts[] = {{"wav", 65536}, {"zip", 49152}, {"pdf", 32768}, {"jpg", 512}};
    const std::string output = RunTool("'" + fixtures::Path("carving-volume-end.vhdx") + "' --volume 0");
    const std::vector<ListedFile> listed = ListedFiles(output);
    for (const ListedFile& file : listed) {
        SCOPED_TRACE(file.line);
        EXPECT_LE(file.start + file.size, kVolumeBytes);
    }
    for (const auto& start : kStarts) {
        SCOPED_TRACE(start.ext);
        const UINT64 at = kVolumeBytes - start.fromEnd;
        const auto found = std::find_if(listed.begin(), listed.end(),
                                        [&](const ListedFile& file) { return file.start == at; });
        ASSERT_NE(found, listed.end()) << output;
        EXPECT_EQ(found->ext, start.ext);
        EXPECT_EQ(found->size, start.fromEnd);
    }
    EXPECT_EQ(listed.size(), std::size(kStarts)) << output;
}

} // namespace
