// Dialog and menu templates as data. The program's own templates live in
// resources/ and are registered with the model at start-up; a dialog is
// then created from its template by identifier.
#pragma once

#include "ui_types.h"

#include <string>
#include <vector>

namespace ui {

enum class ControlKind {
    Static,             // text
    Picture,            // an image of the resources
    EtchedLine,         // a separator line
    Edit,
    PushButton,
    DefaultPushButton,  // the button Enter presses
    CheckBox,
    RadioButton,
    GroupBox,
    ImageButton,        // push button with a picture and a tooltip
    MenuButton,         // image button that pops up a menu
    Link,               // image button that opens an address
    ProgressBar,
    ComboBox,           // drop-down list
    UpDown,             // a pair of arrows beside an edit
    TreeView,
    ListView,           // report view with its header
};

// Positions and sizes in dialog units.
struct DialogUnitRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = -1;
    std::wstring text;
    DialogUnitRect rect;
    DWORD style = 0;      // styles added to the kind's own, e.g. WS_DISABLED, ES_NUMBER, CBS_SORT
    bool hidden = false;  // created without WS_VISIBLE
    int image = 0;        // picture of a Picture or of an image, menu or link button
};

struct DialogTemplate {
    int id = 0;
    std::wstring caption;
    DWORD style = 0;
    int cx = 0;  // dialog units
    int cy = 0;
    std::wstring fontFace;
    int fontPoints = 8;
    std::vector<ControlTemplate> controls;
};

struct MenuItemTemplate {
    std::wstring text;
    UINT id = 0;
    std::vector<MenuItemTemplate> popup = {};  // a popup when not empty
};

struct MenuTemplate {
    int id = 0;
    std::vector<MenuItemTemplate> items;
};

// A template of the same identifier is replaced.
void RegisterDialogTemplate(DialogTemplate dialog);
const DialogTemplate* FindDialogTemplate(int id);
void RegisterMenuTemplate(MenuTemplate menu);
const MenuTemplate* FindMenuTemplate(int id);

// Dialog units of the dialog font to pixels: 4 horizontal units are 6
// pixels and 8 vertical units 13 pixels (an 8-point dialog font).
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

} // namespace ui
