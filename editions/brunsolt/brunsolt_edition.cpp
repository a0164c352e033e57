/*
 * Holds Brunsolt's edition settings in one function-local static that is built on the first call.
 * Every caller gets a reference to that same profile.
 */
#include "brunsolt_edition.h"

#include "read_vhd_info.h"

#include "imaging/file_read_seek_vhd.h"
#include "platform/ui/dialog_requests.h"
#include "resources/product_info.h"

const EditionProfile& BrunsoltEdition()
{
    // newImageReader allocates a new FileReadSeekVHD on each call. Compared with Calvether, the
    // open dialog does not require an existing file, and closing does not end the process at once.
    // Saving needs the image page's choice, and mode options are disabled rather than hidden.
    static const EditionProfile profile{
        .edition = Edition::Brunsolt,
        .helpPageAddress = res::kBrunsoltHelpAddress,
        .registryKey = L"Quillmoor\\Brunsolt\\18.0",
        .closeEndsProcessAtOnce = false,
        .templates = &res::kBrunsoltTemplates,
        .newImageReader = []() -> readWriteInterface* { return new FileReadSeekVHD; },
        .imageFileFilter = L".VHD Files (*.vhd)|*vhd||",
        .imageFileDialogFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING,
        .showImageInformation = ShowVhdInformation,
        .imageSavedText = L"Image Saved,Choose any one of the mode and click next.",
        .informationLostText = L"Information lost, please click Back button and parse again",
        .saveNeedsImagePageChoice = true,
        .volumeImageNotOpenedText = L"file not opened..",
        .customSettingsMarkRecord = false,
        .modeOptionsDisabledNotHidden = true,
    };
    // The static lives until the program exits, so the returned reference stays valid.
    return profile;
}
