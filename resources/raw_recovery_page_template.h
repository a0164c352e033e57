#pragma once

#include "edition_templates.h"

#include "platform/ui/dialog_template.h"

namespace res {
// The raw-recovery page (dialog 151), a few units higher than the others.
ui::DialogTemplate RawRecoveryPageTemplate(const EditionTemplates& edition);
// The signature editor (dialog 155), a modal dialog.
ui::DialogTemplate SignatureEditorTemplate();
}
