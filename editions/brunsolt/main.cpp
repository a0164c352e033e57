// Brunsolt: its wizard in real windows on a display, or headless with
// --headless (see editions/wizard_start.h).
#include "brunsolt_edition.h"

#include "editions/wizard_start.h"
#include "resources/application_resources.h"

int main(int argc, char** argv)
{
    InstallEdition(BrunsoltEdition());
    res::RegisterApplicationResources();
    return RunWizard(argc, argv);
}
