// Calvether: its wizard in real windows on a display, or headless with
// --headless (see editions/wizard_start.h).
#include "calvether_edition.h"

#include "editions/wizard_start.h"
#include "resources/application_resources.h"

int main(int argc, char** argv)
{
    InstallEdition(CalvetherEdition());
    res::RegisterApplicationResources();
    return RunWizard(argc, argv);
}
