/*
 * Implements CString's operations on its std::wstring and the printf-style formatter behind
 * Format. FormatWide walks the format itself and rebuilds each conversion as a standard swprintf
 * spec. It reads the argument with the type that the platform's size letters imply. formatOne then
 * renders numbers and pointers into a growing buffer, while padText handles character and string
 * conversions so that narrow text can be decoded from UTF-8 first. Most string methods clamp
 * out-of-range indices or treat a null pointer as empty text rather than failing.
 */
#include "cstring.h"

#include "text_encoding.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// swprintf returns a negative value when the output does not fit, so each failure retries in a
// buffer four times larger: 64, 256, 1024 and so on. After a failed try at 67108864 characters,
// the result is empty.
std::wstring formatOne(const std::wstring& spec, auto value)
{
    std::vector<wchar_t> buffer(64);
    for (;;) {
        const int written = std::swprintf(buffer.data(), buffer.size(), spec.c_str(), value);
        if (written >= 0 && static_cast<std::size_t>(written) < buffer.size())
            return std::wstring(buffer.data(), static_cast<std::size_t>(written));
        if (buffer.size() > (1u << 24))
            return std::wstring();
        buffer.resize(buffer.size() * 4);
    }
}

// Precision cuts the text, then width pads it with spaces, on the right only when the '-' flag is
// present. For example, "ab" at width 5 gives "   ab", and with '-' it gives "ab   ". Other flags,
// such as '0', are ignored here.
std::wstring padText(const std::wstring& text, const std::wstring& flags, int width, int precision)
{
    std::wstring body = precision >= 0 && static_cast<std::size_t>(precision) < text.size()
                            ? text.substr(0, static_cast<std::size_t>(precision))
                            : text;
    if (width > 0 && static_cast<std::size_t>(width) > body.size()) {
        const std::size_t pad = static_cast<std::size_t>(width) - body.size();
        if (flags.find(L'-') != std::wstring::npos)
            body.append(pad, L' ');
        else
            body.insert(0, pad, L' ');
    }
    return body;
}

} // namespace

std::wstring FormatWide(const wchar_t* format, va_list args)
{
    std::wstring out;
    if (format == nullptr)
        return out;
    const wchar_t* p = format;
    while (*p != L'\0') {
        if (*p != L'%') {
            out.push_back(*p++);
            continue;
        }
        ++p;
        // The sequence %% writes one percent sign and consumes no argument.
        if (*p == L'%') {
            out.push_back(L'%');
            ++p;
            continue;
        }
        std::wstring flags;
        while (*p == L'-' || *p == L'+' || *p == L' ' || *p == L'#' || *p == L'0')
            flags.push_back(*p++);
        int width = -1;
        if (*p == L'*') {
            // A width taken from the arguments is read before the value, as printf does. A
            // negative width means left-justify, so -6 becomes the '-' flag with width 6.
            width = va_arg(args, int);
            if (width < 0) {
                flags.push_back(L'-');
                width = -width;
            }
            ++p;
        } else if (std::iswdigit(static_cast<wint_t>(*p))) {
            width = 0;
            while (std::iswdigit(static_cast<wint_t>(*p)))
                width = std::min(width * 10 + (*p++ - L'0'), 1 << 20);
        }
        int precision = -1;
        if (*p == L'.') {
            ++p;
            precision = 0;
            if (*p == L'*') {
                // A negative precision from the arguments leaves the precision out of the spec
                // below, as if none were given.
                precision = va_arg(args, int);
                ++p;
            } else {
                while (std::iswdigit(static_cast<wint_t>(*p)))
                    precision = std::min(precision * 10 + (*p++ - L'0'), 1 << 20);
            }
        }
        enum class Size { Default, Short, Long, LongLong, Narrow, Wide, SizeT } size = Size::Default;
        if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
            size = Size::LongLong;
            p += 3;
        } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
            p += 3;
        } else if (p[0] == L'l' && p[1] == L'l') {
            size = Size::LongLong;
            p += 2;
        } else if (*p == L'l') {
            // l is recorded as Long, but the integer cases below read it as a plain 32-bit int, as
            // the header states. For %ls, Long selects wide text.
            size = Size::Long;
            ++p;
        } else if (*p == L'h') {
            size = Size::Short;
            ++p;
            // hh is consumed but treated like h, so the value is printed as a short.
            if (*p == L'h')
                ++p;
        } else if (*p == L'w') {
            size = Size::Wide;
            ++p;
        } else if (*p == L'z' || *p == L'I') {
            size = Size::SizeT;
            ++p;
        } else if (*p == L'L') {
            // L is consumed and ignored, because floating conversions always read a double.
            ++p;
        }
        const wchar_t type = *p;
        // A format that ends inside a conversion drops what was parsed after the '%' and stops the
        // output there.
        if (type == L'\0')
            break;
        ++p;

        // The spec keeps the flags, width and precision as parsed. Each case below appends a
        // standard length modifier that matches the type it reads with va_arg.
        std::wstring spec = L"%" + flags;
        if (width >= 0)
            spec += std::to_wstring(width);
        if (precision >= 0)
            spec += L"." + std::to_wstring(precision);

        switch (type) {
        case L'd':
        case L'i':
            if (size == Size::LongLong)
                out += formatOne(spec + L"lld", va_arg(args, long long));
            else if (size == Size::SizeT)
                out += formatOne(spec + L"zd", va_arg(args, std::ptrdiff_t));
            else if (size == Size::Short)
                out += formatOne(spec + L"d", static_cast<int>(static_cast<short>(va_arg(args, int))));
            else
                out += formatOne(spec + L"d", va_arg(args, int));
            break;
        case L'u':
        case L'x':
        case L'X':
        case L'o': {
            const std::wstring conv(1, type);
            if (size == Size::LongLong)
                out += formatOne(spec + L"ll" + conv, va_arg(args, unsigned long long));
            else if (size == Size::SizeT)
                out += formatOne(spec + L"z" + conv, va_arg(args, std::size_t));
            else if (size == Size::Short)
                out += formatOne(spec + conv, static_cast<unsigned>(static_cast<unsigned short>(va_arg(args, unsigned))));
            else
                out += formatOne(spec + conv, va_arg(args, unsigned));
            break;
        }
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            out += formatOne(spec + std::wstring(1, type), va_arg(args, double));
            break;
        case L'c':
        case L'C': {
            const int value = va_arg(args, int);
            // The conversion is narrow when exactly one of 'C' and the h size is present. So %C
            // and %hc read a byte, while %c and %hC read a wide character.
            const bool narrow = (type == L'C') != (size == Size::Short);
            // A narrow character keeps only its low byte, so 0x141 becomes 0x41.
            const wchar_t ch = narrow ? static_cast<wchar_t>(static_cast<unsigned char>(value)) : static_cast<wchar_t>(value);
            out += padText(std::wstring(1, ch), flags, width, -1);
            break;
        }
        case L's':
        case L'S': {
            // %S is narrow unless l or w is given, and h makes any %s or %S narrow. Narrow text is
            // decoded as UTF-8 before padding, so width and precision count wide characters.
            const bool narrow = (type == L'S' && size != Size::Long && size != Size::Wide) || size == Size::Short;
            std::wstring text;
            if (narrow) {
                const char* value = va_arg(args, const char*);
                text = value == nullptr ? L"(null)" : Utf8ToWide(value);
            } else {
                const wchar_t* value = va_arg(args, const wchar_t*);
                text = value == nullptr ? L"(null)" : value;
            }
            out += padText(text, flags, width, precision);
            break;
        }
        case L'p':
            out += formatOne(spec + L"p", va_arg(args, void*));
            break;
        default:
            // Unknown conversions are written as they stand.
            out += spec;
            out.push_back(type);
            break;
        }
    }
    return out;
}

std::wstring FormatWideText(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring text = FormatWide(format, args);
    va_end(args);
    return text;
}

CString::CString(const char* text) : m_text(text == nullptr ? std::wstring() : Utf8ToWide(text)) {}

wchar_t CString::GetAt(int index) const
{
    // An index out of range reads as L'\0' instead of failing.
    if (index < 0 || index >= GetLength())
        return L'\0';
    return m_text[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, wchar_t ch)
{
    // An index out of range leaves the text unchanged.
    if (index >= 0 && index < GetLength())
        m_text[static_cast<std::size_t>(index)] = ch;
}

void CString::Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    m_text = FormatWide(format, args);
    va_end(args);
}

void CString::AppendFormat(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    m_text += FormatWide(format, args);
    va_end(args);
}

void CString::FormatV(const wchar_t* format, va_list args)
{
    // The caller's va_list is copied, so FormatWide advances only the copy and the caller's list
    // stays where it was.
    va_list copy;
    va_copy(copy, args);
    m_text = FormatWide(format, copy);
    va_end(copy);
}

CString CString::Left(int count) const
{
    if (count <= 0)
        return CString();
    // substr clamps the count, so a count past the end gives the whole text.
    return CString(m_text.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    if (count >= GetLength())
        return *this;
    return CString(m_text.substr(m_text.size() - static_cast<std::size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
    // A negative start is moved to 0, and a count past the end stops at the end. For example,
    // Mid(2, 10) on "abcde" gives "cde".
    if (first < 0)
        first = 0;
    if (count < 0 || first >= GetLength())
        return CString();
    return CString(m_text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

int CString::Find(wchar_t ch, int start) const
{
    // A start equal to the length finds nothing, because no character lies there.
    if (start < 0 || start >= GetLength())
        return -1;
    const auto at = m_text.find(ch, static_cast<std::size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const wchar_t* sub, int start) const
{
    // Unlike the single-character Find, start may equal the length, so an empty sub is found
    // there. For example, Find(L"", 5) on "abcde" gives 5.
    if (sub == nullptr || start < 0 || start > GetLength())
        return -1;
    const auto at = m_text.find(sub, static_cast<std::size_t>(start));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(wchar_t ch) const
{
    const auto at = m_text.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const wchar_t* chars) const
{
    if (chars == nullptr)
        return -1;
    const auto at = m_text.find_first_of(chars);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Compare(const wchar_t* other) const { return std::wcscmp(m_text.c_str(), other == nullptr ? L"" : other); }

// Both sides are lowercased one character at a time. The loop stops at the first difference,
// giving -1 or 1, or at the shared terminator, giving 0.
int CString::CompareNoCase(const wchar_t* other) const
{
    const wchar_t* a = m_text.c_str();
    const wchar_t* b = other == nullptr ? L"" : other;
    for (;; ++a, ++b) {
        const auto ca = std::towlower(static_cast<wint_t>(*a));
        const auto cb = std::towlower(static_cast<wint_t>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

CString& CString::MakeUpper()
{
    for (auto& ch : m_text)
        ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
    return *this;
}

CString& CString::MakeLower()
{
    for (auto& ch : m_text)
        ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

CString& CString::Trim() { return TrimLeft().TrimRight(); }

CString& CString::TrimLeft()
{
    std::size_t i = 0;
    while (i < m_text.size() && std::iswspace(static_cast<wint_t>(m_text[i])))
        ++i;
    m_text.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_text.empty() && std::iswspace(static_cast<wint_t>(m_text.back())))
        m_text.pop_back();
    return *this;
}

CString& CString::Trim(const wchar_t* chars) { return TrimLeft(chars).TrimRight(chars); }

CString& CString::TrimLeft(const wchar_t* chars)
{
    // A null or empty set matches nothing, so nothing is trimmed. If every character is in the
    // set, find_first_not_of gives npos and the whole text is erased.
    const auto at = m_text.find_first_not_of(chars == nullptr ? L"" : chars);
    m_text.erase(0, at == std::wstring::npos ? m_text.size() : at);
    return *this;
}

CString& CString::TrimRight(const wchar_t* chars)
{
    const auto at = m_text.find_last_not_of(chars == nullptr ? L"" : chars);
    // npos here means every character is in the set, so erasing from 0 leaves the text empty. For
    // example, "xxx" trimmed of "x" becomes "".
    m_text.erase(at == std::wstring::npos ? 0 : at + 1);
    return *this;
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    // An empty oldText would match at every position without advancing, so it replaces nothing and
    // returns 0.
    if (oldText == nullptr || *oldText == L'\0')
        return 0;
    const std::wstring from(oldText);
    const std::wstring to(newText == nullptr ? L"" : newText);
    int count = 0;
    std::size_t at = 0;
    while ((at = m_text.find(from, at)) != std::wstring::npos) {
        m_text.replace(at, from.size(), to);
        // The search resumes after the inserted text, so a replacement that contains oldText is
        // not replaced again. For example, "aa" with "a" replaced by "aa" gives "aaaa" and a count
        // of 2.
        at += to.size();
        ++count;
    }
    return count;
}

int CString::Replace(wchar_t oldCh, wchar_t newCh)
{
    int count = 0;
    for (auto& ch : m_text) {
        if (ch == oldCh) {
            ch = newCh;
            ++count;
        }
    }
    return count;
}

int CString::Remove(wchar_t ch)
{
    const auto before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, const wchar_t* text)
{
    // An index out of range is clamped to the start or end of the text. The return value is the
    // new length.
    index = std::clamp(index, 0, GetLength());
    m_text.insert(static_cast<std::size_t>(index), text == nullptr ? L"" : text);
    return GetLength();
}

int CString::Insert(int index, wchar_t ch)
{
    index = std::clamp(index, 0, GetLength());
    m_text.insert(static_cast<std::size_t>(index), 1, ch);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index >= 0 && index < GetLength() && count > 0)
        m_text.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    return GetLength();
}

CString CString::Tokenize(const wchar_t* delimiters, int& start) const
{
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    const std::wstring delims(delimiters == nullptr ? L"" : delimiters);
    // Delimiters at start are skipped before the token begins. For "a,,b" with "," the first call
    // gives "a" with start set to 2, and the second call gives "b" with start set to 5. A third
    // call gives an empty token with start set to -1.
    const auto first = m_text.find_first_not_of(delims, static_cast<std::size_t>(start));
    if (first == std::wstring::npos) {
        start = -1;
        return CString();
    }
    auto end = m_text.find_first_of(delims, first);
    if (end == std::wstring::npos)
        end = m_text.size();
    // start moves one past the delimiter that ended the token. When the token ran to the end,
    // start becomes one past the length, so the next call reports -1.
    start = static_cast<int>(end + 1);
    return CString(m_text.substr(first, end - first));
}

CString CString::SpanIncluding(const wchar_t* chars) const
{
    const auto at = m_text.find_first_not_of(chars == nullptr ? L"" : chars);
    // If every character is in the set, at is npos and the whole text is returned.
    return CString(m_text.substr(0, at));
}

CString CString::SpanExcluding(const wchar_t* chars) const
{
    const auto at = m_text.find_first_of(chars == nullptr ? L"" : chars);
    return CString(m_text.substr(0, at));
}

wchar_t* CString::GetBuffer(int minLength)
{
    // The buffer only grows; a smaller minLength keeps the current text and length. The pointer
    // stays valid until the next change to the string.
    if (minLength > GetLength())
        m_text.resize(static_cast<std::size_t>(minLength));
    return m_text.data();
}

wchar_t* CString::GetBufferSetLength(int length)
{
    m_text.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        m_text.resize(std::wcslen(m_text.c_str()));
    else
        m_text.resize(std::min(static_cast<std::size_t>(newLength), m_text.size()));
}

CString& CString::operator=(const wchar_t* text)
{
    m_text = text == nullptr ? L"" : text;
    return *this;
}

CString& CString::operator=(const char* text)
{
    // Narrow text is decoded as UTF-8, as in the const char* constructor.
    m_text = text == nullptr ? std::wstring() : Utf8ToWide(text);
    return *this;
}

CString& CString::operator=(wchar_t ch)
{
    m_text.assign(1, ch);
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    m_text += other.m_text;
    return *this;
}

CString& CString::operator+=(const wchar_t* text)
{
    if (text != nullptr)
        m_text += text;
    return *this;
}

CString& CString::operator+=(wchar_t ch)
{
    m_text.push_back(ch);
    return *this;
}
