// How a parse ends, as the steps the results page and the parse tool both
// run after the parser's own steps: the placeholders for lazy expansion,
// the recycle-bin names, the boxes and status texts in their file
// system's order, Back, and the end of the work. The steps come from the
// file system's row (file_system_table.h) and the parse's outcome.
#pragma once

#include "file_system_table.h"

#include <vector>

enum class ParseOutcome {
    // The steps ran (to their end, or until one ended the parse); the
    // completion follows.
    Completed,
    // A step the file system marks (exFAT's root cluster; HFS+'s header,
    // catalog or extents tree) failed: its row says what follows.
    Failed,
    // The volume is not of the parser's file system: the refusal follows.
    Refused,
    // The mode starts no parse for this file system.
    NotStarted,
};

enum class ParseEndStep {
    // A box owned by the page (product caption, information icon) with
    // `text`; the worker waits until it is closed.
    Box,
    // `text` into the status line.
    Status,
    AddPlaceholders,
    RestoreRecycleBinNames,
    EnableBack,
    // Hides the progress bar and the Pause, Resume and Stop buttons.
    HideWorkControls,
    // The page's running flag goes to 0.
    ThreadEnded,
    // Calvether's busy flag goes to 0.
    NotBusy,
};

struct ParseEndAction {
    ParseEndStep step = ParseEndStep::ThreadEnded;
    const wchar_t* text = nullptr;

    bool operator==(const ParseEndAction&) const = default;
};

// The steps after a parse of `row`'s file system in `mode` that ended with
// `outcome`, in order, for the running edition.
std::vector<ParseEndAction> ParseEndActions(const FileSystemRow& row, ScanMode mode, ParseOutcome outcome);
