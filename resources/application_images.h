// The program's own pictures, drawn by code: the banner across the top of
// every page, the image buttons' pictures and the maker's picture of the
// About box.
#pragma once

#include "platform/ui/resource_image.h"

namespace res {

ui::ImagePixels DrawBannerImage();
ui::ImagePixels DrawNextImage();
ui::ImagePixels DrawBackImage();
ui::ImagePixels DrawStopImage();
ui::ImagePixels DrawHelpImage();
ui::ImagePixels DrawFilterImage();
ui::ImagePixels DrawAddImage();
ui::ImagePixels DrawSearchImage();
ui::ImagePixels DrawSaveImage();
ui::ImagePixels DrawPauseImage();
ui::ImagePixels DrawResumeImage();
ui::ImagePixels DrawOkImage();
ui::ImagePixels DrawCancelImage();
ui::ImagePixels DrawSettingImage();
ui::ImagePixels DrawMakerImage();

// Registers every picture above under its identifier (resource_ids.h).
void RegisterApplicationImages();

} // namespace res
