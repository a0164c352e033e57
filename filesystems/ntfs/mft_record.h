// One MFT record (1024 bytes, or the volume's record size up to 4096): the
// update-sequence fix-up and the walk over its attributes. Every attribute
// is read from the fixed-up record, so a field at the end of any 512-byte
// block holds its true value.
#pragma once

#include "ntfs_layout.h"

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <array>
#include <cstddef>

// Restores the 512-byte block ends of a record of `recordBytes` from its
// update sequence array: for k = 1 .. count - 1, the word at usa + 2k goes
// to the last word of block k, as far as both lie inside the record. The
// check value is not compared (a torn record is still read).
void ApplyFixups(const BYTE* raw, BYTE* fixed, std::size_t recordBytes = ntfs_layout::kRecordBytes);

// The record size a record's own header gives: its allocated bytes (offset
// 28), when that is a record size the parser reads and its update sequence
// covers exactly that many 512-byte blocks; else 0. `raw` holds at least
// 512 bytes.
std::size_t RecordBytesFromHeader(const BYTE* raw);

struct MftRecord {
    std::array<BYTE, ntfs_layout::kMaxRecordBytes> bytes{};
    // The record's bytes are bytes[0 .. size).
    std::size_t size = ntfs_layout::kRecordBytes;

    ByteView View() const { return ByteView(bytes.data(), size); }

    bool HasFileSignature() const { return View().equals(0, "FILE", 4); }
    UINT16 UpdateSequenceOffset() const { return View().le16(4); }
    UINT16 UpdateSequenceCount() const { return View().le16(6); }
    UINT16 FirstAttributeOffset() const { return View().le16(20); }
    UINT16 Flags() const { return View().le16(22); }
    // An extension record names its base record (with the base's sequence
    // number, so even $MFT's extension records name a non-zero reference).
    bool IsExtension() const { return View().le64(32) != 0; }
    UINT64 BaseRecord() const { return View().le64(32) & ntfs_layout::kRecordNumberMask; }
    // Records whose update sequence starts at 48 or later keep their own
    // number at 44.
    bool HasRecordNumber() const { return UpdateSequenceOffset() >= 48; }
    UINT32 RecordNumber() const { return View().le32(44); }

    // Reads `raw` (`recordBytes`, at most kMaxRecordBytes) and fixes it up.
    void Load(const BYTE* raw, std::size_t recordBytes = ntfs_layout::kRecordBytes)
    {
        size = recordBytes <= bytes.size() ? recordBytes : bytes.size();
        ApplyFixups(raw, bytes.data(), size);
    }
};

// One attribute of a record. Its bytes end at the attribute's length or at
// the end of the record, whichever comes first; fields past that read as 0.
class AttributeView {
public:
    AttributeView(const MftRecord& record, std::size_t offset);

    std::size_t Offset() const { return m_offset; }
    const ByteView& Bytes() const { return m_bytes; }

    UINT32 Type() const { return m_bytes.le32(0); }
    UINT32 Length() const { return m_bytes.le32(4); }
    bool NonResident() const { return m_bytes.u8(8) != 0; }
    BYTE NameLength() const { return m_bytes.u8(9); }
    UINT16 NameOffset() const { return m_bytes.le16(10); }
    UINT16 Flags() const { return m_bytes.le16(12); }

    // Resident attributes.
    UINT32 ValueLength() const { return m_bytes.le32(16); }
    UINT16 ValueOffset() const { return m_bytes.le16(20); }
    // The value, clipped to the attribute.
    ByteView Value() const;

    // Non-resident attributes.
    UINT64 StartVcn() const { return m_bytes.le64(16); }
    UINT64 LastVcn() const { return m_bytes.le64(24); }
    UINT16 RunListOffset() const { return m_bytes.le16(32); }
    UINT16 CompressionUnit() const { return m_bytes.le16(34); }
    UINT64 AllocatedSize() const { return m_bytes.le64(40); }
    UINT64 RealSize() const { return m_bytes.le64(48); }
    UINT64 InitializedSize() const { return m_bytes.le64(56); }
    // The run list: from its offset to the end of the attribute.
    ByteView RunList() const;
    // Clusters the extent covers (last VCN - first VCN + 1); 0 when the
    // VCNs make no sense.
    UINT64 VcnCount() const;

private:
    std::size_t m_offset;
    ByteView m_bytes;
};

// Calls visit(const AttributeView&) for each attribute from the first
// attribute offset on, stepping by each attribute's length (low 16 bits),
// until the end marker, a length of 0, or the end of the record; visit
// returns false to stop early.
template <typename Visit>
void ForEachAttribute(const MftRecord& record, Visit visit)
{
    std::size_t offset = record.FirstAttributeOffset();
    // Each step moves forward by at least one byte, so this ends within
    // the record.
    while (offset + 8 <= record.size) {
        const AttributeView attribute(record, offset);
        if (attribute.Type() == ntfs_layout::kEndOfAttributes)
            return;
        const std::size_t step = attribute.Length() & 0xFFFFu;
        if (!visit(attribute) || step == 0)
            return;
        offset += step;
    }
}
