// A volume list page stand-in that records what the scans do to it.
#pragma once

#include "imaging/partition.h"
#include "imaging/volume_scan_owner.h"
#include "platform/win32/text_encoding.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class RecordingScanOwner : public VolumeScanOwner, public StatusTextControl {
public:
    struct Row {
        VolumeListRow texts;
        std::unique_ptr<VolumeInfo> itemData;
    };

    std::vector<VolumeInfo>& Volumes() override { return volumes; }

    void InsertVolumeRowAtTop(const VolumeListRow& row, std::unique_ptr<VolumeInfo> itemData) override
    {
        rows.push_front(Row{row, std::move(itemData)});
    }

    void EnableFilterEntries(bool enable) override { filterEntries.push_back(enable); }
    void OnProgressRange(WPARAM low, LPARAM high) override { ranges.emplace_back(low, high); }
    void OnProgressPos(WPARAM position, LPARAM) override
    {
        positions.push_back(position);
        if (onProgress)
            onProgress(positions.size());
    }
    void SetWindowTextW(LPCWSTR text) override
    {
        statuses.emplace_back(text);
        if (onStatus)
            onStatus(statuses.back());
    }

    // Wires a Partition to this owner as the volume list page does; with a
    // window the progress messages arrive.
    void Attach(Partition& partition, bool withWindow)
    {
        partition.owner = this;
        partition.statusText = this;
        partition.ownerWindow = withWindow ? reinterpret_cast<HWND>(this) : nullptr;
    }

    std::vector<VolumeInfo> volumes;
    std::deque<Row> rows; // top of the list first
    std::vector<bool> filterEntries;
    std::vector<std::pair<WPARAM, LPARAM>> ranges;
    std::vector<WPARAM> positions;
    std::vector<std::wstring> statuses;
    // Called after each progress position with the count so far.
    std::function<void(std::size_t)> onProgress;
    // Called after each status text.
    std::function<void(const std::wstring&)> onStatus;
};

// One volume as the volumes tool prints it: index, file system, size text
// and start sector, tab-separated.
inline std::string VolumeLine(const VolumeInfo& v)
{
    return WideToUtf8(v.indexText.str()) + "\t" + WideToUtf8(v.fileSystem.str()) + "\t" + WideToUtf8(v.sizeText.str()) +
           "\t" + std::to_string(v.startSector);
}

inline std::vector<std::string> VolumeLines(const std::vector<VolumeInfo>& volumes)
{
    std::vector<std::string> lines;
    for (const VolumeInfo& v : volumes)
        lines.push_back(VolumeLine(v));
    return lines;
}
