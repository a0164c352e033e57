/*
 * Checks the builtin module table. LoadLibraryW finds only names registered with
 * RegisterBuiltinModule, compared without regard to case. GetProcAddress resolves only the entry
 * names registered with a module, and unregistering makes the name unknown again.
 */
#include "platform/win32/last_error.h"
#include "platform/win32/module_table.h"

#include <gtest/gtest.h>

namespace {

int g_calls = 0;
void entryPoint() { ++g_calls; }

TEST(BuiltinModules, AModuleIsFoundOnlyWhilePresentAndByItsEntryNames)
{
    EXPECT_EQ(LoadLibraryW(L"Missing.dll"), nullptr);
    // An unknown module name fails with ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    RegisterBuiltinModule(L"Sample.dll", {{"Entry", &entryPoint}});
    HMODULE module = LoadLibraryW(L"SAMPLE.DLL");
    ASSERT_NE(module, nullptr) << "names compare without regard to case";
    FARPROC entry = GetProcAddress(module, "Entry");
    ASSERT_NE(entry, nullptr);
    // The returned entry is the registered function itself, so calling it raises g_calls.
    entry();
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(GetProcAddress(module, "Other"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(module));
    // A second FreeLibrary of the same handle fails.
    EXPECT_FALSE(FreeLibrary(module));

    UnregisterBuiltinModule(L"Sample.dll");
    EXPECT_EQ(LoadLibraryW(L"Sample.dll"), nullptr);
}

} // namespace
