// The framework in one include, for pages written against its names.
#pragma once

#include "cdialog.h"
#include "cfiledialog.h"
#include "cfont.h"
#include "cimagelist.h"
#include "clistctrl.h"
#include "cmenu.h"
#include "cwinapp.h"
#include "ctooltipctrl.h"
#include "ctreectrl.h"
#include "cwnd.h"
#include "image_buttons.h"
#include "standard_controls.h"
#include "worker_thread.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/shell_api.h"
#include "platform/win32/win32_base.h"
