// The globals of the program besides the application object's shared
// state (imaging/app_shared_state.h): the single-instance lock and what
// the tree control takes from start-up.
#pragma once

#include "platform/ui/ui_types.h"

constexpr const wchar_t* kSingleInstanceMutexName = L"Global\\{TOVRELHolventryV18.0}";

// The single-instance mutex and the last error taken right after it was
// created (ERROR_ALREADY_EXISTS when another program of either edition
// holds it).
extern HANDLE g_singleInstanceMutex;
extern DWORD g_mutexCreateError;

// "UxTheme.dll", or null when it is missing.
extern HMODULE g_hThemeDll;

// The tree control's registered messages.
extern UINT g_checkTreeCheckboxClicked;
extern UINT g_checkTreeItemExpanded;
extern UINT g_checkTreeDisplayTooltip;
extern UINT g_checkTreeInitTooltip;

// The steps of the program's start before the framework runs, and their
// clean-ups (wizard/app_instance.cpp runs them in order).
void CreateSingleInstanceMutex();
void CloseSingleInstanceMutex();
void LoadThemeLibrary();
void FreeThemeLibrary();
void RegisterCheckTreeMessages();
