#pragma once

#include "platform/ui/dialog_template.h"

namespace res {
// The volume list page; the same in both editions.
ui::DialogTemplate VolumeListPageTemplate();
}
