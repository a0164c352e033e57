/*
 * Turns a file system's candidate-search row and what its parser found into what the pages show:
 * the limit a search runs to, the entries of the candidate, cluster-heap and cluster lists, and
 * the box text after the search, and reads a cluster choice back from a list entry.
 * MakeCandidateLists takes its lengths from the result's counts and its entry texts from the row's
 * formats.
 */
#include "candidate_search.h"

#include "platform/win32/crt_numbers.h"


namespace {

constexpr INT64 kDefaultCandidateLimit = 3;

std::vector<CString> indexedTexts(const wchar_t* format, INT64 count)
{
    std::vector<CString> texts;
    if (format == nullptr)
        return texts;
    // A count of 0 or less reserves nothing and the loop below adds nothing, so the list is empty.
    texts.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (INT64 i = 0; i < count; ++i) {
        CString text;
        // Each entry is the format applied to its index, so a count of 2 gives the format with 0,
        // then with 1.
        text.Format(format, static_cast<int>(i));
        texts.push_back(text);
    }
    return texts;
}

CString numberText(int value)
{
    CString text;
    text.Format(L"%d", value);
    return text;
}

} // namespace

bool OffersCandidateSearch(const FileSystemRow& row) { return row.candidates.candidateFormat != nullptr; }

INT64 CandidateSearchLimit(const wchar_t* fieldText)
{
    const auto limit = static_cast<INT32>(_wtoi64(fieldText != nullptr ? fieldText : L""));
    // For example "7" gives 7, while "0", "-2" or "" give 3.
    return limit > 0 ? limit : kDefaultCandidateLimit;
}

CandidateLists MakeCandidateLists(const FileSystemRow& row, const CandidateSearchResult& result)
{
    const CandidateSearchRow& search = row.candidates;
    CandidateLists lists;
    lists.candidates = indexedTexts(search.candidateFormat, result.candidates);
    lists.heaps = indexedTexts(search.heapFormat, result.heapCandidates);
    // The boot sector's value, when there is one, heads the cluster list, ahead of the row's own
    // values.
    if (result.hasBootClusterValue)
        lists.clusters.push_back(numberText(result.bootClusterValue));
    for (int value : search.clusterValues) {
        // A 0 ends the row's values, so the values after it are never listed.
        if (value == 0)
            break;
        lists.clusters.push_back(numberText(value));
    }
    // The empty-search box is used only when nothing was found and the row has one; otherwise the
    // count box gets both counts, the candidates first and the heap candidates second.
    const wchar_t* box = result.candidates == 0 && search.emptyBox != nullptr ? search.emptyBox : search.countBox;
    if (box != nullptr)
        lists.box.Format(box, static_cast<int>(result.candidates), static_cast<int>(result.heapCandidates));
    return lists;
}

int ClusterValueOf(const wchar_t* entryText)
{
    if (entryText == nullptr)
        return 0;
    return static_cast<int>(_wtoi64(entryText));
}
