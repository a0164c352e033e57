// The volume scan's owner for the command-line tools: it keeps the volumes
// found; the list, button and progress belong to the page.
#pragma once

#include "imaging/volume_scan_owner.h"

#include <memory>
#include <vector>

namespace tools {

class VolumeCollector : public VolumeScanOwner {
public:
    std::vector<VolumeInfo>& Volumes() override { return volumes; }
    void InsertVolumeRowAtTop(const VolumeListRow&, std::unique_ptr<VolumeInfo>) override {}
    void EnableFilterEntries(bool) override {}
    void OnProgressRange(WPARAM, LPARAM) override {}
    void OnProgressPos(WPARAM, LPARAM) override {}

    std::vector<VolumeInfo> volumes;
};

} // namespace tools
