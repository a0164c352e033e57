// A file's records: its base record and, when it has an attribute list,
// the extension records that list names (each checked to belong to the
// base record). Attributes are looked up across all of them, so a
// $FILE_NAME, $STANDARD_INFORMATION or $DATA is found wherever it lives.
#pragma once

#include "attribute_list.h"
#include "mft_record.h"

#include <vector>

struct FileRecordSet {
    MftRecord base;
    std::vector<MftRecord> extensions;
    bool hasAttributeList = false;
    std::vector<AttributeListEntry> list;

    // visit(const MftRecord&, const AttributeView&, bool inBase) for every
    // attribute of the base record, then of each extension record in list
    // order; returns false to stop.
    template <typename Visit>
    void ForEachAttribute(Visit visit) const
    {
        bool more = true;
        ::ForEachAttribute(base, [&](const AttributeView& attribute) {
            more = visit(base, attribute, true);
            return more;
        });
        for (const MftRecord& record : extensions) {
            if (!more)
                return;
            ::ForEachAttribute(record, [&](const AttributeView& attribute) {
                more = visit(record, attribute, false);
                return more;
            });
        }
    }
};
