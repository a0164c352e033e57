// What the two editions' dialog templates differ in. Each edition's
// profile names its set; the set's templates are registered when the
// edition is installed.
#pragma once

#include "resource_ids.h"

namespace res {

struct EditionTemplates {
    // Image page: the "Dynamic Disk" / "Fixed Disk" choice is shown.
    bool diskTypeChoice;
    const wchar_t* sectorsLabel;
    // Scan-mode page.
    scan_mode_page::SaveControls save;
    const wchar_t* scanModePrompt;
    const wchar_t* saveDiskImageText;
    const wchar_t* saveImageText;
    // Recovery-mode page: the caption of the modes' frame, and the line
    // that tells what to do (none in Brunsolt).
    const wchar_t* recoveryModeGroupText;
    const wchar_t* recoveryModeInstruction;
    // Results page: the Save, Stop, Pause and Resume buttons shown.
    results_page::WorkButtons resultsButtons;
    // Raw-recovery page: the default settings' check box.
    const wchar_t* rawLoadDefaultItemsText;
};

extern const EditionTemplates kCalvetherTemplates;
extern const EditionTemplates kBrunsoltTemplates;

// Registers the pages as the edition has them.
void RegisterEditionTemplates(const EditionTemplates& edition);

} // namespace res
