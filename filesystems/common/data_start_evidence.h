// What a volume still holds of where the clusters of the entries found on
// it begin (FAT's data start, exFAT's cluster heap) and how large they are.
// After a format over, the boot sector and the structure searches name the
// new format's start and cluster size while the old entries' first
// clusters count from the old ones: a rebuild from the wrong place saves
// other bytes under every name. A start is taken as confirmed only when
// the volume's own bytes agree with it: folders whose first cluster lies
// where a folder's own entries begin, files whose first bytes carry the
// signature their name's extension has in the carving's default types, or
// the boot sector's own root directory holding entries found.
#pragma once

#include "volume_range_reader.h"

#include "carving/signature_matcher.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct DataStartWeight {
    std::size_t foldersAgreeing = 0;
    std::size_t foldersDisagreeing = 0;
    std::size_t signaturesMatching = 0;
    std::size_t signaturesDiffering = 0;
    // The boot sector's root directory, with its own start and cluster
    // size, holds entries found.
    bool rootHoldsEntries = false;

    // Two witnesses of a kind at least, and more for the start than
    // against it: one folder or one file agrees with a wrong start now and
    // then, and a file may carry an extension its bytes do not have.
    bool Confirmed() const
    {
        return rootHoldsEntries || (foldersAgreeing >= 2 && foldersAgreeing > foldersDisagreeing) ||
               (signaturesMatching >= 2 && signaturesMatching > signaturesDiffering);
    }
    std::size_t Score() const { return foldersAgreeing + signaturesMatching + (rootHoldsEntries ? 1 : 0); }
};

// A start and the cluster size it holds for.
struct DataStartGuess {
    UINT64 start = 0;
    UINT64 clusterBytes = 0;
};

// Where cluster `cluster` (numbered from 2) lies with clusters of
// `clusterBytes` from `start`, or `end` when it lies before cluster 2 or
// past the volume.
UINT64 ClusterPosition(UINT64 cluster, UINT64 start, UINT64 clusterBytes, UINT64 end);

// Starts that clusters and the places they were met at name: cluster c at
// position p names p - (c - 2) x the cluster size. `starts` holds every
// start named (each thing met names a start once); the result is the
// starts named twice or more, with their counts, the most first and, of
// as many, the lower start first.
std::vector<std::pair<std::size_t, UINT64>> RankNamedStarts(std::vector<UINT64> starts);

// Files whose names carry an extension of the carving's default types,
// with their first clusters: where their signatures lie tells the start.
class SignedFiles {
public:
    SignedFiles();

    void Clear() { m_files.clear(); }
    // A file's first cluster and its extension (the characters after the
    // name's last dot, any case); kept, up to a bound, when its type has a
    // signature.
    void Note(UINT32 firstCluster, const std::wstring& extension);
    // The extension of a name, or empty when it has none of at most 8
    // characters.
    static std::wstring ExtensionOf(const std::wstring& name);
    bool Any() const { return !m_files.empty(); }
    // No more files are kept.
    bool Full() const;

    // Each file kept whose first sector, with this start and cluster size,
    // carries its type's signature adds to signaturesMatching, any other to
    // signaturesDiffering. One sector read per file.
    void Weigh(VolumeRangeReader& volume, UINT64 start, UINT64 clusterBytes, DataStartWeight& weight) const;

    // Starts named by the type signatures found at sector starts over the
    // whole volume (one pass): a file of type t with first cluster c and a
    // sector of t's signature at p name the start p - (c - 2) x cluster
    // size, when it is at least `lowest`. For each cluster size, the starts
    // two files or more name, the most first, each confirmed by Weigh; at
    // most `maxCount`. `keepGoing` false ends the pass.
    std::vector<DataStartGuess> StartsFromSignatures(VolumeRangeReader& volume, const std::vector<UINT64>& clusterSizes,
                                                     std::size_t maxCount, UINT64 lowest,
                                                     const std::function<bool()>& keepGoing) const;

private:
    struct File {
        UINT32 firstCluster = 0;
        // Index in m_signatures.
        std::size_t type = 0;
    };

    // The start signature of each default carving type, and its extension
    // in lower case.
    std::vector<MatchEntry> m_signatures;
    std::vector<std::wstring> m_extensions;
    std::vector<File> m_files;
};
