/*
 * Declares the builder of the recovery-mode page's template from an edition's set.
 */
#pragma once

#include "edition_templates.h"

#include "platform/ui/dialog_template.h"

namespace res {
ui::DialogTemplate RecoveryModePageTemplate(const EditionTemplates& edition);
}
