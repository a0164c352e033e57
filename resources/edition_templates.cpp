/*
 * Holds the two editions' sets of differing page texts, flags and control identifiers, and
 * registers the five page templates built from one set. RegisterEditionTemplates passes the same
 * set to each page's template builder and hands each result to the dialog registry.
 */
#include "edition_templates.h"

#include "image_page_template.h"
#include "raw_recovery_page_template.h"
#include "recovery_mode_page_template.h"
#include "results_page_template.h"
#include "scan_mode_page_template.h"

namespace res {

const EditionTemplates kCalvetherTemplates{
    false,
    L"Sector Per Track:",
    scan_mode_page::kCalvetherSaveControls,
    L"Choose any one of the mode and click next....",
    L"Save Disk Image",
    L"Save Image",
    L"Select Recovery Mode",
    L"Chose Any Recovery Mode And Click Next.....",
    results_page::kCalvetherButtons,
    L"Load Default Items ",
};

// Unlike the set above, this one shows the disk-type choice and has no recovery-mode instruction;
// the null makes that page leave the line out.
const EditionTemplates kBrunsoltTemplates{
    true,
    L"Sector per track:",
    scan_mode_page::kBrunsoltSaveControls,
    L"Choose any one of the mode and Click Next....",
    L"Save Disk Image:",
    L"Save Disk Image",
    L"Select Recovery Mode:",
    nullptr,
    results_page::kBrunsoltButtons,
    L"Load Default Items",
};

void RegisterEditionTemplates(const EditionTemplates& edition)
{
    ui::RegisterDialogTemplate(ImagePageTemplate(edition));
    ui::RegisterDialogTemplate(ScanModePageTemplate(edition));
    ui::RegisterDialogTemplate(RecoveryModePageTemplate(edition));
    ui::RegisterDialogTemplate(ResultsPageTemplate(edition));
    ui::RegisterDialogTemplate(RawRecoveryPageTemplate(edition));
}

} // namespace res
