#pragma once

#include "wizard/edition_profile.h"

// Brunsolt: dynamic VHD images; closing from a later page only posts the
// quit message, which ends the image page's loop.
const EditionProfile& BrunsoltEdition();
