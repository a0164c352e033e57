#include "hfsp_entry.h"

#include <algorithm>
#include <string>

namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Calls `take` with each character of the zero-terminated units; stops
// early when it returns false.
template <typename Take>
void forEachCharacter(const char16_t* units, Take take)
{
    if (units == nullptr)
        return;
    for (const char16_t* at = units; *at != 0; ++at) {
        wchar_t ch = static_cast<wchar_t>(*at);
        if (isHighSurrogate(at[0]) && isLowSurrogate(at[1])) {
            ch = static_cast<wchar_t>(0x10000 + ((static_cast<char32_t>(at[0]) - 0xD800) << 10) +
                                      (static_cast<char32_t>(at[1]) - 0xDC00));
            ++at;
        }
        if (!take(ch))
            return;
    }
}

} // namespace

CString HfspName::Text() const
{
    std::wstring text;
    if (m_units == nullptr)
        return CString(std::move(text));
    std::size_t units = 0;
    while (m_units[units] != 0)
        ++units;
    // At most one character a unit.
    text.reserve(units);
    forEachCharacter(m_units, [&](wchar_t ch) {
        text.push_back(ch);
        return true;
    });
    return CString(std::move(text));
}

bool operator==(const HfspName& name, const wchar_t* text)
{
    const wchar_t* at = text != nullptr ? text : L"";
    bool same = true;
    forEachCharacter(name.Units(), [&](wchar_t ch) {
        same = *at != 0 && *at == ch;
        ++at;
        return same;
    });
    return same && *at == 0;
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
    std::sort(m_records.begin(), m_records.end(),
              [](const HfspEntry& a, const HfspEntry& b) { return a.CNID < b.CNID; });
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
void HfspEntryMap::index()
{
    m_slots.clear();
    if (m_records.empty() || m_records.size() >= kNoSlot)
        return;
    const UINT64 largest = m_records.back().CNID;
    if (largest > 2 * UINT64{m_records.size()} + 1024)
        return;
    m_slots.assign(static_cast<std::size_t>(largest) + 1, kNoSlot);
    for (std::size_t i = 0; i < m_records.size(); ++i)
        m_slots[m_records[i].CNID] = static_cast<UINT32>(i);
}
