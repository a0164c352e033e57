#include "data_stream.h"

#include "attribute_values.h"
#include "ntfs_layout.h"

#include <algorithm>

namespace {

struct Extent {
    UINT64 startVcn = 0;
    UINT64 clusters = 0;
    UINT16 flags = 0;
    UINT16 compressionUnit = 0;
    UINT64 allocSize = 0;
    UINT64 realSize = 0;
    UINT64 initSize = 0;
    std::vector<DataRun> runs;
};

} // namespace

bool DataStream::Compressed() const { return (flags & ntfs_layout::kAttributeCompressed) != 0; }

namespace {

// The unnamed $DATA of a file: `stream` gets whether it is there, where,
// its flags and sizes, and with `mapRuns` its runs and resident value.
// `extents` is scratch space, emptied first.
void collect(const FileRecordSet& records, UINT64 clusterBytes, bool mapRuns, std::vector<Extent>& extents,
             DataStream& stream)
{
    extents.clear();
    const MftRecord* residentRecord = nullptr;
    ByteView residentValue;
    records.ForEachAttribute([&](const MftRecord& record, const AttributeView& attribute, bool inBase) {
        if (attribute.Type() != ntfs_layout::kData || attribute.NameLength() != 0)
            return true;
        stream.present = true;
        (inBase ? stream.inBase : stream.viaList) = true;
        if (!attribute.NonResident()) {
            // A later resident $DATA replaces an earlier one.
            residentRecord = &record;
            residentValue = attribute.Value();
            return true;
        }
        Extent& extent = extents.emplace_back();
        extent.startVcn = attribute.StartVcn();
        extent.clusters = attribute.VcnCount();
        extent.flags = attribute.Flags();
        extent.compressionUnit = attribute.CompressionUnit();
        extent.allocSize = attribute.AllocatedSize();
        extent.realSize = attribute.RealSize();
        extent.initSize = attribute.InitializedSize();
        if (mapRuns)
            extent.runs = DecodeRunList(attribute.RunList(), extent.clusters);
        return true;
    });
    if (!stream.present)
        return;

    if (extents.empty()) {
        stream.resident = true;
        const std::size_t size = residentRecord != nullptr ? residentValue.size() : 0;
        if (mapRuns && residentRecord != nullptr)
            stream.residentValue.assign(residentValue.data(), residentValue.data() + size);
        stream.realSize = size;
        stream.initSize = stream.realSize;
        stream.allocSize = stream.realSize;
        return;
    }

    std::stable_sort(extents.begin(), extents.end(),
                     [](const Extent& a, const Extent& b) { return a.startVcn < b.startVcn; });
    UINT64 end = 0;
    // Where the last extent taken starts.
    UINT64 lastStart = 0;
    const Extent* first = nullptr;
    for (const Extent& extent : extents) {
        // An extent that overlaps the one before it, or whose VCNs overflow,
        // is not taken.
        UINT64 extentEnd = 0;
        if (extent.startVcn < end || __builtin_add_overflow(extent.startVcn, extent.clusters, &extentEnd))
            continue;
        if (extent.startVcn == 0)
            first = &extent;
        // Extents follow one another without a gap.
        if (extent.startVcn > end)
            stream.extentsMissing = true;
        UINT64 vcn = extent.startVcn;
        for (const DataRun& run : extent.runs) {
            stream.runs.push_back(MappedRun{vcn, run.lcn, run.count, run.sparse});
            vcn += run.count;
        }
        lastStart = extent.startVcn;
        end = extentEnd;
    }
    stream.clusterCount = end;
    const Extent& sizes = first != nullptr ? *first : extents.front();
    stream.flags = sizes.flags;
    stream.compressionUnit = sizes.compressionUnit;
    if (first != nullptr) {
        stream.allocSize = first->allocSize;
        stream.realSize = first->realSize;
        stream.initSize = std::min(first->initSize, first->realSize);
    } else {
        // Without the first extent the sizes are lost. The data ends
        // within the last extent: a size recorded with a file name that
        // does is taken, else every cluster the extents map.
        UINT64 reach = 0;
        UINT64 lastBegins = 0;
        if (clusterBytes != 0 && end <= ~UINT64{0} / clusterBytes) {
            reach = end * clusterBytes;
            lastBegins = lastStart * clusterBytes;
        }
        UINT64 size = 0;
        records.ForEachAttribute([&](const MftRecord&, const AttributeView& attribute, bool) {
            if (attribute.Type() != ntfs_layout::kFileName || attribute.NonResident())
                return true;
            const FileNameValue name = DecodeFileName(attribute.Value());
            if (name.valid && name.realSize > lastBegins && name.realSize <= reach)
                size = std::max(size, name.realSize);
            return true;
        });
        if (size == 0)
            size = reach;
        stream.allocSize = reach;
        stream.realSize = size;
        stream.initSize = size;
    }
}

} // namespace

DataStream CollectUnnamedData(const FileRecordSet& records, UINT64 clusterBytes)
{
    DataStream stream;
    std::vector<Extent> extents;
    collect(records, clusterBytes, true, extents, stream);
    return stream;
}

DataStream UnnamedDataSizes(const FileRecordSet& records, UINT64 clusterBytes)
{
    // Asked for every record of a parse: the scratch space stays.
    thread_local std::vector<Extent> extents;
    DataStream stream;
    collect(records, clusterBytes, false, extents, stream);
    return stream;
}
