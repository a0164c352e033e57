// A volume held in memory, dispatched as the results page dispatches it,
// wired to the parse tool's host and parsed in standard mode.
#pragma once

#include "support/memory_disk_reader.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/volume_parser.h"

// `reader`'s volume taken as a `fileSystem` volume of `sizeText` MiB: the
// parse's outcome, or NotStarted when the dispatch starts no parser.
// `decision` keeps the parser and `host` its tree; both, and `reader`,
// outlive the parse.
inline ParseOutcome ParseDispatched(MemoryDiskReader& reader, const CString& fileSystem, const CString& sizeText,
                                    DispatchDecision& decision, parse_tool::ParseHost& host)
{
    reader.Open(CString(L""));
    VolumeInfo info;
    info.fileSystem = fileSystem;
    info.sizeText = sizeText;
    decision = DispatchVolume(info, &reader);
    if (decision.action != DispatchAction::Start)
        return ParseOutcome::NotStarted;
    host.Wire(*decision.parser, &reader, info);
    return host.Parse(*decision.parser, kScanModeStandard).outcome;
}
