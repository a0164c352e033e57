// What a volume still holds of where the cluster heap of the entry sets
// found on it began. After a format over, the boot sector and the sector
// search name the new heap while the old sets' first clusters count from
// the old one: a rebuild from the wrong start saves other bytes under every
// name. A start is taken as confirmed only when the volume's own bytes
// agree with it: folders whose first cluster begins with a set found,
// files whose first bytes carry the signature their name's extension has
// in the carving's default types, the boot sector's root directory
// holding sets found (its own heap only), or the directory of the volume
// label, when it holds sets found, lying in a cluster its bitmap marks
// used and naming an up-case table that is there.
#pragma once

#include "carving/signature_matcher.h"
#include "filesystems/common/volume_range_reader.h"
#include "imaging/byte_view.h"

#include <cstddef>
#include <functional>
#include <vector>

struct HeapStartWeight {
    std::size_t foldersAgreeing = 0;
    std::size_t foldersDisagreeing = 0;
    std::size_t signaturesMatching = 0;
    std::size_t signaturesDiffering = 0;
    bool rootHoldsSets = false;
    bool upcaseTableInPlace = false;

    // Two witnesses of a kind at least, and more for the start than
    // against it: one folder or one file agrees with a wrong start now and
    // then, and a file may carry an extension its bytes do not have.
    bool Confirmed() const
    {
        return rootHoldsSets || upcaseTableInPlace || (foldersAgreeing >= 2 && foldersAgreeing > foldersDisagreeing) ||
               (signaturesMatching >= 2 && signaturesMatching > signaturesDiffering);
    }
    std::size_t Score() const { return foldersAgreeing + signaturesMatching + (rootHoldsSets ? 1 : 0) + (upcaseTableInPlace ? 1 : 0); }
};

class HeapStartEvidence {
public:
    HeapStartEvidence();

    void Clear();
    // One set found by a scan; its file entry is slot `slot` of `area` and
    // the set lies whole in it. A live folder's first cluster is kept, and
    // a live file's when its name's extension carries a signature, each up
    // to a bound.
    void Note(const ByteView& area, std::size_t slot);
    bool HasSignedFiles() const { return !m_files.empty(); }

    // The witnesses for the heap at `heap` with clusters of
    // `clusterBytes`. `sets` (ascending) are the positions of the sets
    // found: a folder agrees when one begins its first cluster (no sets:
    // the folders are not asked). `rootStart` (0: none) is where the boot
    // sector's root directory lies with this heap. `labelPosition` (0:
    // none) is where the scan met a volume label: its directory, when it
    // holds sets found, confirms the heap where its up-case table begins
    // with the table's known units and its bitmap marks its cluster used.
    // Reads one sector per file kept, and three more for the label.
    HeapStartWeight Weigh(VolumeRangeReader& volume, UINT64 heap, UINT64 clusterBytes,
                          const std::vector<UINT64>& sets, UINT64 rootStart, UINT64 labelPosition = 0) const;

    // Starts named by the type signatures found at sector starts over the
    // whole volume (one pass): a file of type t with first cluster c and a
    // sector of t's signature at p name the start p - (c - 2) x cluster
    // size. For each cluster size, the starts that two files or more name,
    // the most first, at most `maxCount`, each of them confirmed by Weigh.
    // `keepGoing` false ends the pass.
    std::vector<UINT64> StartsFromSignatures(VolumeRangeReader& volume, const std::vector<UINT64>& clusterSizes,
                                             std::size_t maxCount, const std::function<bool()>& keepGoing) const;

private:
    struct SignedFile {
        UINT32 firstCluster = 0;
        // Index in m_signatures.
        std::size_t type = 0;
    };

    // The start signature of each default carving type, and its extension
    // in lower case.
    std::vector<MatchEntry> m_signatures;
    std::vector<std::wstring> m_extensions;
    std::vector<UINT32> m_folders;
    std::vector<SignedFile> m_files;
};
