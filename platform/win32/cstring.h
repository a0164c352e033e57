// CString: the layer's wide string with the framework's operations.
// Format follows the platform's wide rules: %s and %c take wide text,
// %S and %hs narrow (UTF-8) text; l on an integer is 32 bits, ll and I64
// are 64 bits. A CString passed to Format must be passed as GetString().
#pragma once

#include "win_types.h"

#include <cstdarg>
#include <string>
#include <string_view>

// Holds its text in one std::wstring, and every member reads or edits that string directly.
// Constructors, assignments, appends and comparisons read a null pointer as empty text. Indices
// and lengths are int, and methods that take them clamp or ignore out-of-range values instead of
// throwing.
class CString {
public:
    CString() = default;
    CString(const wchar_t* text) : m_text(text == nullptr ? L"" : text) {}
    // length counts wide characters and is not stopped by a terminator, so text must hold at least
    // that many characters. A negative length gives empty text.
    CString(const wchar_t* text, int length) : m_text(text == nullptr ? L"" : std::wstring(text, static_cast<std::size_t>(length < 0 ? 0 : length))) {}
    CString(const std::wstring& text) : m_text(text) {}
    CString(std::wstring&& text) : m_text(std::move(text)) {}
    CString(std::wstring_view text) : m_text(text) {}
    // Narrow text is taken as UTF-8.
    CString(const char* text);
    // A negative repeat gives empty text.
    CString(wchar_t ch, int repeat = 1) : m_text(static_cast<std::size_t>(repeat < 0 ? 0 : repeat), ch) {}

    // The size is cast to int, the type that all indices and counts in this class use.
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    const wchar_t* GetString() const { return m_text.c_str(); }
    // The implicit conversion lets a CString be passed where a wide C string is expected. The
    // pointer stays valid only while the text is unchanged.
    operator const wchar_t*() const { return m_text.c_str(); }
    const std::wstring& str() const { return m_text; }

    wchar_t GetAt(int index) const;
    void SetAt(int index, wchar_t ch);
    // Indexing is read-only and goes through GetAt, so an index out of range gives L'\0'.
    wchar_t operator[](int index) const { return GetAt(index); }

    // Format replaces the text, AppendFormat adds to it, and both follow FormatWide's rules.
    void Format(const wchar_t* format, ...);
    void AppendFormat(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* chars) const;

    int Compare(const wchar_t* other) const;
    int CompareNoCase(const wchar_t* other) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(const wchar_t* chars);
    CString& TrimLeft(const wchar_t* chars);
    CString& TrimRight(const wchar_t* chars);
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Replace(wchar_t oldCh, wchar_t newCh);
    int Remove(wchar_t ch);
    int Insert(int index, const wchar_t* text);
    int Insert(int index, wchar_t ch);
    int Delete(int index, int count = 1);
    // start is both input and output: pass 0 first, then pass the updated value back until it
    // becomes -1.
    CString Tokenize(const wchar_t* delimiters, int& start) const;
    CString SpanIncluding(const wchar_t* chars) const;
    CString SpanExcluding(const wchar_t* chars) const;

    wchar_t* GetBuffer(int minLength = 0);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    CString& operator=(const wchar_t* text);
    CString& operator=(const char* text);
    CString& operator=(wchar_t ch);
    CString& operator+=(const CString& other);
    CString& operator+=(const wchar_t* text);
    CString& operator+=(wchar_t ch);

    // A null wide pointer on either side is joined as empty text.
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend CString operator+(const CString& a, const wchar_t* b) { return CString(a.m_text + (b ? b : L"")); }
    friend CString operator+(const wchar_t* a, const CString& b) { return CString((a ? std::wstring(a) : std::wstring()) + b.m_text); }
    friend CString operator+(const CString& a, wchar_t b) { return CString(a.m_text + b); }
    friend CString operator+(wchar_t a, const CString& b) { return CString(std::wstring(1, a) + b.m_text); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // A null pointer compares equal to an empty CString.
    friend bool operator==(const CString& a, const wchar_t* b) { return a.m_text == (b ? b : L""); }
    friend bool operator==(const wchar_t* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
    friend bool operator!=(const wchar_t* a, const CString& b) { return !(b == a); }
    // Ordering is by wide character values, with no case folding or locale.
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

private:
    // GetString, the pointer conversion and the buffer methods all point into this string.
    std::wstring m_text;
};

using CStringW = CString;

// Formats with the platform's wide rules (see CString::Format).
std::wstring FormatWide(const wchar_t* format, va_list args);
// A one-call form of FormatWide that takes its arguments directly and returns the result.
std::wstring FormatWideText(const wchar_t* format, ...);
