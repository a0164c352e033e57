/*
 * Fixes up raw MFT records, checks the record size a header gives, and bounds each attribute's
 * bytes. ApplyFixups works on a copy, leaving `raw` untouched; AttributeView's value, run list and
 * cluster count all come from its clipped bytes.
 */
#include "mft_record.h"

#include <cstring>

void ApplyFixups(const BYTE* raw, BYTE* fixed, std::size_t recordBytes)
{
    constexpr std::size_t kSector = ntfs_layout::kSectorBytes;
    std::memcpy(fixed, raw, recordBytes);
    const ByteView view(raw, recordBytes);
    const std::size_t usa = view.le16(4);
    const std::size_t count = view.le16(6);
    // Entry 0 of the array is the check value, so restoring starts at k = 1: with 512-byte
    // sectors, k = 2 writes bytes 1022 and 1023.
    for (std::size_t k = 1; k < count && kSector * k <= recordBytes; ++k) {
        const std::size_t source = usa + 2 * k;
        if (source + 2 > recordBytes)
            break;
        fixed[kSector * k - 2] = raw[source];
        fixed[kSector * k - 1] = raw[source + 1];
    }
}

std::size_t RecordBytesFromHeader(const BYTE* raw)
{
    const ByteView view(raw, ntfs_layout::kSectorBytes);
    const std::size_t bytes = view.le32(28);
    if (bytes < ntfs_layout::kRecordBytes || bytes > ntfs_layout::kMaxRecordBytes || (bytes & (bytes - 1)) != 0)
        return 0;
    // One check word plus one per sector: a 1024-byte record with 512-byte sectors needs a count
    // of 3.
    return view.le16(6) == bytes / ntfs_layout::kSectorBytes + 1 ? bytes : 0;
}

AttributeView::AttributeView(const MftRecord& record, std::size_t offset) : m_offset(offset)
{
    const ByteView whole = record.View();
    // The length field itself is read from the record; the view then ends
    // where the attribute says it ends.
    const std::size_t length = whole.le32(offset + 4);
    // A length below 8 still keeps Type and Length readable.
    m_bytes = whole.sub(offset, length < 8 ? 8 : length);
}

ByteView AttributeView::Value() const { return m_bytes.sub(ValueOffset(), ValueLength()); }

ByteView AttributeView::RunList() const
{
    const std::size_t offset = RunListOffset();
    if (offset >= m_bytes.size())
        return ByteView();
    return m_bytes.sub(offset, m_bytes.size() - offset);
}

UINT64 AttributeView::VcnCount() const
{
    const UINT64 first = StartVcn();
    const UINT64 last = LastVcn();
    // Equal maxima would wrap the count to 0; first 0, last 9 gives 10.
    if (last < first || last - first == ~UINT64{0})
        return 0;
    return last - first + 1;
}
