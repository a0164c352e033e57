// parse IMAGE [--scan] --volume N --mode standard|deep|advanced [--candidate N] [--cluster N]
//       [--formatted] [--list] [--save DIR] [--search PATTERN]
// Parses one volume of an image the way the results page does: volume N
// of the partition-table scan (of the sector scan with --scan), in
// discovery order; the parser chosen by the volume's file system; the
// parse on a worker thread filling a headless check-box tree.
// --list prints every item below the root item in pre-order, each folder
// expanded through the tree as the page expands it: depth, D or F, 1 when
// deleted, size in bytes, name; tab-separated.
// --save writes every entry below the root item into DIR, deleted and
// orphaned entries included, as the results page's Save writes a folder:
// each folder item of the root level (ORPHAN_ENTRY too) into a sub-folder
// of its name, with a sub-folder per folder below it; each file item of
// the root level on its own.
// --mode advanced first searches the volume for candidates as the
// advanced-options page does (for at least 3, and for as many as
// --candidate needs), then parses from candidate N (0, the first, by
// default) with cluster value N (by default the first the page offers:
// sectors per cluster, exFAT's cluster shift); it prints "candidates" and
// "search_seconds" too.
// --formatted sets "Is Drive Formated..?" for the parse and the save, as
// the recovery-mode page's check box does (the FAT parsers read it).
// --search tests every name below the root item against PATTERN as the
// results page's Search does, the details and size text of each hit read
// as the page reads them for its row; an empty PATTERN, as on the page,
// tests none.
// Prints "entries", "parse_seconds", "save_seconds" and "seconds" lines,
// with --search also "hits" and "search_seconds" (on standard error with
// --list). Files the save could not write whole are named on standard
// error, and the tool then ends with status 3.
#include "image_open.h"
#include "volume_choice.h"
#include "parse_host.h"

#include "filesystems/dispatch/candidate_search.h"
#include "filesystems/dispatch/name_search.h"
#include "filesystems/dispatch/unlisted_folders.h"
#include "filesystems/dispatch/volume_parser.h"
#include "imaging/app_shared_state.h"
#include "platform/win32/file_api.h"
#include "platform/win32/text_encoding.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The status when the save could not write every file whole.
constexpr int kNotAllWritten = 3;

int Usage()
{
    std::fprintf(stderr,
                 "usage: parse IMAGE [--scan] --volume N --mode standard|deep|advanced [--candidate N] "
                 "[--cluster N] [--formatted] [--list] [--save DIR] [--search PATTERN]\n");
    return 2;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "parse: %s\n", message.c_str());
    return 1;
}

bool ParseMode(const char* text, ScanMode* mode)
{
    if (text == nullptr)
        return false;
    if (std::strcmp(text, "standard") == 0)
        *mode = kScanModeStandard;
    else if (std::strcmp(text, "deep") == 0)
        *mode = kScanModeDeep;
    else if (std::strcmp(text, "advanced") == 0)
        *mode = kScanModeAdvanced;
    else
        return false;
    return true;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each hit read as the results page reads it for its row.
class HitCounter : public NameSearchSink {
public:
    explicit HitCounter(VolumeParser& parser) : m_parser(parser) {}
    std::size_t hits = 0;

    void Hit(LPARAM data, const CString& /*path*/) override
    {
        m_parser.Details(data);
        m_parser.SizeText(data);
        ++hits;
    }

private:
    VolumeParser& m_parser;
};

// The advanced-options page's search and choice: the candidate asked for
// (0 by default) and the cluster value asked for (the page's first by
// default). False, with a message, when there is nothing to parse from.
bool ChooseCandidate(VolumeParser& parser, const CandidateChoice& asked, bool clusterAsked, std::FILE* info)
{
    const FileSystemRow& row = parser.Row();
    if (!OffersCandidateSearch(row)) {
        Fail(std::string("no candidate search on a ") + WideToUtf8(row.name) + " volume");
        return false;
    }
    const std::atomic<BYTE> stopAll{0};
    const INT64 limit = std::max<INT64>(CandidateSearchLimit(L""), asked.candidate + 1);
    const auto start = std::chrono::steady_clock::now();
    const CandidateSearchResult found = parser.SearchCandidates(limit, stopAll);
    std::fprintf(info, "candidates %lld\nsearch_seconds %.6f\n", static_cast<long long>(found.candidates),
                 SecondsSince(start));
    if (asked.candidate >= found.candidates) {
        Fail("no candidate " + std::to_string(asked.candidate) + " (" + std::to_string(found.candidates) + " found)");
        return false;
    }
    CandidateChoice choice = asked;
    if (!clusterAsked) {
        const CandidateLists lists = MakeCandidateLists(row, found);
        choice.clusterValue = lists.clusters.empty() ? 0 : ClusterValueOf(lists.clusters.front().GetString());
    }
    // The cluster-heap candidate beside the structure candidate.
    choice.heap = choice.candidate < found.heapCandidates ? choice.candidate : -1;
    parser.ChooseCandidate(choice);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string image;
    std::string saveDir;
    std::string searchPattern;
    bool search = false;
    bool scan = false;
    bool list = false;
    bool formatted = false;
    bool haveVolume = false;
    bool haveMode = false;
    bool clusterAsked = false;
    CandidateChoice asked;
    asked.candidate = 0;
    std::size_t volumeIndex = 0;
    ScanMode mode = kScanModeStandard;
    for (int i = 1; i < argc; ++i) {
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(argv[i], "--scan") == 0) {
            scan = true;
        } else if (std::strcmp(argv[i], "--list") == 0) {
            list = true;
        } else if (std::strcmp(argv[i], "--formatted") == 0) {
            formatted = true;
        } else if (std::strcmp(argv[i], "--volume") == 0) {
            if (!tools::ParseIndex(next, &volumeIndex))
                return Usage();
            haveVolume = true;
            ++i;
        } else if (std::strcmp(argv[i], "--mode") == 0) {
            if (!ParseMode(next, &mode))
                return Usage();
            haveMode = true;
            ++i;
        } else if (std::strcmp(argv[i], "--candidate") == 0) {
            std::size_t value = 0;
            if (!tools::ParseIndex(next, &value) || value > INT32_MAX)
                return Usage();
            asked.candidate = static_cast<INT64>(value);
            ++i;
        } else if (std::strcmp(argv[i], "--cluster") == 0) {
            std::size_t value = 0;
            if (!tools::ParseIndex(next, &value) || value > INT32_MAX)
                return Usage();
            asked.clusterValue = static_cast<int>(value);
            clusterAsked = true;
            ++i;
        } else if (std::strcmp(argv[i], "--save") == 0) {
            if (next == nullptr || *next == '\0')
                return Usage();
            saveDir = next;
            ++i;
        } else if (std::strcmp(argv[i], "--search") == 0) {
            if (next == nullptr)
                return Usage();
            searchPattern = next;
            search = true;
            ++i;
        } else if (image.empty() && argv[i][0] != '-') {
            image = argv[i];
        } else {
            return Usage();
        }
    }
    if (image.empty() || !haveVolume || !haveMode)
        return Usage();
    std::FILE* const info = list ? stderr : stdout;
    // Read buffers and per-file buffers come and go by the thousand: they
    // stay in the heap instead of being mapped afresh each time.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    tools::PrintMessageBoxesToStderr();
    AppState().g_driveFormatted = formatted ? 1 : 0;
    auto reader = tools::OpenImage(image);
    if (!reader)
        return 1;

    const std::vector<VolumeInfo> volumes = tools::DiscoverVolumes(reader.get(), scan);
    if (volumeIndex >= volumes.size())
        return Fail("no volume " + std::to_string(volumeIndex) + " (" + std::to_string(volumes.size()) +
                    " found)");
    const VolumeInfo volume = volumes[volumeIndex];

    DispatchDecision decision = DispatchVolume(volume, reader.get());
    if (decision.action != DispatchAction::Start) {
        const wchar_t* text = decision.action == DispatchAction::NoReader ? kRestartProgramText : NotValidDriveText();
        return Fail(WideToUtf8(volume.fileSystem.str()) + ": " + WideToUtf8(text));
    }
    VolumeParser& parser = *decision.parser;

    parse_tool::ParseHost host(stderr);
    host.Wire(parser, reader.get(), volume);
    if (mode == kScanModeAdvanced && !ChooseCandidate(parser, asked, clusterAsked, info))
        return 1;
    const auto parseStart = std::chrono::steady_clock::now();
    const ParseResult result = host.Parse(parser, mode);
    // A parse that ended on a failure (no memory) has no outcome either:
    // the failure is the reason, not the mode.
    if (!host.ParseFailure().empty())
        return Fail(host.ParseFailure());
    if (result.outcome == ParseOutcome::NotStarted)
        return Fail("the mode starts no parse of a " + WideToUtf8(volume.fileSystem.str()) + " volume");
    if (result.outcome == ParseOutcome::Refused)
        return Fail(WideToUtf8(result.boxText.str()));
    // A parse ended by a step it could not take, where the file system
    // says so in the page's status line alone (an HFS+ volume whose header
    // or trees cannot be read): the tool gives that text, as for a refusal,
    // instead of an empty listing that passes for a whole one.
    if (result.outcome == ParseOutcome::Failed && parser.Row().abortedStatus.Get() != nullptr)
        return Fail(WideToUtf8(parser.Row().abortedStatus.Get()));
    // What the parse left out for want of memory.
    if (!parser.Frame().memoryNote.IsEmpty())
        std::fprintf(stderr, "parse: %s\n", WideToUtf8(parser.Frame().memoryNote.str()).c_str());

    std::size_t entries = 0;
    if (list) {
        // The listing goes into one buffer as the walk reaches each item;
        // a full buffer is written out and used again.
        constexpr std::size_t kListingBuffer = 256 << 10;
        std::string text;
        text.reserve(kListingBuffer + 4096);
        host.ExpandAndWalk(
            [&](const parse_tool::ListedItem& item) {
                ++entries;
                parse_tool::AppendListingLine(text, item);
                if (text.size() >= kListingBuffer) {
                    std::fwrite(text.data(), 1, text.size(), stdout);
                    text.clear();
                }
            },
            false);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    } else {
        entries = host.CountEntries();
    }
    const double parseSeconds = SecondsSince(parseStart);
    // What the tree could not show for want of memory.
    if (const CString note = host.TreeNote(); !note.IsEmpty())
        std::fprintf(stderr, "parse: %s\n", WideToUtf8(note.str()).c_str());

    double saveSeconds = 0;
    bool allWhole = true;
    // The folders the parse could not list whole; a save names them by
    // where it put them instead.
    if (saveDir.empty() && parser.Frame().CountNotListedWhole() != 0) {
        allWhole = false;
        const std::vector<CString> paths =
            UnlistedFolderPaths(host.Tree(), parser, std::numeric_limits<std::size_t>::max());
        std::string text = "warning: " + std::to_string(parser.Frame().CountNotListedWhole()) +
                           " folders could not be listed whole\n";
        for (const CString& path : paths) {
            text += "not listed whole: ";
            parse_tool::AppendEscaped(text, path.str());
            text += '\n';
        }
        std::fputs(text.c_str(), stderr);
    }
    if (!saveDir.empty()) {
        CreateDirectoryW(Utf8ToWide(saveDir).c_str(), nullptr);
        const auto saveStart = std::chrono::steady_clock::now();
        parse_tool::SaveReport report;
        // A folder of millions may need more to be walked than the process
        // can still hold: the tool then ends with a message, as the page
        // says it in a box.
        try {
            report = host.SaveAll(saveDir);
        } catch (const std::bad_alloc&) {
            return Fail("not enough memory to go on: the save ended before every file was written");
        }
        saveSeconds = SecondsSince(saveStart);
        const std::string warnings = parse_tool::SaveWarnings(report);
        if (!warnings.empty()) {
            allWhole = false;
            std::fputs(warnings.c_str(), stderr);
        }
    }
    double searchSeconds = 0;
    if (search) {
        NamePattern pattern;
        if (!pattern.Compile(Utf8ToWide(searchPattern)))
            return Fail("not a valid pattern: " + searchPattern);
        HitCounter counter(parser);
        const auto searchStart = std::chrono::steady_clock::now();
        // The page lists nothing for an empty pattern: no name is tested.
        bool tested = true;
        try {
            tested = searchPattern.empty() || SearchTreeNames(host.Tree(), parser, pattern, counter);
        } catch (const std::bad_alloc&) {
            return Fail("not enough memory to go on: the search ended with " + std::to_string(counter.hits) +
                        " hits");
        }
        if (!tested)
            return Fail("a name could not be tested against " + searchPattern);
        searchSeconds = SecondsSince(searchStart);
        std::fprintf(info, "hits %zu\nsearch_seconds %.6f\n", counter.hits, searchSeconds);
    }
    std::fprintf(info, "entries %zu\nparse_seconds %.6f\nsave_seconds %.6f\nseconds %.6f\n", entries, parseSeconds,
                 saveSeconds, parseSeconds + saveSeconds + searchSeconds);
    std::fflush(nullptr);
    // Everything is written: the process ends without taking the tree and
    // the parser's records apart item by item.
    std::_Exit(allWhole ? 0 : kNotAllWritten);
}
