/*
 * Pairs each image identifier from resource_ids.h with the function that draws its picture.
 * Fifteen pictures are registered: the banner, the button badges and the maker's picture. Each
 * identifier is cast to int, the same form the templates put in their image field.
 */
#include "application_images.h"

#include "resource_ids.h"

namespace res {

void RegisterApplicationImages()
{
    ui::RegisterImage(static_cast<int>(kBannerImage), DrawBannerImage);
    ui::RegisterImage(static_cast<int>(kNextImage), DrawNextImage);
    ui::RegisterImage(static_cast<int>(kBackImage), DrawBackImage);
    ui::RegisterImage(static_cast<int>(kStopImage), DrawStopImage);
    ui::RegisterImage(static_cast<int>(kHelpImage), DrawHelpImage);
    ui::RegisterImage(static_cast<int>(kFilterImage), DrawFilterImage);
    ui::RegisterImage(static_cast<int>(kAddImage), DrawAddImage);
    ui::RegisterImage(static_cast<int>(kSearchImage), DrawSearchImage);
    ui::RegisterImage(static_cast<int>(kSaveImage), DrawSaveImage);
    ui::RegisterImage(static_cast<int>(kPauseImage), DrawPauseImage);
    ui::RegisterImage(static_cast<int>(kResumeImage), DrawResumeImage);
    ui::RegisterImage(static_cast<int>(kOkImage), DrawOkImage);
    ui::RegisterImage(static_cast<int>(kCancelImage), DrawCancelImage);
    ui::RegisterImage(static_cast<int>(kSettingImage), DrawSettingImage);
    ui::RegisterImage(static_cast<int>(kMakerImage), DrawMakerImage);
}

} // namespace res
