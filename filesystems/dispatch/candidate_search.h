// What the advanced-options page and `parse --mode advanced` make of a
// candidate search: the limit they search to, the entries of the candidate,
// cluster and cluster-heap lists, the box after the search, and the choice
// read back from the lists, all from the file system's row and what its
// parser found.
#pragma once

#include "volume_parser.h"

#include <vector>

// Whether the row's file system has a candidate search built in.
bool OffersCandidateSearch(const FileSystemRow& row);

// The limit from the recovery-mode page's field: its number kept as 32
// bits, and 3 for nothing, 0 or less.
INT64 CandidateSearchLimit(const wchar_t* fieldText);

struct CandidateLists {
    // The candidate list's entries, the candidate's index for each.
    std::vector<CString> candidates;
    // The cluster list's entries, in order.
    std::vector<CString> clusters;
    // The cluster-heap list's entries, the heap candidate's index for each.
    std::vector<CString> heaps;
    // The box after the search; empty: none.
    CString box;
};

CandidateLists MakeCandidateLists(const FileSystemRow& row, const CandidateSearchResult& result);

// The leading integer of a cluster entry (0 when it starts with none).
int ClusterValueOf(const wchar_t* entryText);
