/*
 * Builds the scan mode page template: a frame captioned "Scan Mode" with the selected drive's
 * path, the standard or advance choice, GPT and volume-size options, a custom sector range, a
 * disk-image save row, progress, status and navigation. The IDs and texts that differ between
 * editions come from EditionTemplates: the save checkbox's text, the save button's ID and text,
 * the save path and stop IDs, and the status prompt. The Exit button and two scan-command buttons
 * carry the true flag the other pages give to controls never shown.
 */
#include "scan_mode_page_template.h"

#include "dialog_frame.h"

#include "platform/ui/control_messages.h"

namespace res {

ui::DialogTemplate ScanModePageTemplate(const EditionTemplates& edition)
{
    using K = ui::ControlKind;
    using namespace scan_mode_page;
    // The assignment below replaces any controls DialogFrame put in the template.
    ui::DialogTemplate t = DialogFrame(kScanModePage, L"Scan Mode", WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    // WS_GROUP on Standard Scan opens a group, and WS_GROUP on the GPT checkbox opens the next
    // one, so the radio group holds just the two scan kinds. ES_NUMBER lets the sector edits take
    // digits only. The save-image button starts WS_DISABLED, so it stays unusable until code
    // elsewhere enables it.
    t.controls = {
        {K::Picture, IDC_STATIC, L"", {0, 0, 513, 60}, 0, false, static_cast<int>(kBannerImage)},
        {K::Static, kSelectedDriveLabel, L"Currently Selected Drive :", {30, 70, 96, 10}},
        {K::Static, kImagePath, L"", {130, 70, 352, 10}},
        {K::RadioButton, kStandardScan, L"Standard Scan", {30, 88, 80, 10}, WS_GROUP},
        {K::RadioButton, kAdvanceScan, L"Advance Scan", {30, 104, 80, 10}},
        {K::CheckBox, kGptFormat, L"GPT format", {130, 88, 60, 10}, WS_GROUP},
        {K::Static, IDC_STATIC, L"* Check If Partition type is GPT", {196, 88, 150, 10}},
        {K::CheckBox, kDoNotSkipVolumes, L"Do not Skip Volume Size While Parsing in Advance  Scan ", {130, 104, 240, 10}},
        {K::CheckBox, kCustomSetting, L"Custom Setting:", {30, 124, 80, 10}},
        {K::Static, kStartLabel, L"Starting Sector:", {46, 142, 60, 10}},
        {K::Edit, kStartSector, L"", {110, 140, 90, 14}, ES_NUMBER},
        {K::Static, kEndLabel, L"Ending Sector:", {222, 142, 60, 10}},
        {K::Edit, kEndSector, L"", {286, 140, 90, 14}, ES_NUMBER},
        {K::CheckBox, kSaveDiskImage, edition.saveDiskImageText, {30, 168, 80, 10}},
        {K::PushButton, edition.save.saveImage, edition.saveImageText, {116, 166, 64, 14}, WS_DISABLED},
        {K::Edit, edition.save.savePath, L"", {186, 166, 296, 14}, ES_READONLY},
        {K::ProgressBar, kProgress, L"", {30, 188, 396, 10}},
        {K::ImageButton, edition.save.stop, L"Stop", {432, 186, 50, 14}, 0, false, static_cast<int>(kStopImage)},
        {K::Static, kStatus, edition.scanModePrompt, {30, 206, 452, 10}},
        {K::ImageButton, kBack, L"Back", {340, 274, 50, 16}, 0, false, static_cast<int>(kBackImage)},
        {K::ImageButton, kNext, L"Next", {396, 274, 50, 16}, 0, false, static_cast<int>(kNextImage)},
        {K::MenuButton, kHelpButton, L"Help", {452, 274, 50, 16}, 0, false, static_cast<int>(kHelpImage)},
        {K::PushButton, kExitButton, L"Exit", {8, 274, 40, 16}, 0, true},
        {K::PushButton, kStandardScanCommand, L"Standard-Scan", {52, 274, 50, 16}, 0, true},
        {K::PushButton, kAdvancedScanCommand, L"Advanced-Scan", {106, 274, 50, 16}, 0, true},
    };
    // Each call returns its own template; only the edition's fields vary between calls.
    return t;
}

} // namespace res
