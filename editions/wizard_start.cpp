/*
 * Chooses a UI backend from the command line and runs the wizard on it. If `--headless` appears
 * anywhere after the program name, the unattended headless backend is used. Otherwise the Qt
 * backend runs when a display exists, and the program exits with 1 when none does. Either backend
 * runs AfxWinMain between ui::Initialize and ui::Shutdown, and AfxWinMain's result becomes the
 * exit code.
 */
#include "wizard_start.h"

#include "platform/backend/headless/headless_backend.h"
#include "platform/backend/qt/qt_backend.h"
#include "platform/framework/cwinapp.h"
#include "platform/ui/ui_thread.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string programName(const char* path)
{
    // When argc is 0 there is no argv[0], and messages then use "program".
    std::string name = path == nullptr ? "program" : path;
    // Only '/' separates: "/usr/bin/tool" gives "tool", and a name without a slash is kept whole.
    const auto slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

int runOn(ui::Backend& backend)
{
    ui::Initialize(backend);
    // Initialize comes first so the wizard's windows go to this backend. Shutdown runs before the
    // caller's backend object leaves scope.
    const int exitCode = AfxWinMain();
    ui::Shutdown();
    return exitCode;
}

} // namespace

int RunWizard(int argc, char** argv)
{
    const std::string name = programName(argc > 0 ? argv[0] : nullptr);
    bool headless = false;
    // Every argument is scanned, and once one matches, `headless` stays true.
    for (int i = 1; i < argc; ++i)
        headless = headless || std::strcmp(argv[i], "--headless") == 0;
    if (headless) {
        std::fprintf(stderr,
                     "%s: runs headless: nobody can press its buttons, its message boxes are answered with their "
                     "default button (end it with Ctrl+C)\n",
                     name.c_str());
        headless::HeadlessBackend backend(headless::HeadlessBackend::Mode::Unattended);
        return runOn(backend);
    }
    if (!qtui::DisplayAvailable()) {
        std::fprintf(stderr,
                     "%s: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set): start it on a "
                     "desktop, or with --headless to run it without windows\n",
                     name.c_str());
        return 1;
    }
    qtui::QtBackend backend(argc, argv);
    return runOn(backend);
}
