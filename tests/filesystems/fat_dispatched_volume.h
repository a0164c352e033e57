// A FAT volume parsed as the results page parses it: the dispatcher's
// parser for the volume, wired to the parse tool's host, run in standard
// mode.
#pragma once

#include "bench/parse_host.h"
#include "filesystems/dispatch/volume_parser.h"

#include <optional>

namespace fat_test {

struct DispatchedVolume {
    DispatchedVolume(readWriteInterface& reader, const wchar_t* fileSystem, const wchar_t* sizeText)
    {
        info.fileSystem = fileSystem;
        info.sizeText = sizeText;
        decision = DispatchVolume(info, &reader);
        if (decision.action != DispatchAction::Start || decision.parser == nullptr)
            return;
        host.Wire(*decision.parser, &reader, info);
        outcome = host.Parse(*decision.parser, kScanModeStandard).outcome;
    }
    VolumeInfo info;
    DispatchDecision decision;
    parse_tool::ParseHost host{nullptr};
    // Set only when the dispatcher started a parser.
    std::optional<ParseOutcome> outcome;
};

} // namespace fat_test
