/*
 * Builds two dialog templates: the raw-recovery page, laid out from one edition's set, and the
 * signature editor, whose rows of labelled fields come from a table. The page is 316 units high
 * and puts its bottom buttons at y 292, not at 274 as on the image and recovery-mode pages. Only
 * the check box's text depends on the edition.
 */
#include "raw_recovery_page_template.h"

#include "dialog_frame.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tree_view.h"

namespace res {

ui::DialogTemplate RawRecoveryPageTemplate(const EditionTemplates& edition)
{
    using K = ui::ControlKind;
    using namespace raw_recovery_page;
    // Width and height are passed here, while the image and recovery-mode pages use DialogFrame's
    // defaults.
    ui::DialogTemplate t =
        DialogFrame(kRawRecoveryPage, L"Raw Recovery Dialog", WS_CAPTION | WS_SYSMENU | DS_SETFONT, kPageWidth, 316);
    t.controls = {
        {K::Picture, IDC_STATIC, L"", {0, 0, 513, 60}, 0, false, static_cast<int>(kBannerImage)},
        {K::GroupBox, IDC_STATIC,
         L"Click Parse button to add default file settings or create your own file to process raw recovery.",
         {4, 62, 505, 38}},
        {K::CheckBox, kLoadDefaultItems, edition.rawLoadDefaultItemsText, {10, 78, 84, 10}},
        {K::Edit, kSettingsPath, L"", {96, 76, 268, 13}, ES_AUTOHSCROLL},
        {K::PushButton, kBrowseSettings, L"...", {368, 76, 20, 13}},
        {K::ImageButton, kSetting, L"", {394, 75, 24, 15}, 0, false, static_cast<int>(kSettingImage)},
        {K::Static, IDC_STATIC, L"[Add new signatures in \n new/existing file]", {422, 72, 84, 20}},
        {K::TreeView, kTree, L"", {8, 106, 196, 150}, TVS_HASBUTTONS | TVS_HASLINES | TVS_CHECKBOXES | WS_HSCROLL},
        {K::ListView, kFileList, L"", {208, 106, 297, 150}, LVS_SHOWSELALWAYS | LVS_ALIGNLEFT},
        {K::ProgressBar, kProgress, L"", {8, 262, 318, 10}},
        {K::ImageButton, kStop, L"", {332, 260, 24, 15}, 0, false, static_cast<int>(kStopImage)},
        {K::ImageButton, kPause, L"", {360, 260, 24, 15}, 0, false, static_cast<int>(kPauseImage)},
        {K::ImageButton, kResume, L"", {388, 260, 24, 15}, 0, false, static_cast<int>(kResumeImage)},
        {K::Static, kStatus, L"", {8, 278, 497, 9}},
        {K::ImageButton, kBack, L"Back", {284, 292, 50, 16}, 0, false, static_cast<int>(kBackImage)},
        {K::ImageButton, kParse, L"Parse", {340, 292, 50, 16}, 0, false, static_cast<int>(kSearchImage)},
        {K::MenuButton, kHelpButton, L"Help", {452, 292, 50, 16}, 0, false, static_cast<int>(kHelpImage)},
        {K::DefaultPushButton, kExitButton, L"EXIT", {8, 292, 40, 16}, 0, true},
        // A folder chooser no part of the program uses; never shown.
        {K::Edit, kOutputFolder, L"", {236, 180, 200, 13}, ES_AUTOHSCROLL, true},
        {K::PushButton, kBrowseOutputFolder, L"Browse", {440, 180, 40, 13}, 0, true},
    };
    return t;
}

ui::DialogTemplate SignatureEditorTemplate()
{
    using K = ui::ControlKind;
    using namespace signature_editor;
    // DS_MODALFRAME gives the editor a modal frame that the pages do not have.
    ui::DialogTemplate t =
        DialogFrame(kSignatureEditor, L"Setting", WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 300, 262);
    // The frame spans y 4..198, enough for the eleven rows: the last starts at 16 + 10 × 16 = 176
    // and its help button ends at 190.
    t.controls = {{K::GroupBox, IDC_STATIC, L"File Setting:", {6, 4, 288, 194}}};
    // Each row gives its label, its field's identifier, its help button's identifier and its edit
    // style. ES_NUMBER marks the fields that take digits only.
    const struct {
        const wchar_t* label;
        int edit;
        int help;
        DWORD style;
    } rows[] = {
        {L"File Extention :", kExtension, kExtensionHelp, ES_AUTOHSCROLL},
        {L"Starting Signature :", kStartSignature, kStartSignatureHelp, ES_AUTOHSCROLL},
        {L"Starting Signature Offset:", kStartSignatureOffset, kStartSignatureOffsetHelp, ES_NUMBER},
        {L"Ending Signature :", kEndSignature, kEndSignatureHelp, ES_AUTOHSCROLL},
        {L"Offset to Size Byte :", kSizeFieldOffset, kSizeFieldOffsetHelp, ES_NUMBER},
        {L"Number Of Bytes In Size :", kSizeFieldBytes, kSizeFieldBytesHelp, ES_NUMBER},
        {L"Header size :", kHeaderSize, kHeaderSizeHelp, ES_NUMBER},
        {nullptr, kSizeIncludesHeader, kSizeIncludesHeaderHelp, 0},
        {L"Size_to_skip_WhileParsing :", kSkipSize, kSkipSizeHelp, ES_NUMBER},
        {L"Approx file size :", kApproxSize, kApproxSizeHelp, ES_NUMBER},
        {L"Put Under Category :", kCategory, kCategoryHelp, ES_AUTOHSCROLL},
    };
    int y = 16;
    for (const auto& row : rows) {
        // A null label turns the row into a single check box in place of the label and edit; the
        // row's style is then unused.
        if (row.label == nullptr) {
            t.controls.push_back({K::CheckBox, row.edit, L"Size includes header size", {12, y + 2, 200, 10}});
        } else {
            t.controls.push_back({K::Static, IDC_STATIC, row.label, {12, y + 2, 100, 10}});
            t.controls.push_back({K::Edit, row.edit, L"", {116, y, 150, 13}, row.style});
        }
        // Every row, check box or not, gets its question-mark button at x 270, level with the
        // field.
        t.controls.push_back({K::ImageButton, row.help, L"", {270, y, 16, 14}, 0, false, static_cast<int>(kHelpImage)});
        // Rows step 16 units, so the eleventh row sits at y 176.
        y += 16;
    }
    // The path box sits just below the rows' frame, and its edit is read-only.
    t.controls.push_back({K::GroupBox, IDC_STATIC, L"Select Path to Save Entries", {6, 202, 288, 32}});
    t.controls.push_back({K::Edit, kFilePath, L"", {12, 215, 250, 13}, ES_AUTOHSCROLL | ES_READONLY});
    t.controls.push_back({K::PushButton, kChooseFile, L"...", {266, 215, 22, 13}});
    t.controls.push_back({K::ImageButton, kSave, L"Save", {128, 240, 50, 16}, 0, false, static_cast<int>(kSaveImage)});
    // OK and Cancel use identifiers 1 and 2, the standard dialog command identifiers for OK and
    // Cancel.
    t.controls.push_back({K::ImageButton, kOk, L"OK", {184, 240, 50, 16}, 0, false, static_cast<int>(kOkImage)});
    t.controls.push_back({K::ImageButton, kCancel, L"Cancel", {240, 240, 50, 16}, 0, false, static_cast<int>(kCancelImage)});
    return t;
}

} // namespace res
