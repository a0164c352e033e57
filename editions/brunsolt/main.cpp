// Brunsolt. Until a display backend is built the wizard runs on the
// headless backend: nobody can press its buttons, its message boxes are
// answered with their default button and reported on standard error, and
// the program waits until it is ended (Ctrl+C).
#include "brunsolt_edition.h"

#include "platform/backend/headless/headless_backend.h"
#include "platform/framework/cwinapp.h"
#include "platform/ui/ui_thread.h"
#include "resources/application_resources.h"

#include <cstdio>

int main()
{
    InstallEdition(BrunsoltEdition());
    res::RegisterApplicationResources();
    std::fprintf(stderr, "brunsolt: no display backend is built yet; the wizard runs headless (end it with Ctrl+C)\n");
    headless::HeadlessBackend backend(headless::HeadlessBackend::Mode::Unattended);
    ui::Initialize(backend);
    const int exitCode = AfxWinMain();
    ui::Shutdown();
    return exitCode;
}
