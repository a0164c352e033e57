// What differs between Calvether and Brunsolt in the wizard. Each
// executable links its own profile (editions/<name>/) and installs it at
// start-up; the pages ask ActiveEdition() instead of testing the edition.
#pragma once

#include "imaging/edition_identity.h"

struct EditionProfile {
    Edition edition = Edition::Calvether;
    const wchar_t* helpPageAddress = L"";
    // The name of the application's settings key (no value is kept there).
    const wchar_t* registryKey = L"";
    // Closing the program from a page after the image page ends the
    // process at once (after posting the quit message) instead of letting
    // the quit message end the image page's loop.
    bool closeEndsProcessAtOnce = false;
};

// Installs the profile and sets the running edition.
void InstallEdition(const EditionProfile& profile);
// The installed profile; the program must have installed one.
const EditionProfile& ActiveEdition();
