#pragma once

#include "wizard/edition_profile.h"

// Brunsolt: dynamic VHD images, with the "Dynamic Disk" / "Fixed Disk"
// choice on the image page; closing from a later page only posts the quit
// message, which ends the image page's loop.
const EditionProfile& BrunsoltEdition();
