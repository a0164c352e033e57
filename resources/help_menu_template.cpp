#include "help_menu_template.h"

#include "resource_ids.h"

namespace res {

// The Help menu button of every page shows the first popup.
ui::MenuTemplate HelpMenuTemplate()
{
    return {kHelpMenu,
            {{L"Menu_Help",
              0,
              {{L"Help", kHelpMenuHelp}, {L"Software Homepage", kHelpMenuHomepage}, {L"About", kHelpMenuAbout}}}}};
}

} // namespace res
