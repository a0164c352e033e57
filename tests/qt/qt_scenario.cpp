#include "qt_scenario.h"

#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QIcon>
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
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QStringLiteral("hicolor"))
        return;
    QStringList paths = QIcon::themeSearchPaths();
    const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts))
        paths << dir + QStringLiteral("/icons");
    QIcon::setThemeSearchPaths(paths);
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
        if (!m_backend) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            m_backend = std::make_unique<qtui::QtBackend>(m_argc, m_argv);
            useDesktopIconTheme();
        }
        return *m_backend;
    }
    void TearDown() override { m_backend.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "qt_smoke_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<qtui::QtBackend> m_backend;
};

QtEnvironment* const g_environment =
    static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));

} // namespace

qtui::QtBackend& Backend() { return g_environment->backend(); }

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

void Scenario::Step(std::function<void()> step) { m_steps.push_back({std::move(step), nullptr}); }

void Scenario::StepResumedBy(std::function<void(std::function<void()>)> step)
{
    m_steps.push_back({nullptr, std::move(step)});
}

void Scenario::queueNext()
{
    if (m_next >= m_steps.size())
        return;
    Backend().WhenIdle([this, running = m_running] {
        if (!*running)
            return;
        Entry& entry = m_steps[m_next++];
        if (entry.plain) {
            entry.plain();
            queueNext();
            return;
        }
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
    ui::Initialize(backend);
    m_next = 0;
    *m_running = true;
    queueNext();
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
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
