/*
 * Builds the About box's dialog template: a 263 × 166 modal frame holding the maker's picture, two
 * statics with empty text, an etched line, three links and an OK image button. The picture's last
 * field names its image by the identifier RegisterApplicationImages registers it under.
 */
#include "about_box_template.h"

#include "dialog_frame.h"
#include "product_info.h"
#include "resource_ids.h"

#include "platform/ui/messages.h"

namespace res {

ui::DialogTemplate AboutBoxTemplate()
{
    using K = ui::ControlKind;
    using namespace about_box;
    ui::DialogTemplate t = DialogFrame(kAboutBox, L"About", WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 263, 166);
    t.controls = {
        {K::Picture, IDC_STATIC, L"", {10, 10, 64, 64}, 0, false, static_cast<int>(kMakerImage)},
        {K::Static, kProductName, L"", {84, 12, 170, 14}},
        {K::Static, kRightsNotice, L"", {84, 32, 170, 28}},
        {K::EtchedLine, IDC_STATIC, L"", {10, 84, 243, 2}},
        {K::Link, kWebSite, kMakerSiteText, {84, 94, 170, 10}},
        {K::Link, kSupportMail, kSupportMailAddress, {84, 108, 170, 10}},
        {K::Link, kSalesMail, kSalesMailAddress, {84, 122, 170, 10}},
        {K::ImageButton, kOk, L"OK", {203, 144, 50, 14}},
    };
    return t;
}

} // namespace res
