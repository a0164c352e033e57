// What differs between Calvether and Brunsolt in the wizard. Each
// executable links its own profile (editions/<name>/) and installs it at
// start-up; the pages ask ActiveEdition() instead of testing the edition.
#pragma once

#include "imaging/edition_identity.h"
#include "resources/edition_templates.h"

#include "platform/win32/win_types.h"

class readWriteInterface;
class VhdInputDialog;

struct EditionProfile {
    Edition edition = Edition::Calvether;
    const wchar_t* helpPageAddress = L"";
    // The name of the application's settings key (no value is kept there).
    const wchar_t* registryKey = L"";
    // Closing the program from a page after the image page ends the
    // process at once (after posting the quit message) instead of letting
    // the quit message end the image page's loop.
    bool closeEndsProcessAtOnce = false;
    // The edition's dialog templates.
    const res::EditionTemplates* templates = &res::kCalvetherTemplates;
    // A new, unopened reader of the edition's images.
    readWriteInterface* (*newImageReader)() = nullptr;

    // Image page: the open-file dialog's filter and flags, and what Browse
    // does with a chosen image once the page holds it in imagePath and the
    // new reader in g_imageReader: read and show its information.
    const wchar_t* imageFileFilter = L"";
    DWORD imageFileDialogFlags = 0;
    void (*showImageInformation)(VhdInputDialog& page) = nullptr;

    // Scan-mode page: the disk-image save.
    const wchar_t* imageSavedText = L"";
    const wchar_t* informationLostText = L"";
    // The save makes a reader of its own only for an image chosen on the
    // image page (g_imagePageId), and otherwise takes the current one.
    bool saveNeedsImagePageChoice = false;

    // Volume list page: the report when the standard scan cannot open the
    // image; whether Next with custom settings marks the volume's record
    // as changed, so that a later Next without them restores it from its
    // row (otherwise only choosing "RAW" marks it).
    const wchar_t* volumeImageNotOpenedText = L"";
    bool customSettingsMarkRecord = false;

    // Recovery-mode page: the advanced mode's options are disabled, not
    // hidden, while another mode is chosen.
    bool modeOptionsDisabledNotHidden = false;
};

// Installs the profile, sets the running edition and registers the
// edition's own dialog templates.
void InstallEdition(const EditionProfile& profile);
// The installed profile; the program must have installed one.
const EditionProfile& ActiveEdition();
