// The program's start before the framework runs, in this order: the
// single-instance lock, the application object, the theme library and the
// tree control's messages. Their clean-ups run in the reverse order when
// the program ends normally. Only the programs link this; tests make their
// own application object.
#include "app_globals.h"
#include "wendrake_app.h"

namespace {

struct SingleInstanceLock {
    SingleInstanceLock() { CreateSingleInstanceMutex(); }
    ~SingleInstanceLock() { CloseSingleInstanceMutex(); }
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
} g_singleInstanceLock;

} // namespace

CWendrakeApp theApp;

namespace {

struct ThemeLibrary {
    ThemeLibrary() { LoadThemeLibrary(); }
    ~ThemeLibrary() { FreeThemeLibrary(); }
    ThemeLibrary(const ThemeLibrary&) = delete;
    ThemeLibrary& operator=(const ThemeLibrary&) = delete;
} g_themeLibrary;

struct CheckTreeMessages {
    CheckTreeMessages() { RegisterCheckTreeMessages(); }
} g_checkTreeMessages;

} // namespace
