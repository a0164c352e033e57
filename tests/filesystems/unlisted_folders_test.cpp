// The folders a parse could not list whole: named by their tree paths for
// the page and the parse tool, reported by a save where it put them, and
// forgotten by the next parse.
#include "stand_in_parser.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/unlisted_folders.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

StandInRecord folder(const wchar_t* name, std::vector<LPARAM> children)
{
    StandInRecord record;
    record.name = name;
    record.folder = true;
    record.regular = false;
    record.saveRole = SaveRole::Folder;
    record.children = std::move(children);
    return record;
}

StandInRecord file(const wchar_t* name)
{
    StandInRecord record;
    record.name = name;
    record.content = "bytes";
    return record;
}

std::vector<std::wstring> texts(const std::vector<CString>& paths)
{
    std::vector<std::wstring> out;
    for (const CString& path : paths)
        out.push_back(path.str());
    return out;
}

// Root level: folder A (Inner holding x.txt, then Empty), file top.txt,
// folder B (y.txt). Record 9 is a folder no item leads to.
class UnlistedFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parser.records[1] = folder(L"A", {2, 4});
        m_parser.records[2] = folder(L"Inner", {3});
        m_parser.records[3] = file(L"x.txt");
        m_parser.records[4] = folder(L"Empty", {});
        m_parser.records[5] = file(L"top.txt");
        m_parser.records[6] = folder(L"B", {7});
        m_parser.records[7] = file(L"y.txt");
        m_parser.records[9] = folder(L"Lost", {});
        m_parser.rootLevel = {1, 5, 6};
        m_host.Wire(m_parser, nullptr, VolumeInfo());
    }

    void parse()
    {
        ASSERT_EQ(m_host.Parse(m_parser, kScanModeStandard).outcome, ParseOutcome::Completed);
    }

    StandInParser m_parser{ParserKind::Ntfs};
    parse_tool::ParseHost m_host{nullptr};
};

TEST_F(UnlistedFolders, AreNamedByTheirTreePathsTheRootFirst)
{
    // Noted in another order than the tree's, one of them twice.
    m_parser.unlisted = {6, 2, 9, 6};
    m_parser.rootUnlisted = true;
    parse();
    EXPECT_EQ(m_parser.Frame().CountNotListedWhole(), 4u);
    EXPECT_FALSE(m_parser.SaveFolderWhole(2));
    EXPECT_TRUE(m_parser.SaveFolderWhole(1));
    EXPECT_EQ(texts(UnlistedFolderPaths(m_host.Tree(), m_parser, 100)),
              (std::vector<std::wstring>{L"ROOT", L"A/Inner", L"B", L"Lost"}));
    EXPECT_EQ(texts(UnlistedFolderPaths(m_host.Tree(), m_parser, 2)), (std::vector<std::wstring>{L"ROOT", L"A/Inner"}));
    EXPECT_EQ(UnlistedFoldersText(m_host.Tree(), m_parser).str(),
              std::wstring(L"Folders not listed whole: 4\nROOT\nA/Inner\nB\nLost"));
}

TEST_F(UnlistedFolders, AWholeParseSaysNothingAndTheNextParseForgetsTheLast)
{
    parse();
    EXPECT_EQ(m_parser.Frame().CountNotListedWhole(), 0u);
    EXPECT_TRUE(UnlistedFoldersText(m_host.Tree(), m_parser).IsEmpty());

    m_parser.unlisted = {4};
    parse();
    EXPECT_EQ(texts(UnlistedFolderPaths(m_host.Tree(), m_parser, 100)), (std::vector<std::wstring>{L"A/Empty"}));

    m_parser.unlisted.clear();
    parse();
    EXPECT_EQ(m_parser.Frame().CountNotListedWhole(), 0u);
    EXPECT_TRUE(m_parser.SaveFolderWhole(4));
}

// A save names each such folder by where it put it; a root not listed
// whole is the folder the save was given.
TEST_F(UnlistedFolders, ASaveReportsThemWhereItPutThem)
{
    m_parser.unlisted = {2, 6};
    m_parser.rootUnlisted = true;
    parse();
    fixtures::TempDir out("unlisted-save");
    const parse_tool::SaveReport report = m_host.SaveAll(out.path());
    EXPECT_EQ(report.files, 3u);
    EXPECT_EQ(report.failed, 0u);
    EXPECT_EQ(report.cutFolders,
              (std::vector<std::string>{out.path(), out.path() + "/A/Inner", out.path() + "/B"}));
    EXPECT_EQ(fixtures::ReadFileBytes(out / "A/Inner/x.txt").size(), 5u);
}

} // namespace
