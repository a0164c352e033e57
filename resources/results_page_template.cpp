/*
 * Builds the dialog template for the results page: a frame from DialogFrame captioned
 * "VOLUME-SCAN", then a fixed list of controls for the volume name, search, tree, file list,
 * progress, status and navigation, plus advanced-mode controls kept but never shown. The save,
 * stop, pause and resume buttons take their IDs from one of two edition button sets. The set is
 * chosen by comparing the edition's save ID with Calvether's. A Calvether template also carries
 * Brunsolt's four buttons, hidden, so both sets of IDs exist in it.
 */
#include "results_page_template.h"

#include "dialog_frame.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/list_view.h"
#include "platform/ui/tree_view.h"

namespace res {

ui::DialogTemplate ResultsPageTemplate(const EditionTemplates& edition)
{
    using K = ui::ControlKind;
    using namespace results_page;
    // The edition is told apart only by its save button's ID: any edition whose save ID equals
    // Calvether's gets Calvether's set and the hidden extras, and every other edition gets
    // Brunsolt's set.
    const bool calvether = edition.resultsButtons.save == kCalvetherButtons.save;
    ui::DialogTemplate t = DialogFrame(kResultsPage, L"VOLUME-SCAN", WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    // Assigning the list replaces any controls the frame came with. Rectangles are {x, y, width,
    // height}, and the trailing int on picture and image controls is the image resource. The
    // advanced group spans x 4..176 and y 168..228, inside the tree's rectangle (x 8..204, y
    // 90..236). The two can share that space only because every advanced control carries the same
    // true flag as the other controls never shown.
    t.controls = {
        {K::Picture, IDC_STATIC, L"", {0, 0, 513, 60}, 0, false, static_cast<int>(kBannerImage)},
        {K::Static, kVolumeDataLabel, L"Volume Data:", {8, 66, 46, 10}},
        {K::Edit, kVolumeLabel, L"", {56, 64, 120, 13}, ES_READONLY | ES_AUTOHSCROLL},
        {K::Edit, kSearchEdit, L"", {236, 64, 200, 13}, ES_AUTOHSCROLL},
        {K::ImageButton, kSearchButton, L"", {440, 63, 24, 15}, 0, false, static_cast<int>(kSearchImage)},
        {K::Static, IDC_STATIC, L"* Use \"|\" to find multiple file type ", {236, 79, 228, 9}},
        {K::TreeView, kTree, L"", {8, 90, 196, 146}, TVS_HASBUTTONS | TVS_HASLINES | TVS_CHECKBOXES | WS_HSCROLL},
        {K::ListView, kFileList, L"", {208, 90, 297, 146}, LVS_SHOWSELALWAYS | LVS_ALIGNLEFT},
        {K::ProgressBar, kProgress, L"", {8, 241, 318, 10}},
        {K::Static, kStatus, L"", {8, 255, 497, 9}},
        {K::Static, kFileSize, L"", {8, 265, 300, 9}},
        {K::ImageButton, kBack, L"Back", {284, 276, 50, 16}, 0, false, static_cast<int>(kBackImage)},
        {K::MenuButton, kHelpButton, L"Help", {452, 276, 50, 16}, 0, false, static_cast<int>(kHelpImage)},
        {K::DefaultPushButton, kExitButton, L"EXIT", {8, 276, 40, 16}, 0, true},
        // The advanced mode's choices, copied from the page before; never
        // shown here.
        {K::Static, kCandidateLabel, L"TFS :", {8, 180, 60, 9}, 0, true},
        {K::ComboBox, kCandidateCombo, L"", {70, 178, 100, 80}, CBS_SORT, true},
        {K::Static, kClusterLabel, L"Sector Per Cluster :", {8, 196, 60, 9}, 0, true},
        {K::ComboBox, kClusterCombo, L"", {70, 194, 100, 80}, 0, true},
        {K::GroupBox, kAdvancedGroup, L"ADVANCED INPUT :", {4, 168, 172, 60}, 0, true},
        {K::Static, kHeapLabel, L"Heap Offset :", {8, 212, 60, 9}, 0, true},
        {K::ComboBox, kHeapCombo, L"", {70, 210, 100, 80}, 0, true},
        {K::Edit, kOutputFolder, L"", {236, 180, 200, 13}, ES_AUTOHSCROLL, true},
    };
    // Stop, pause and resume sit in a row at x 332, 360 and 388, just right of the progress bar,
    // which ends at x 326 (8 + 318).
    const WorkButtons& shown = calvether ? kCalvetherButtons : kBrunsoltButtons;
    t.controls.push_back(
        {K::ImageButton, shown.save, L"Save", {396, 276, 50, 16}, 0, false, static_cast<int>(kSaveImage)});
    t.controls.push_back({K::ImageButton, shown.stop, L"", {332, 239, 24, 15}, 0, false, static_cast<int>(kStopImage)});
    t.controls.push_back(
        {K::ImageButton, shown.pause, L"", {360, 239, 24, 15}, 0, false, static_cast<int>(kPauseImage)});
    t.controls.push_back(
        {K::ImageButton, shown.resume, L"", {388, 239, 24, 15}, 0, false, static_cast<int>(kResumeImage)});
    // All three hidden Brunsolt stop, pause and resume buttons share one rectangle at x 416;
    // nothing tells them apart on screen because none is shown.
    if (calvether) {
        // Brunsolt's buttons are in Calvether's template too, never shown.
        t.controls.push_back({K::PushButton, kBrunsoltButtons.save, L"Save", {340, 276, 50, 16}, 0, true});
        for (int id : {kBrunsoltButtons.stop, kBrunsoltButtons.pause, kBrunsoltButtons.resume})
            t.controls.push_back({K::PushButton, id, L"", {416, 239, 24, 15}, 0, true});
    }
    // The template is returned by value, so each call builds a fresh list for the edition passed
    // in.
    return t;
}

} // namespace res
