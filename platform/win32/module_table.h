// Loading modules by name. The layer has no dynamic libraries of the
// platform; instead it keeps a table of built-in modules, each a name and
// its entry points, so code that loads an optional library (a theme
// library, for one) finds it present or absent as the table says.
#pragma once

#include "win_types.h"

#include <string>
#include <utility>
#include <vector>

using FARPROC = void (*)();

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// Null with ERROR_MOD_NOT_FOUND when no built-in module has that name
// (compared without regard to case).
HMODULE LoadLibraryW(LPCWSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// Makes a module present; a module of the same name is replaced.
void RegisterBuiltinModule(const std::wstring& name, std::vector<std::pair<std::string, FARPROC>> entryPoints);
// Makes a module absent again; handles already given out stay valid.
void UnregisterBuiltinModule(const std::wstring& name);
