/*
 * Holds the shared harness for the Qt tests: one offscreen backend, made on first use and
 * destroyed in the global environment's TearDown, helpers that find widgets, images and message
 * boxes, and the Scenario runner. Run calls the user-interface function on the calling thread
 * after queueing the first step with Backend().WhenIdle, so each step runs the next time the model
 * waits for input. A plain step queues the next one as soon as it returns; a resumed step hands
 * out a callback that posts back to the user-interface thread and queues the next from there. A
 * shared running flag makes callbacks still queued after Run returns do nothing, and a single-shot
 * watchdog posts a quit message when the steps overrun the limit.
 */
#include "qt_scenario.h"

#include "editions/calvether/calvether_edition.h"
#include "imaging/app_shared_state.h"
#include "imaging/file_read_seek_vhdx.h"
#include "platform/win32/text_encoding.h"
#include "resources/application_resources.h"
#include "resources/resource_ids.h"
#include "wizard/app_globals.h"

#include "platform/ui/dialog_template.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace qt_test {

namespace {

// The offscreen platform has no desktop and so no icon theme: the test
// stands in for a desktop whose theme is Adwaita, where it is installed.
void useDesktopIconTheme()
{
    // An empty name or hicolor means no real theme was picked, so only then are the search paths
    // extended and Adwaita looked for.
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QStringLiteral("hicolor"))
        return;
    QStringList paths = QIcon::themeSearchPaths();
    // The variable falls back to the usual two data folders; SkipEmptyParts drops the empty entry
    // a leading, trailing or doubled colon would give.
    const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts))
        paths << dir + QStringLiteral("/icons");
    QIcon::setThemeSearchPaths(paths);
    // The first folder that has an Adwaita index.theme decides; when none has one, the theme name
    // stays as it was but the extra search paths are kept.
    for (const QString& path : paths) {
        if (QFileInfo::exists(path + QStringLiteral("/Adwaita/index.theme"))) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return;
        }
    }
}

// The backend is made on first use and ends before the program does: Qt's
// application must not outlive Qt's own globals.
class QtEnvironment : public ::testing::Environment {
public:
    qtui::QtBackend& backend()
    {
        // The platform variable must be set before the application object is built, since Qt picks
        // its platform plugin when the application is constructed.
        if (!m_backend) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            m_backend = std::make_unique<qtui::QtBackend>(m_argc, m_argv);
            useDesktopIconTheme();
        }
        return *m_backend;
    }
    void TearDown() override { m_backend.reset(); }

private:
    // QApplication keeps references to argc and argv, so both live in the environment object and
    // stay valid as long as the backend does.
    int m_argc = 1;
    char m_name[16] = "qt_smoke_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<qtui::QtBackend> m_backend;
};

// gtest takes ownership of the environment; registering it during static initialization puts it in
// place before any test runs.
QtEnvironment* const g_environment =
    static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));

} // namespace

qtui::QtBackend& Backend() { return g_environment->backend(); }

// The failure is only recorded, not fatal, so callers get nullptr back and must check it before
// using the widget.
QWidget* ControlWidget(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    QWidget* widget = Backend().WidgetOf(control);
    EXPECT_NE(widget, nullptr) << "no widget for control " << id;
    return widget;
}

std::string SaveScreenshot(QWidget* widget, const std::string& name)
{
    const QString folder = QStringLiteral(RECOVERY_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    const QString path = folder + u'/' + QString::fromStdString(name) + QStringLiteral(".png");
    EXPECT_TRUE(widget->grab().save(path, "PNG")) << path.toStdString();
    return path.toStdString();
}

// Backend() comes first so the Qt application exists before the edition and the resources are
// installed; the theme library is loaded at most once per process.
void SetUpCalvetherPages()
{
    Backend();
    InstallEdition(CalvetherEdition());
    res::RegisterApplicationResources();
    RegisterCheckTreeMessages();
    if (g_hThemeDll == nullptr)
        LoadThemeLibrary();
}

// On failure the unique_ptr deletes the reader and the global is left untouched; on success
// AppState owns the reader until ForgetImage.
bool UseVhdxImage(const std::string& path)
{
    auto reader = std::make_unique<FileReadSeekVHDX>();
    if (!reader->Open(CString(Utf8ToWide(path))))
        return false;
    AppState().g_imageReader = reader.release();
    return true;
}

// Resetting to nullptr means a second call deletes nullptr, which does nothing.
void ForgetImage()
{
    delete AppState().g_imageReader;
    AppState().g_imageReader = nullptr;
}

// The timer has no parent and deletes itself after the first true answer; it is stopped before
// `resume` runs so a slow resume cannot see another tick. When `ready` never turns true, it keeps
// polling until the loop ends.
void ResumeWhen(std::function<bool()> ready, std::function<void()> resume)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, ready = std::move(ready), resume = std::move(resume)] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        resume();
    });
    timer->start(20);
}

void RegisterPageBefore(int templateId, const wchar_t* caption, int nextId)
{
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = templateId;
    t.caption = caption;
    t.style = WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 513;
    t.cy = 300;
    t.fontFace = L"MS Shell Dlg";
    t.controls = {
        {K::PushButton, nextId, L"Next", {396, 274, 50, 16}},
        {K::MenuButton, res::kHelpButton, L"Help", {452, 274, 50, 16}},
    };
    ui::RegisterDialogTemplate(t);
}

// Each entry has exactly one of its two callables set; queueNext tells them apart by whether
// `plain` is empty.
void Scenario::Step(std::function<void()> step) { m_steps.push_back({std::move(step), nullptr}); }

void Scenario::StepResumedBy(std::function<void(std::function<void()>)> step)
{
    m_steps.push_back({nullptr, std::move(step)});
}

// This adds two entries, so it counts as two steps in m_next: the first resumes once any
// QMessageBox is visible, the second checks that box's text and clicks its OK.
void Scenario::StepAnsweredByBox(std::function<void()> step, const std::wstring& text)
{
    StepResumedBy([step = std::move(step)](std::function<void()> resume) {
        step();
        ResumeWhen([] { return ShownWindow<QMessageBox>() != nullptr; }, std::move(resume));
    });
    Step([text] {
        QMessageBox* box = ShownWindow<QMessageBox>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QString::fromStdWString(text));
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
}

void Scenario::queueNext()
{
    if (m_next >= m_steps.size())
        return;
    // The lambda holds its own copy of the shared flag, so it can check it even after the run
    // ended; m_next is advanced before the step runs, so a step that fails an ASSERT and returns
    // early still counts as started.
    Backend().WhenIdle([this, running = m_running] {
        if (!*running)
            return;
        Entry& entry = m_steps[m_next++];
        if (entry.plain) {
            entry.plain();
            queueNext();
            return;
        }
        // `resume` may come from a worker thread, so it only posts input; queueNext then runs on
        // the user-interface thread, and only while the run is still live.
        entry.resumed([this, running] {
            ui::PostInput([this, running] {
                if (*running)
                    queueNext();
            });
        });
    });
}

int Scenario::Run(const std::function<int()>& userInterface, std::chrono::milliseconds limit)
{
    qtui::QtBackend& backend = Backend();
    // m_next is reset and the first step queued before the interface starts, so that step waits
    // for the first idle moment of the interface's own loop.
    ui::Initialize(backend);
    m_next = 0;
    *m_running = true;
    queueNext();
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // On timeout the quit message ends the interface's loop, and Run returns whatever the
    // interface returns then; m_next in the failure message counts the steps already started.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        PostQuitMessage(0);
    });
    watchdog.start(static_cast<int>(limit.count()));
    const int result = userInterface();
    watchdog.stop();
    *m_running = false;
    ui::Shutdown();
    EXPECT_FALSE(timedOut) << "the steps did not finish in time: stopped before step " << m_next;
    EXPECT_EQ(m_next, m_steps.size()) << "steps left when the user interface ended";
    return result;
}

} // namespace qt_test
