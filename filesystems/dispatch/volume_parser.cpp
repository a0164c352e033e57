#include "volume_parser.h"

#include "ntfs_volume_parser.h"

void VolumeParser::Wire(const ParserWiring& wiring)
{
    ParserFrame& frame = Frame();
    frame.volume = wiring.volume;
    frame.statusLine = wiring.statusLine;
    frame.tree = wiring.tree;
    frame.ownerWindow = wiring.ownerWindow;
    frame.reader = wiring.reader;
}

void VolumeParser::ForEachChild(LPARAM data, bool endAtEmptyName, const std::function<void(const ChildItem&)>& visit)
{
    for (const ChildItem& child : Children(data, endAtEmptyName))
        visit(child);
}

std::unique_ptr<VolumeParser> CreateVolumeParser(ParserKind kind)
{
    switch (kind) {
    case ParserKind::Ntfs: return std::make_unique<NtfsVolumeParser>();
    default: return nullptr;
    }
}

DispatchDecision DispatchVolume(const VolumeInfo& volume, const readWriteInterface* reader)
{
    DispatchDecision decision;
    decision.choice = ChooseParser(volume.fileSystem);
    if (decision.choice.kind == ParserKind::None || !decision.choice.available)
        return decision;
    if (reader == nullptr) {
        decision.action = DispatchAction::NoReader;
        return decision;
    }
    decision.parser = CreateVolumeParser(decision.choice.kind);
    decision.action = decision.parser != nullptr ? DispatchAction::Start : DispatchAction::NotValidDrive;
    return decision;
}
