// Watches every event of the application before its widget does: the
// model's windows take no input while their top-level window is disabled
// (a modal box or dialog of the model is open over it); key presses on
// them reach the model as key messages, and Enter and Escape only the
// model, so that no widget acts on them by itself; and a control that gets
// the focus has it in the model too.
#pragma once

#include <QObject>

namespace qtui {

class InputFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qtui
