/*
 * Holds Calvether's edition settings in one function-local static that is built on the first call.
 * Every caller gets a reference to that same profile.
 */
#include "calvether_edition.h"

#include "imaging/file_read_seek_vhdx.h"
#include "platform/ui/dialog_requests.h"
#include "resources/product_info.h"
#include "wizard/vhd_input_dialog.h"

const EditionProfile& CalvetherEdition()
{
    // newImageReader allocates a new FileReadSeekVHDX on each call. OFN_FILEMUSTEXIST makes the
    // open dialog accept only existing files. Unlike Brunsolt, closing ends the process at once,
    // saving needs no image page choice, and mode options are hidden rather than disabled.
    static const EditionProfile profile{
        .edition = Edition::Calvether,
        .helpPageAddress = res::kCalvetherHelpAddress,
        .registryKey = L"Quillmoor\\Calvether\\18.0",
        .closeEndsProcessAtOnce = true,
        .templates = &res::kCalvetherTemplates,
        .newImageReader = []() -> readWriteInterface* { return new FileReadSeekVHDX; },
        .imageFileFilter = L".VHDX Files (*.vhdx)|*vhdx||",
        .imageFileDialogFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST | OFN_ENABLESIZING,
        .showImageInformation = ShowVhdxInformation,
        .imageSavedText = L"Image Saved, click next to continue recovery proess.",
        .informationLostText = L"Information lost, Click Back button and parse again",
        .saveNeedsImagePageChoice = false,
        .volumeImageNotOpenedText = L"File not opened..",
        .customSettingsMarkRecord = true,
        .modeOptionsDisabledNotHidden = false,
    };
    // The static lives until the program exits, so the returned reference stays valid.
    return profile;
}
