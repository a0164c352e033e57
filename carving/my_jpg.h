// myJpg: the signature-carving engine of the raw-recovery page. It holds
// the types loaded from settings files, reads the volume through the
// current image reader in windows of 1 MiB, tests every 512-byte sector
// against the start and end signatures of all types, and lists each file
// it finds: in the page's tree (a root "RAW RECOVERY ", an item per
// category and under it one per file, named after its offset and
// extension) and in foundFiles. It writes nothing.
//
// Offsets are byte offsets from the reader's volume offset; the scan
// covers diskBytes bytes from there. The page fills the types on the
// user-interface thread, then runs one scan on its worker; the worker
// reaches the tree only through the control, which carries each call to
// the user-interface thread. Stop is a flag the scan tests at every
// sector.
#pragma once

#include "carve_types.h"
#include "signature_matcher.h"

#include "platform/win32/win_types.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCheckTreeCtrl;
class readWriteInterface;

class myJpg {
public:
    myJpg();
    myJpg(const myJpg&) = delete;
    myJpg& operator=(const myJpg&) = delete;
    virtual ~myJpg();

    // Appends one type (its SignatureRecord and its CarveType) per
    // settings record, in order.
    void AddSettingsRecord(const SettingsRecord& record);

    // The match table: entry j is signature j's start, entry N + j its end.
    BOOL BuildMatchTable();
    // The type index of the first matching entry and its kind: 'S' for a
    // start, 'E' for an end, 0 when none matched.
    std::pair<std::size_t, BYTE> MatchSector(const BYTE* sector) const;
    // The scan, on the page's worker thread. FALSE when the match table or
    // the window could not be made.
    BOOL RunRawScan();

    std::vector<std::deque<PendingStart>> pendingStarts;
    std::vector<CarveType> types;
    UINT32 matchCount = 0;
    std::unique_ptr<SignatureMatcher> matchTable;
    readWriteInterface* reader = nullptr;
    INT64 diskBytes = 0;
    std::vector<SignatureRecord> signatures;
    UINT64 scanStep = kSectorBytes;
    UINT32 windowSize = 0x100000;
    // Receives the progress messages; none: no progress is sent.
    HWND ownerWindow = nullptr;
    std::atomic<BYTE> stopRequested{0};
    // The page's tree; none: files are only kept in foundFiles.
    CCheckTreeCtrl* tree = nullptr;
    std::vector<FoundFile> foundFiles;
    std::map<std::wstring, INT64> categoryCounts;

private:
    bool stopping() const { return stopRequested.load(std::memory_order_relaxed) != 0; }
    void sendProgress(UINT message, WPARAM wParam, LPARAM lParam) const;
    void insertCategoryItems();
    void listFoundFile(std::size_t typeIndex, UINT64 start, UINT64 size);
    // Sector position p of a window of `length` bytes after a listed file of
    // type t; past the end ends the window.
    UINT64 skipAfter(const CarveType& type, UINT64 p, UINT64 length) const;
    // The size held by a size-field type's header in `sector`, or 0.
    INT64 sizeFieldValue(const CarveType& type, const BYTE* sector) const;
    void listLeftOverStarts();
};
