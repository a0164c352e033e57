/*
 * Builds the advanced options wizard page at the default page size. It holds the banner across the
 * top and three labelled combo boxes in a group. Below them are a progress bar with stop, pause
 * and resume image buttons, a status line, and the navigation and exit buttons along the bottom.
 */
#include "advanced_options_page_template.h"

#include "dialog_frame.h"
#include "resource_ids.h"

#include "platform/ui/control_messages.h"

namespace res {

ui::DialogTemplate AdvancedOptionsPageTemplate()
{
    using K = ui::ControlKind;
    using namespace advanced_options_page;
    ui::DialogTemplate t = DialogFrame(kAdvancedOptionsPage, L"Advance Options", WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    // Rectangles are x, y, width and height in dialog units. The banner's 513 × 60 matches the
    // page width and the size DrawBannerImage draws. Each image button carries its picture
    // identifier in the last field.
    t.controls = {
        {K::Picture, IDC_STATIC, L"", {0, 0, 513, 60}, 0, false, static_cast<int>(kBannerImage)},
        {K::GroupBox, kGroup, L"Advanced Input:", {30, 72, 300, 82}},
        {K::Static, kCandidateLabel, L"TFS :", {46, 90, 110, 10}},
        // Sorted by text, as the program has always listed its candidates:
        // each entry's data says which candidate it is.
        {K::ComboBox, kCandidateCombo, L"", {160, 88, 120, 80}, CBS_SORT | WS_VSCROLL},
        {K::Static, kClusterLabel, L"Sector Per Cluster :", {46, 110, 110, 10}},
        {K::ComboBox, kClusterCombo, L"", {160, 108, 120, 80}, WS_VSCROLL},
        {K::Static, kHeapLabel, L"Heap Offset :", {46, 130, 110, 10}},
        {K::ComboBox, kHeapCombo, L"", {160, 128, 120, 80}, WS_VSCROLL},
        {K::ProgressBar, kProgress, L"", {30, 170, 300, 10}},
        {K::ImageButton, kStop, L"", {340, 167, 24, 15}, 0, false, static_cast<int>(kStopImage)},
        {K::ImageButton, kPause, L"", {368, 167, 24, 15}, 0, false, static_cast<int>(kPauseImage)},
        {K::ImageButton, kResume, L"", {396, 167, 24, 15}, 0, false, static_cast<int>(kResumeImage)},
        {K::Static, kStatus, L"", {30, 190, 470, 9}},
        {K::ImageButton, kBack, L"Back", {340, 274, 50, 16}, 0, false, static_cast<int>(kBackImage)},
        {K::ImageButton, kNext, L"Next", {396, 274, 50, 16}, 0, false, static_cast<int>(kNextImage)},
        {K::MenuButton, kHelpButton, L"Help", {452, 274, 50, 16}, 0, false, static_cast<int>(kHelpImage)},
        {K::PushButton, kExitButton, L"exit", {8, 274, 40, 16}, 0, true},
    };
    return t;
}

} // namespace res
