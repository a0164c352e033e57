// The advanced rebuild of FAT and exFAT volumes whose every few bytes pass
// its scan: under an address-space cap it keeps what fits and says so
// instead of failing for want of memory, a Stop or a closing page ends it
// at once, with the records it made so far, and a Pause holds it at once
// until Resume.
#include "slot_volumes.h"

#include "parse_tool_run.h"
#include "filesystems/exfat/fat64_class.h"
#include "filesystems/fat/fat16.h"
#include "filesystems/fat/fat32.h"
#include "platform/win32/thread_api.h"
#include "tests/support/address_space_cap.h"
#include "tests/support/memory_disk_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace {

enum class Kind { Fat16, Fat32, ExFat };

constexpr std::size_t kVolume = std::size_t{16} << 20;

std::vector<std::uint8_t> VolumeOf(Kind kind, std::size_t* records)
{
    auto [bytes, count] = kind == Kind::ExFat ? slot_volumes::EntrySetVolume(kVolume)
                                              : slot_volumes::SlotVolume(kVolume, kind == Kind::Fat16 ? FatWidth::Fat16
                                                                                                      : FatWidth::Fat32,
                                                                         0);
    *records = count;
    return std::move(bytes);
}

// A reader that calls `onRead` after each read, to act in the middle of a
// step, and counts its reads.
class WatchedReader : public MemoryDiskReader {
public:
    using MemoryDiskReader::MemoryDiskReader;
    std::function<void()> onRead;
    std::size_t count = 0;

    bool Read(void* buffer, UINT32 length) override
    {
        const bool ok = MemoryDiskReader::Read(buffer, length);
        ++count;
        if (onRead)
            onRead();
        return ok;
    }
};

// One parser of the kind, its scan done; rebuild() runs the rebuild and
// gives the records made.
struct ScannedVolume {
    Kind kind;
    std::unique_ptr<FatParser> fat;
    Fat64Class exfat;

    ScannedVolume(Kind k, readWriteInterface& reader) : kind(k)
    {
        ParserFrame& frame = this->frame();
        frame.reader = &reader;
        frame.volume.sizeText = L"16";
        if (kind == Kind::ExFat) {
            exfat.InitVolume(&reader);
            exfat.volumeBytes = kVolume;
            exfat.SetClusterGeometry(0);
            exfat.ScanDirectoryEntries();
            return;
        }
        if (kind == Kind::Fat16)
            fat = std::make_unique<Fat16Class>();
        else
            fat = std::make_unique<Fat32Class>();
        fat->reader = &reader;
        fat->volume.sizeText = L"16";
        fat->InitVolume(&reader);
        fat->volumeBytes = kVolume;
        fat->ReadBootSector();
        fat->UseAdvancedGeometry(1);
        fat->ReadFatAt(slot_volumes::kTable);
        fat->ScanDirectoryEntries();
    }
    ParserFrame& frame() { return fat ? static_cast<ParserFrame&>(*fat) : exfat; }
    std::size_t rebuild()
    {
        if (kind == Kind::ExFat) {
            exfat.BuildFromScannedEntries(slot_volumes::kHeap, slot_volumes::kTable);
            return exfat.entries.size();
        }
        fat->BuildFromScannedEntries();
        return fat->entries.size();
    }
    // The records made so far.
    std::size_t records() const { return fat ? fat->entries.size() : exfat.entries.size(); }
};

template <typename Case>
std::string NameOf(const ::testing::TestParamInfo<Case>& param)
{
    return param.param.name;
}

struct KindCase {
    const char* name;
    Kind kind;
};

const KindCase kKinds[] = {{"Fat16Slots", Kind::Fat16}, {"Fat32Slots", Kind::Fat32}, {"ExFatSets", Kind::ExFat}};

class AdvancedRebuildMemoryTest : public ::testing::TestWithParam<KindCase> {};

// The child may take 40 MiB beyond what it holds, far less than a record
// for each of the volume's 500,000 or 170,000 entries needs: the rebuild
// keeps what half of that holds, says how many it kept, and the process
// ends normally.
TEST_P(AdvancedRebuildMemoryTest, KeepsWhatFitsAndSaysSoUnderAnAddressSpaceCap)
{
    if (address_space_cap::SanitizerBuild())
        GTEST_SKIP() << "AddressSanitizer's shadow memory leaves no address-space cap to hold";
    const Kind kind = GetParam().kind;
    std::size_t records = 0;
    const std::vector<std::uint8_t> bytes = VolumeOf(kind, &records);
    MemoryDiskReader reader(bytes);
    reader.Open(CString(L""));
    const auto parse = [&] {
        ScannedVolume volume(kind, reader);
        const std::size_t made = volume.rebuild();
        std::fprintf(stderr, "%zu of %zu records kept\n", made, records + 2);
        if (volume.frame().memoryNote.IsEmpty() || made < 1000 || made >= records + 2)
            return false;
        // The note names what was kept and what was found.
        const std::wstring text = volume.frame().memoryNote.str();
        return text.find(std::to_wstring(made - 2)) != std::wstring::npos &&
               text.find(std::to_wstring(records)) != std::wstring::npos;
    };
    EXPECT_TRUE(address_space_cap::EndsWithin(address_space_cap::HeldBytes() + (std::size_t{40} << 20), 60, parse));
}

INSTANTIATE_TEST_SUITE_P(Volumes, AdvancedRebuildMemoryTest, ::testing::ValuesIn(kKinds),
                         NameOf<KindCase>);

// The parse tool on a disk whose 32 MiB FAT32 volume is nothing but file
// slots, listed with every folder expanded, in a process whose address
// space is capped at 320 MiB (as a 256 MiB volume under 2 GiB): the
// rebuild keeps what its budget holds, the tree shows what fits of that
// below "ORPHAN ENTRY", and the tool says both and ends normally. It ended
// for want of memory while the orphans were put into the tree.
TEST(AdvancedParseToolMemory, TheToolSaysWhatTheTreeLeftOutAndEndsNormally)
{
    if (address_space_cap::SanitizerBuild())
        GTEST_SKIP() << "the tool of a sanitizer build reserves more address space than the cap leaves";
    ASSERT_FALSE(fixtures::Ensure("fat_slot_disk.sh").empty());
    const ToolRun run = runParseWithin(
        320 << 10, "'" + fixtures::Path("fat32-slots-disk.vhd") + "' --volume 0 --mode advanced --list");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t lines = static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
    EXPECT_EQ(valueOf(run.err, "entries"), std::to_string(lines)) << run.err;
    // Every line of the listing is an entry shown; the note gives their
    // number and that of the entries kept, which the rebuild's note gives
    // (with the root record: the tree shows what the rebuild kept).
    unsigned long long kept = 0;
    unsigned long long found = 0;
    unsigned long long shown = 0;
    unsigned long long ofKept = 0;
    std::istringstream report(run.err);
    for (std::string line; std::getline(report, line);) {
        std::sscanf(line.c_str(), "parse: Not enough memory for every entry found: %llu of the %llu", &kept, &found);
        std::sscanf(line.c_str(), "parse: Not enough memory to show every entry: %llu of the %llu", &shown, &ofKept);
    }
    EXPECT_GT(found, kept) << run.err;
    EXPECT_GT(kept, 100000u) << run.err;
    EXPECT_EQ(ofKept, kept + 1) << run.err;
    EXPECT_EQ(shown, lines) << run.err;
    EXPECT_GT(shown, 100000u) << run.err;
    EXPECT_LT(shown, ofKept) << run.err;
}

// The same listing followed by a search of every name: the tree holds
// what it could take, and the walk of the orphans' folder of hundreds of
// thousands may need more than is left. The tool then ends by itself with
// a message that says so, never for want of memory (it was killed with
// std::bad_alloc uncaught).
TEST(AdvancedParseToolMemory, ASearchThatRunsOutOfMemoryEndsWithAMessage)
{
    if (address_space_cap::SanitizerBuild())
        GTEST_SKIP() << "the tool of a sanitizer build reserves more address space than the cap leaves";
    ASSERT_FALSE(fixtures::Ensure("fat_slot_disk.sh").empty());
    const ToolRun run = runParseWithin(
        320 << 10, "'" + fixtures::Path("fat32-slots-disk.vhd") + "' --volume 0 --mode advanced --list --search F");
    ASSERT_NE(run.status, -1) << "ended by a signal\n" << run.err;
    if (run.status == 0)
        EXPECT_FALSE(valueOf(run.err, "hits").empty()) << run.err;
    else
        EXPECT_NE(run.err.find("parse: not enough memory to go on: the search ended"), std::string::npos) << run.err;
}

struct StopCase {
    const char* name;
    Kind kind;
    // A closing page (abandoned) rather than Stop.
    bool closing;
};

const StopCase kStops[] = {
    {"Fat16Stop", Kind::Fat16, false}, {"Fat32Stop", Kind::Fat32, false}, {"ExFatStop", Kind::ExFat, false},
    {"Fat16Close", Kind::Fat16, true}, {"Fat32Close", Kind::Fat32, true}, {"ExFatClose", Kind::ExFat, true},
};

class AdvancedRebuildStopTest : public ::testing::TestWithParam<StopCase> {};

// The flag is set from within the rebuild's third read: the rebuild reads
// at most what it was reading then, keeps the records made up to there,
// and ends. It read over 200 more before it tested the flag.
TEST_P(AdvancedRebuildStopTest, TheRebuildReadsNoMoreOnceTheFlagIsSet)
{
    const StopCase& c = GetParam();
    std::size_t records = 0;
    const std::vector<std::uint8_t> bytes = VolumeOf(c.kind, &records);
    WatchedReader reader(bytes);
    reader.Open(CString(L""));
    ScannedVolume volume(c.kind, reader);
    // A Stop left from the scan is the scan's: it does not end the rebuild.
    volume.frame().stopRequested = 1;
    std::size_t readsBefore = reader.count;
    std::size_t flaggedAt = std::numeric_limits<std::size_t>::max();
    reader.onRead = [&] {
        if (reader.count - readsBefore == 3) {
            flaggedAt = reader.count;
            (c.closing ? volume.frame().abandoned : volume.frame().stopRequested) = 1;
        }
    };
    const std::size_t made = volume.rebuild();
    ASSERT_NE(flaggedAt, std::numeric_limits<std::size_t>::max()) << "the rebuild read too little to be stopped";
    EXPECT_LE(reader.count - flaggedAt, 1u);
    EXPECT_GT(made, 2u);
    EXPECT_LT(made, records / 4);
    // The request stays for whoever looks after the parse.
    EXPECT_EQ(volume.frame().stopRequested.load(), 1);
}

// A page that closes waits for no links: linking after the rebuild makes
// none once the parser is abandoned.
class AdvancedLinkTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(AdvancedLinkTest, LinkingMakesNoLinkOnceThePageCloses)
{
    const KindCase& c = GetParam();
    std::size_t records = 0;
    const std::vector<std::uint8_t> bytes = VolumeOf(c.kind, &records);
    MemoryDiskReader reader(bytes);
    reader.Open(CString(L""));
    ScannedVolume volume(c.kind, reader);
    ASSERT_EQ(volume.rebuild(), records + 2);
    volume.frame().abandoned = 1;
    std::size_t linked = 0;
    if (c.kind == Kind::ExFat) {
        volume.exfat.LinkEntries();
        for (const ExFatEntry& entry : volume.exfat.entries)
            linked += entry.firstChild != nullptr ? 1 : 0;
    } else {
        volume.fat->LinkEntries();
        for (const FatEntry& entry : volume.fat->entries)
            linked += entry.firstChild != nullptr ? 1 : 0;
    }
    EXPECT_EQ(linked, 0u);
}

INSTANTIATE_TEST_SUITE_P(Volumes, AdvancedLinkTest, ::testing::ValuesIn(kKinds),
                         NameOf<KindCase>);

INSTANTIATE_TEST_SUITE_P(Volumes, AdvancedRebuildStopTest, ::testing::ValuesIn(kStops),
                         NameOf<StopCase>);

class AdvancedRebuildPauseTest : public ::testing::TestWithParam<KindCase> {};

struct PausedRebuild {
    ScannedVolume* volume = nullptr;
    std::size_t made = 0;
};

DWORD RebuildOnWorker(LPVOID parameter)
{
    auto* run = static_cast<PausedRebuild*>(parameter);
    run->made = run->volume->rebuild();
    return 0;
}

// The rebuild on a worker of the layer, as the page runs it, is suspended
// from within its third read, as the page's Pause suspends it: the rebuild
// holds before its next read (it makes no call into the layer of its own
// for seconds), and once resumed it makes every record.
TEST_P(AdvancedRebuildPauseTest, ThePausedRebuildHoldsBeforeItsNextReadAndGoesOnAtResume)
{
    const KindCase& c = GetParam();
    std::size_t records = 0;
    const std::vector<std::uint8_t> bytes = VolumeOf(c.kind, &records);
    WatchedReader reader(bytes);
    reader.Open(CString(L""));
    ScannedVolume volume(c.kind, reader);
    PausedRebuild run{&volume};
    HANDLE worker = CreateThread(nullptr, 0, RebuildOnWorker, &run, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(worker, nullptr);
    const std::size_t readsBefore = reader.count;
    std::atomic<std::size_t> pausedAt{0};
    reader.onRead = [&] {
        if (reader.count - readsBefore == 3) {
            pausedAt = reader.count;
            SuspendThread(worker);
        }
    };
    ResumeThread(worker);
    ASSERT_TRUE(WaitUntilThreadStops(worker, 60000));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(worker, &code));
    const bool held = code == STILL_ACTIVE;
    EXPECT_TRUE(held) << "the rebuild ran to its end while paused";
    ASSERT_NE(pausedAt.load(), 0u) << "the rebuild read too little to be paused";
    // Stopped, the worker leaves its reader and records alone.
    EXPECT_LE(reader.count - pausedAt, 1u);
    if (held) {
        EXPECT_LT(volume.records(), records / 4);
    }
    ResumeThread(worker);
    ASSERT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(run.made, records + 2);
    CloseHandle(worker);
}

INSTANTIATE_TEST_SUITE_P(Volumes, AdvancedRebuildPauseTest, ::testing::ValuesIn(kKinds), NameOf<KindCase>);

} // namespace
