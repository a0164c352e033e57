// Small dialogs of the window model's tests.
#pragma once

#include "platform/framework/afxwin.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/ui_thread.h"

namespace test_dialogs {

// Ids that RegisterDialogTemplate files these dialogs under; a CDialog is built from one of them.
constexpr int kControlsDialog = 9001;
constexpr int kChildDialog = 9002;

// Control ids of the controls dialog; the child dialog reuses kStart for its Quit button.
constexpr int kStart = 1001;
constexpr int kStatus = 1002;
constexpr int kProgress = 1003;
constexpr int kNumberEdit = 1004;
constexpr int kRadioA = 1005;
constexpr int kRadioB = 1006;
constexpr int kCheck = 1007;
constexpr int kCombo = 1008;
constexpr int kMenuButton = 1009;
constexpr int kDefault = 1010;
constexpr int kOther = 1011;
constexpr int kSpin = 1012;
constexpr UINT kMenu = 9100;

// Must run before any dialog is made from kControlsDialog or kChildDialog. It registers two dialog
// templates and the kMenu menu template.
inline void Register()
{
    using ui::ControlKind;
    ui::DialogTemplate controls;
    controls.id = kControlsDialog;
    controls.caption = L"Controls";
    controls.style = WS_CAPTION | WS_SYSMENU;
    controls.cx = 200;
    controls.cy = 150;
    controls.fontFace = L"MS Shell Dlg";
    // Each entry gives kind, id, text and a rectangle as left, top, width and height, then an
    // optional style. WS_GROUP on radio A starts a group that holds B. WS_GROUP on the check box
    // starts the next group, so A and B form a group of their own. The up-down sits just right of
    // the number edit, which spans 5 to 65.
    controls.controls = {
        {ControlKind::ImageButton, kStart, L"Start", {5, 5, 50, 14}},
        {ControlKind::Static, kStatus, L"", {60, 5, 100, 10}},
        {ControlKind::ProgressBar, kProgress, L"", {5, 25, 190, 10}},
        {ControlKind::Edit, kNumberEdit, L"", {5, 40, 60, 12}, ES_NUMBER},
        {ControlKind::RadioButton, kRadioA, L"A", {5, 60, 40, 10}, WS_GROUP},
        {ControlKind::RadioButton, kRadioB, L"B", {50, 60, 40, 10}},
        {ControlKind::CheckBox, kCheck, L"Check", {5, 75, 60, 10}, WS_GROUP},
        {ControlKind::ComboBox, kCombo, L"", {5, 90, 80, 60}, CBS_SORT},
        {ControlKind::MenuButton, kMenuButton, L"Menu", {100, 90, 50, 14}},
        {ControlKind::DefaultPushButton, kDefault, L"Default", {5, 130, 50, 14}},
        {ControlKind::PushButton, kOther, L"Other", {60, 130, 50, 14}},
        {ControlKind::UpDown, kSpin, L"", {70, 40, 10, 14}},
        {ControlKind::PushButton, IDOK, L"OK", {150, 130, 40, 14}, 0, true},
    };
    ui::RegisterDialogTemplate(controls);

    ui::DialogTemplate child;
    child.id = kChildDialog;
    child.caption = L"Child";
    child.style = WS_CAPTION | WS_SYSMENU;
    child.cx = 100;
    child.cy = 60;
    child.fontFace = L"MS Shell Dlg";
    child.controls = {{ControlKind::PushButton, kStart, L"Quit", {5, 5, 50, 14}}};
    ui::RegisterDialogTemplate(child);

    // One popup, "Popup", holding two commands, 2001 and 2002.
    ui::RegisterMenuTemplate({kMenu, {{L"Popup", 0, {{L"First", 2001}, {L"Second", 2002}}}}});
}

} // namespace test_dialogs
