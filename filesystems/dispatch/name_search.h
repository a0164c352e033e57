// The name search over a parser's records: the results tree's root-level
// items are taken in order; below each root-level folder every entry is
// reached along the parser's links, not through the tree's items, so
// folders never expanded are searched too, deleted and orphaned entries
// alike; each file's bare name is tested against the user's pattern and
// every hit is handed out with its path in the results tree. The path is
// a display text: names are joined with "\" as the tree shows them. The
// results page and the parse tool run this same code.
//
// What is a folder, a file or neither, which folders are entered and how
// children are linked is the folder save's reading of the records
// (SaveRoleOf, SaveEntersFolder, Children), so the search reads every
// wired parser the same way; how names are trimmed and joined is the
// row's SearchNameRules.
//
// The walk loops instead of recursing and never takes an entry twice, so
// a link read from a volume that leads back up cannot make it run for ever.
#pragma once

#include "volume_parser.h"

#include <functional>

// GCC 12 sees the matcher's states as maybe uninitialised when it inlines
// their copies with the sanitizers on; they are not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#else
#include <regex>
#endif

class CCheckTreeCtrl;

// Stopped: the stop check said so before the test knew the answer.
enum class NameMatch { Yes, No, Failed, Stopped };

// Asked now and then while one name is tested: true ends the test.
using NameTestStop = std::function<bool()>;

// A test of one bare name.
class NameTest {
public:
    virtual ~NameTest() = default;
    // `stop` empty: the test runs to its answer.
    virtual NameMatch Test(const CString& name, const NameTestStop& stop) const = 0;
};

// The standard library's wide-character traits, with the case folding of
// every character the matcher compares done by one facet found once (the
// library's own looks the facet up for each character), plain ASCII
// letters folded at once.
class CaseBlindTraits : public std::regex_traits<wchar_t> {
public:
    CaseBlindTraits() : m_ctype(&std::use_facet<std::ctype<wchar_t>>(getloc())) {}
    locale_type imbue(locale_type locale)
    {
        m_ctype = &std::use_facet<std::ctype<wchar_t>>(locale);
        return std::regex_traits<wchar_t>::imbue(locale);
    }
    wchar_t translate_nocase(wchar_t c) const
    {
        if (c < 0x80)
            return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
        return m_ctype->tolower(c);
    }

private:
    const std::ctype<wchar_t>* m_ctype;
};

// The user's pattern: an ECMAScript regular expression matched without
// regard to case against any part of the name.
class NamePattern : public NameTest {
public:
    // False when the text is no valid expression.
    bool Compile(const CString& text);
    // A pattern whose alternatives can be tried in ways that grow without
    // bound with the name's length, such as (A+)+X, is still matched as
    // the grammar says; `stop` is asked every few thousand steps of the
    // matcher, so a Stop ends even such a match.
    NameMatch Test(const CString& name, const NameTestStop& stop) const override;
    NameMatch Test(const CString& name) const { return Test(name, {}); }

private:
    std::basic_regex<wchar_t, CaseBlindTraits> m_expression;
    // A pattern without any of the expression's special characters, its
    // letters folded: it matches where they occur in the folded name, found
    // without the matcher, which allocates for every name it tests.
    CaseBlindTraits m_traits;
    std::wstring m_literal;
    bool m_isLiteral = false;
};

// What the search shows while it runs, and where its hits go.
class NameSearchSink {
public:
    virtual ~NameSearchSink() = default;
    // Around the search of one root-level folder item.
    virtual void FolderBegins() {}
    virtual void FolderEnds() {}
    // The number of files below a root-level folder, before its walk, and
    // the walk's end.
    virtual void FolderCounted(INT64 /*files*/) {}
    virtual void FolderWalked(INT64 /*files*/) {}
    // Before every entry of a walk: the number of files tested so far.
    virtual void Position(INT64 /*visited*/) {}
    // Tested with the stop flag, before each entry and now and then while
    // one name is matched: true ends the whole search at once (its page is
    // closing).
    virtual bool Abandoned() { return false; }
    // A file whose name matched, with its path in the tree.
    virtual void Hit(LPARAM data, const CString& path) = 0;
};

// The whole search below the tree's root item: a root-level item with
// child items is searched as a folder (when its record is one), one
// without is tested by its record's own name. The parser's stop flag ends
// the walk of the folder being searched, and is cleared after each
// root-level folder; an abandoned search ends at once. A root-level name
// whose match Stop cut short is no hit. False when a root-level name could
// not be tested.
bool SearchTreeNames(CCheckTreeCtrl& tree, VolumeParser& parser, const NameTest& test, NameSearchSink& sink);

// Tests the name of every file below `folder` (a record the folder save
// takes for a folder) in the depth-first order of the parser's links,
// until the parser's stop flag is set or the search is abandoned; `path` is the folder's own path in
// the tree. Returns the number of files tested.
INT64 SearchFolderNames(VolumeParser& parser, LPARAM folder, const CString& path, const NameTest& test,
                        NameSearchSink& sink);
