/*
 * Declares the builder of the advanced options page's dialog template.
 */
#pragma once

#include "platform/ui/dialog_template.h"

namespace res {
ui::DialogTemplate AdvancedOptionsPageTemplate();
}
