#pragma once

#include "wizard/edition_profile.h"

// Calvether: VHDX images; closing from a later page ends the process at once.
const EditionProfile& CalvetherEdition();
