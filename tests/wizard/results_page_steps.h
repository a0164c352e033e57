// Steps and checks the results page's tests share: the tree's items by
// path, a folder's save answered through its boxes, and the saved folder
// compared with what was written to the volume.
#pragma once

#include "results_road.h"

#include "support/fixtures.h"
#include "support/printers.h"

#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace results_road {

namespace fs = std::filesystem;

inline struct stat StatOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

// The file list's time text of a moment in local time: the hour from 13
// on as PM.
inline std::wstring LocalTimeText(std::time_t moment)
{
    std::tm local{};
    localtime_r(&moment, &local);
    const bool pm = local.tm_hour >= 13;
    wchar_t text[64];
    std::swprintf(text, 64, L"%02d/%02d/%d  %02d:%02d %ls", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                  pm ? local.tm_hour - 12 : local.tm_hour, local.tm_min, pm ? L"PM" : L"AM");
    return text;
}

// Every file and folder below `root`, relative to it.
inline std::map<std::string, bool> TreeOf(const fs::path& root)
{
    std::map<std::string, bool> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries[fs::relative(entry.path(), root).string()] = entry.is_directory();
    return entries;
}

// The saved folder holds exactly what was written to the volume: the same
// files and folders, each file with its bytes and its modification time.
inline void ExpectSameFiles(const fs::path& saved, const fs::path& written)
{
    const auto savedTree = TreeOf(saved);
    ASSERT_EQ(savedTree, TreeOf(written));
    for (const auto& [relative, folder] : savedTree) {
        if (folder)
            continue;
        SCOPED_TRACE(relative);
        EXPECT_EQ(fixtures::ReadFileBytes((saved / relative).string()),
                  fixtures::ReadFileBytes((written / relative).string()));
        const struct stat a = StatOf(saved / relative);
        const struct stat b = StatOf(written / relative);
        EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);
        EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec);
    }
}

// The files below `root` by their path in lower case, with their bytes and
// modification times.
struct FileFacts {
    std::vector<std::uint8_t> bytes;
    std::time_t modified = 0;
};
inline std::map<std::string, FileFacts> FilesByLowerCasePath(const fs::path& root)
{
    std::map<std::string, FileFacts> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::string path = fs::relative(entry.path(), root).string();
        for (char& ch : path)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        files[path] = FileFacts{fixtures::ReadFileBytes(entry.path().string()), StatOf(entry.path()).st_mtime};
    }
    return files;
}

// The saved folder holds the files written to the volume, paths compared
// ignoring case (a FAT volume's short names are upper case where mtools
// wrote lower-case ones), each with its bytes and modification time.
inline void ExpectSameFilesIgnoringCase(const fs::path& saved, const fs::path& written)
{
    const auto savedFiles = FilesByLowerCasePath(saved);
    const auto writtenFiles = FilesByLowerCasePath(written);
    ASSERT_EQ(savedFiles.size(), writtenFiles.size());
    for (const auto& [path, facts] : writtenFiles) {
        SCOPED_TRACE(path);
        const auto found = savedFiles.find(path);
        ASSERT_NE(found, savedFiles.end());
        EXPECT_EQ(found->second.bytes, facts.bytes);
        EXPECT_EQ(found->second.modified, facts.modified);
    }
}

// The tree item at `path` below the root item.
inline HTREEITEM ItemAt(Run& run, std::vector<std::wstring> path)
{
    path.insert(path.begin(), L"ROOT");
    return run.driver.TreeItemAt(res::results_page::kTree, path);
}

inline std::vector<std::wstring> ChildTexts(Run& run, HTREEITEM parent)
{
    std::vector<std::wstring> texts;
    for (HTREEITEM child : run.driver.TreeChildren(res::results_page::kTree, parent))
        texts.push_back(run.driver.TreeItem(res::results_page::kTree, child).text);
    return texts;
}

// What a folder's save shows in one program.
struct SaveTexts {
    int button = 0;
    const wchar_t* question = nullptr; // with %lld
    UINT questionType = 0;
    bool questionCaptionIsProduct = false;
    const wchar_t* done = nullptr;
};

// A folder's save in Calvether, ending with the file system's `done` text,
// and in Brunsolt, which ends every save alike.
inline SaveTexts CalvetherFolderSave(const wchar_t* done)
{
    return {res::results_page::kCalvetherButtons.save,
            L"number of files found inside this folder = %lld .do u want to continue dumping these files..?",
            MB_YESNO | MB_ICONINFORMATION, true, done};
}

inline SaveTexts BrunsoltFolderSave()
{
    return {res::results_page::kBrunsoltButtons.save,
            L"number of files found inside this folder = %lld .Do you want to continue dumping these files..?", MB_YESNO,
            false, L"work done"};
}

// Save of the selected item into `into`: the folder chooser answered; the
// question answered with Yes when it comes.
inline void SaveSelected(headless::Driver& driver, const SaveTexts& texts, const fs::path& into, INT64 expectedFiles)
{
    driver.Press(texts.button);
    const FolderDialogRequest chooser = driver.AnswerFolderDialog(into.wstring());
    EXPECT_EQ(chooser.title, L"Please choose a folder.");
    EXPECT_EQ(chooser.flags, 0x41u);
    const auto question = driver.AnswerMessageBox(IDYES);
    EXPECT_EQ(question.text, FormatWideText(texts.question, static_cast<long long>(expectedFiles)));
    EXPECT_EQ(question.type, texts.questionType);
    EXPECT_EQ(question.caption == L"Quillmoor", texts.questionCaptionIsProduct);
    const auto done = driver.AnswerMessageBox(IDOK);
    EXPECT_EQ(done.text, texts.done);
}

inline void SaveSelected(Run& run, const SaveTexts& texts, const fs::path& into, INT64 expectedFiles)
{
    SaveSelected(run.driver, texts, into, expectedFiles);
}

} // namespace results_road
