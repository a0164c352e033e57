// How a modal request of the backend learns its answer: the Qt window's
// signal records it here and wakes the model's loop, which then sees
// `done`. A window that goes away unanswered (with its owner) ends the
// request too.
#pragma once

#include "platform/ui/ui_thread.h"

#include <QObject>

#include <memory>

namespace qtui {

struct ModalOutcome {
    bool done = false;
    bool answered = false;
    int answer = 0;

    void Answer(int value)
    {
        if (done)
            return;
        answer = value;
        answered = true;
        done = true;
        ui::PostInput([] {});  // the model's loop looks at `done` again
    }
    void End()
    {
        if (done)
            return;
        done = true;
        ui::PostInput([] {});
    }
};

inline void WatchForLoss(QObject* window, const std::shared_ptr<ModalOutcome>& outcome)
{
    QObject::connect(window, &QObject::destroyed, [outcome] { outcome->End(); });
}

} // namespace qtui
