#include "hfsp_entry.h"

#include <algorithm>
#include <string>

namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The next character of the units before `end`, a surrogate pair joined;
// `at` moves past it.
wchar_t nextCharacter(const char16_t*& at, const char16_t* end)
{
    char32_t ch = *at++;
    if (isHighSurrogate(ch) && at != end && isLowSurrogate(*at)) {
        ch = 0x10000 + ((ch - 0xD800) << 10) + (static_cast<char32_t>(*at) - 0xDC00);
        ++at;
    }
    return static_cast<wchar_t>(ch);
}

} // namespace

void HfspName::CopyTo(CString& out) const
{
    const std::size_t units = UnitCount();
    const char16_t* at = Units();
    wchar_t* text = out.GetBufferSetLength(static_cast<int>(units));
    if (!HasPairs()) {
        for (std::size_t i = 0; i < units; ++i)
            text[i] = static_cast<wchar_t>(at[i]);
        return;
    }
    // Fewer characters than units: the buffer is cut to what was written.
    const char16_t* end = at + units;
    std::size_t length = 0;
    while (at != end)
        text[length++] = nextCharacter(at, end);
    out.ReleaseBuffer(static_cast<int>(length));
}

CString HfspName::Text() const
{
    CString text;
    CopyTo(text);
    return text;
}

bool operator==(const HfspName& name, const wchar_t* text)
{
    const wchar_t* expected = text != nullptr ? text : L"";
    const char16_t* at = name.Units();
    const char16_t* end = at + name.UnitCount();
    while (at != end) {
        if (*expected == 0 || nextCharacter(at, end) != *expected)
            return false;
        ++expected;
    }
    return *expected == 0;
}

std::size_t HfspEntryMap::IndexOf(UINT32 cnid) const
{
    if (!m_slots.empty()) {
        if (cnid >= m_slots.size() || m_slots[cnid] == kNoSlot)
            return kNone;
        return m_slots[cnid];
    }
    const auto at = std::lower_bound(m_records.begin(), m_records.end(), cnid,
                                     [](const HfspEntry& entry, UINT32 key) { return entry.CNID < key; });
    if (at == m_records.end() || at->CNID != cnid)
        return kNone;
    return static_cast<std::size_t>(at - m_records.begin());
}

void HfspEntryMap::Adopt(std::vector<HfspEntry>&& records)
{
    m_records = std::move(records);
    m_slots.clear();
    if (m_records.empty())
        return;
    // Dense CNIDs: each entry's place is the count of CNIDs below its own,
    // read off the table, and the entries are swapped into their places;
    // the table of places is then the index.
    UINT32 largest = 0;
    for (const HfspEntry& entry : m_records)
        largest = std::max(largest, entry.CNID);
    if (denseEnough(largest)) {
        m_slots.assign(static_cast<std::size_t>(largest) + 1, kNoSlot);
        bool unique = true;
        for (const HfspEntry& entry : m_records) {
            unique = unique && m_slots[entry.CNID] == kNoSlot;
            m_slots[entry.CNID] = 0;
        }
        if (unique) {
            UINT32 place = 0;
            for (UINT32& slot : m_slots) {
                if (slot != kNoSlot)
                    slot = place++;
            }
            // Every swap puts one entry where it belongs.
            for (std::size_t i = 0; i < m_records.size(); ++i) {
                for (std::size_t to = m_slots[m_records[i].CNID]; to != i; to = m_slots[m_records[i].CNID])
                    std::swap(m_records[i], m_records[to]);
            }
            return;
        }
    }
    // Sparse CNIDs, or one given twice: the first entry of a CNID stays.
    std::stable_sort(m_records.begin(), m_records.end(),
                     [](const HfspEntry& a, const HfspEntry& b) { return a.CNID < b.CNID; });
    m_records.erase(std::unique(m_records.begin(), m_records.end(),
                                [](const HfspEntry& a, const HfspEntry& b) { return a.CNID == b.CNID; }),
                    m_records.end());
    index();
}

std::vector<HfspEntry> HfspEntryMap::Release()
{
    std::vector<HfspEntry> records = std::move(m_records);
    clear();
    return records;
}

HfspEntry& HfspEntryMap::Insert(const HfspEntry& entry)
{
    const auto at = std::lower_bound(m_records.begin(), m_records.end(), entry.CNID,
                                     [](const HfspEntry& e, UINT32 key) { return e.CNID < key; });
    const auto place = static_cast<std::size_t>(at - m_records.begin());
    m_records.insert(at, entry);
    index();
    return m_records[place];
}

void HfspEntryMap::clear()
{
    m_records.clear();
    m_slots.clear();
}

// The table costs four bytes a CNID up to the largest: it is made only
// while that stays within a few times the entries' own count.
bool HfspEntryMap::denseEnough(UINT32 largest) const
{
    return m_records.size() < kNoSlot && largest <= 2 * UINT64{m_records.size()} + 1024;
}

void HfspEntryMap::index()
{
    m_slots.clear();
    if (m_records.empty())
        return;
    const UINT32 largest = m_records.back().CNID;
    if (!denseEnough(largest))
        return;
    m_slots.assign(static_cast<std::size_t>(largest) + 1, kNoSlot);
    for (std::size_t i = 0; i < m_records.size(); ++i)
        m_slots[m_records[i].CNID] = static_cast<UINT32>(i);
}
