/*
 * Checks a guessed data start and cluster size against files noted during a walk. SignedFiles
 * keeps up to 64 files whose extension names a default carving type with a start signature. Weigh
 * reads each file's first sector at the guessed place and counts matches and misses.
 * StartsFromSignatures scans the volume once for those signatures and lets each hit name the start
 * that its file's first cluster implies. Note must fill the list before either of them runs.
 */
#include "data_start_evidence.h"

#include "sector_start_scan.h"

#include "carving/carve_types.h"
#include "carving/default_file_settings.h"

#include <algorithm>
#include <cwctype>

namespace {

// Files asked per start: one sector read each.
constexpr std::size_t kMostSignedFiles = 64;
// Signature sectors kept by the pass over the volume, and file and sector
// pairs tried (32 MiB of starts).
constexpr std::size_t kMostHits = std::size_t{1} << 20;
constexpr std::size_t kMostPairs = std::size_t{1} << 22;
// Starts named by the signatures that are weighed, at most.
constexpr std::size_t kMostWeighed = 16;
// The longest extension looked up.
constexpr std::size_t kLongestExtension = 8;

// Lowers each character on its own with towlower, so a noted extension and a stored one compare
// without regard to case.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

} // namespace

UINT64 ClusterPosition(UINT64 cluster, UINT64 start, UINT64 clusterBytes, UINT64 end)
{
    if (cluster < 2 || start >= end || clusterBytes == 0)
        return end;
    const UINT64 before = cluster - 2;
    // The bound is checked by dividing the room, so before × clusterBytes is never formed when it
    // could overflow: start 16384, 4096-byte clusters and cluster 5 give 16384 + 3 × 4096 = 28672
    // on a 1 MiB volume.
    return before > (end - start) / clusterBytes ? end : start + before * clusterBytes;
}

std::vector<std::pair<std::size_t, UINT64>> RankNamedStarts(std::vector<UINT64> starts)
{
    // Sorting puts equal starts side by side, so each count is one run: {8,3,8,5,3,8} gives (3, 8)
    // then (2, 3), and 5, named once, is dropped.
    std::sort(starts.begin(), starts.end());
    std::vector<std::pair<std::size_t, UINT64>> named;
    for (std::size_t at = 0; at < starts.size();) {
        std::size_t next = at + 1;
        while (next < starts.size() && starts[next] == starts[at])
            ++next;
        if (next - at >= 2)
            named.emplace_back(next - at, starts[at]);
        at = next;
    }
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    return named;
}

SignedFiles::SignedFiles()
{
    // m_signatures and m_extensions grow together and only for usable entries, so an entry's
    // typeIndex indexes both, and File::type can point into either.
    for (const SettingsRecord& record : DefaultSettingsRecords()) {
        const SignatureRecord signature = ToSignatureRecord(record, m_signatures.size());
        MatchEntry entry;
        entry.length = signature.startLen;
        entry.typeIndex = m_signatures.size();
        entry.offset = signature.startSigOffset;
        entry.pattern = signature.startSig;
        if (!MatchEntryUsable(entry))
            continue;
        m_signatures.push_back(entry);
        m_extensions.push_back(Lower(signature.ext));
    }
}

std::wstring SignedFiles::ExtensionOf(const std::wstring& name)
{
    const std::size_t dot = name.rfind(L'.');
    // More than eight characters after the last dot give empty, and so does a trailing dot:
    // "a.b.tar" gives "tar", and "name." gives "".
    if (dot == std::wstring::npos || name.size() - dot - 1 > kLongestExtension)
        return {};
    return name.substr(dot + 1);
}

bool SignedFiles::Full() const { return m_files.size() >= kMostSignedFiles; }

void SignedFiles::Note(UINT32 firstCluster, const std::wstring& extension)
{
    if (firstCluster < 2 || extension.empty() || Full())
        return;
    // When several types share an extension, the first one wins; a file whose extension is unknown
    // is not kept.
    const auto known = std::find(m_extensions.begin(), m_extensions.end(), Lower(extension));
    if (known != m_extensions.end())
        m_files.push_back({firstCluster, static_cast<std::size_t>(known - m_extensions.begin())});
}

void SignedFiles::Weigh(VolumeRangeReader& volume, UINT64 start, UINT64 clusterBytes, DataStartWeight& weight) const
{
    const UINT64 end = volume.End();
    BYTE sector[kSectorBytes];
    for (const File& file : m_files) {
        const UINT64 position = ClusterPosition(file.firstCluster, start, clusterBytes, end);
        // A failed read, or a cluster that ClusterPosition maps to end (leaving no sector), counts
        // against the start rather than as no evidence.
        if (position <= end && end - position >= kSectorBytes && volume.Read(position, sector, kSectorBytes) &&
            MatchEntryMatches(m_signatures[file.type], sector))
            ++weight.signaturesMatching;
        else
            ++weight.signaturesDiffering;
    }
}

std::vector<DataStartGuess> SignedFiles::StartsFromSignatures(VolumeRangeReader& volume,
                                                              const std::vector<UINT64>& clusterSizes,
                                                              std::size_t maxCount, UINT64 lowest,
                                                              const std::function<bool()>& keepGoing) const
{
    std::vector<DataStartGuess> confirmed;
    // Fewer than two files cannot give the two matches that Confirmed asks for, so no scan is
    // made.
    if (m_files.size() < 2 || clusterSizes.empty() || maxCount == 0)
        return confirmed;
    // Only the types the files have are looked for.
    std::vector<MatchEntry> wanted;
    for (const File& file : m_files) {
        if (std::none_of(wanted.begin(), wanted.end(),
                         [&](const MatchEntry& entry) { return entry.typeIndex == file.type; }))
            wanted.push_back(m_signatures[file.type]);
    }
    const SignatureMatcher matcher(wanted);
    std::vector<std::vector<UINT64>> hits(m_signatures.size());
    std::size_t held = 0;
    ScanSectorStarts(
        volume, kSectorBytes, [&](UINT64) { return held < kMostHits && keepGoing(); },
        [&](UINT64 offset, const ByteView& head) {
            // FirstMatch indexes `wanted`; its typeIndex files the hit under the type's index in
            // m_signatures, which is the index File::type holds.
            const std::size_t match = matcher.FirstMatch(head.data());
            if (match != SignatureMatcher::kNoMatch) {
                hits[wanted[match].typeIndex].push_back(offset);
                ++held;
            }
            return held < kMostHits;
        },
        [&] { return keepGoing(); });
    const UINT64 end = volume.End();
    for (const UINT64 clusterBytes : clusterSizes) {
        if (clusterBytes == 0 || !keepGoing())
            continue;
        // Each file names each start once: the times a start is named
        // count the files that agree on it.
        std::vector<UINT64> starts;
        for (const File& file : m_files) {
            // Cluster c at p names p − (c − 2) × size: cluster 10, 4096-byte clusters and a hit at
            // 1081344 name 1081344 − 32768 = 1048576. Note keeps only firstCluster ≥ 2, so c − 2
            // does not wrap.
            const UINT64 before = UINT64{file.firstCluster - 2} * clusterBytes;
            for (const UINT64 position : hits[file.type]) {
                if (starts.size() >= kMostPairs)
                    break;
                if (position >= before && position - before >= lowest && position - before < end)
                    starts.push_back(position - before);
            }
        }
        const std::vector<std::pair<std::size_t, UINT64>> named = RankNamedStarts(std::move(starts));
        std::size_t taken = 0;
        // taken restarts for each cluster size, so maxCount bounds each size's confirmed starts,
        // and each size costs at most 16 starts × 64 files sector reads.
        for (std::size_t i = 0; i < named.size() && i < kMostWeighed && taken < maxCount; ++i) {
            const UINT64 start = named[i].second;
            // A start another cluster size took already is not taken again.
            const bool known = std::any_of(confirmed.begin(), confirmed.end(),
                                           [&](const DataStartGuess& guess) { return guess.start == start; });
            if (known)
                continue;
            DataStartWeight weight;
            Weigh(volume, start, clusterBytes, weight);
            // Only signature counts are filled here, so a start needs two matches and more matches
            // than misses: 3 of 5 files matching confirms it, 2 of 5 does not.
            if (weight.Confirmed()) {
                confirmed.push_back({start, clusterBytes});
                ++taken;
            }
        }
    }
    return confirmed;
}
