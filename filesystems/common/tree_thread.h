// Work on the results tree runs on the user-interface thread, which owns
// it. A parse thread gets there in one round trip for a whole piece of
// work instead of one per tree call.
#pragma once

#include "platform/ui/ui_thread.h"

#include <functional>

inline void RunOnTreeThread(const std::function<void()>& work)
{
    if (ui::IsRunning() && !ui::IsUiThread())
        ui::RunOnUiThread(work);
    else
        work();
}
