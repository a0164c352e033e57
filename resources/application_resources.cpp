/*
 * Hands the window model four dialog templates, the help menu template, the header check bitmaps
 * and every drawn picture, each through its own registration call.
 */
#include "application_resources.h"

#include "about_box_template.h"
#include "advanced_options_page_template.h"
#include "application_images.h"
#include "header_check_bitmap.h"
#include "help_menu_template.h"
#include "raw_recovery_page_template.h"
#include "volume_list_page_template.h"

#include "platform/ui/dialog_template.h"

namespace res {

void RegisterApplicationResources()
{
    ui::RegisterDialogTemplate(AboutBoxTemplate());
    ui::RegisterDialogTemplate(VolumeListPageTemplate());
    ui::RegisterDialogTemplate(SignatureEditorTemplate());
    ui::RegisterDialogTemplate(AdvancedOptionsPageTemplate());
    ui::RegisterMenuTemplate(HelpMenuTemplate());
    RegisterHeaderCheckBitmaps();
    RegisterApplicationImages();
}

} // namespace res
