// A user interface run on the Qt backend with the offscreen platform, and
// a test acting on its widgets as the user. The test's thread is the
// user-interface thread: `userInterface` (a page's DoModal) runs on it,
// and the scenario's steps run on it too, each the next time the model
// waits for the user after the step before — so a step sees what the input
// of the step before led to (a box that opened, a text that changed).
#pragma once

#include "platform/backend/qt/qt_backend.h"
#include "platform/ui/ui_types.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qt_test {

// The one backend of the test program (Qt has one application per
// process), on the offscreen platform.
qtui::QtBackend& Backend();

// The widget of a control of a dialog; fails the test when there is none.
QWidget* ControlWidget(HWND dialog, int id);
// The shown top-level widget of a type, or nullptr.
template <typename T>
T* ShownWindow();
// Saves what `widget` shows as screenshots/<name>.png in the build folder
// and returns the file's path.
std::string SaveScreenshot(QWidget* widget, const std::string& name);
// Readies the wizard's pages in Calvether on the backend: the edition, the
// program's resources, the check-box tree's messages and the theme library.
void SetUpCalvetherPages();
// Opens the VHDX image at `path` as the program's image reader; false when
// it cannot be opened. ForgetImage deletes it.
bool UseVhdxImage(const std::string& path);
void ForgetImage();
// Calls `resume` once `ready` answers true, asking every 20 ms on the
// user-interface thread.
void ResumeWhen(std::function<bool()> ready, std::function<void()> resume);
// Registers the template of a stand-in for the page before the one a test
// shows: the size of the wizard's pages, a Next button `nextId` and Help.
void RegisterPageBefore(int templateId, const wchar_t* caption, int nextId);

class Scenario {
public:
    // A step that is done when it returns.
    void Step(std::function<void()> step);
    // A step that is done when it calls `resume` (from any thread): for
    // what the model does later, a timer, a worker.
    void StepResumedBy(std::function<void(std::function<void()> resume)> step);
    // A step that leads to a message box, and a step once the box shows:
    // its text is `text`, and its OK is clicked.
    void StepAnsweredByBox(std::function<void()> step, const std::wstring& text);

    // Runs `userInterface` with the steps and returns its result. When the
    // steps have not all run within `limit`, the test fails and the
    // interface is ended with quit messages.
    int Run(const std::function<int()>& userInterface, std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    struct Entry {
        std::function<void()> plain;
        std::function<void(std::function<void()>)> resumed;
    };
    void queueNext();

    std::vector<Entry> m_steps;
    std::size_t m_next = 0;
    // Steps still queued in the backend when the run ended must not run in
    // a later one.
    std::shared_ptr<bool> m_running = std::make_shared<bool>(false);
};

} // namespace qt_test

#include <QApplication>

template <typename T>
T* qt_test::ShownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(widget); found != nullptr && found->isVisible())
            return found;
    return nullptr;
}
