// The open-file, save-file and folder dialogs: Qt's file dialog, which is
// the desktop's own where the desktop provides one.
#include "modal_outcome.h"
#include "modal_requests.h"
#include "model_access.h"

#include <QFileDialog>
#include <QPointer>

namespace qtui {
namespace {

// "Description|*.a;*.b" pairs as Qt's "Description (*.a *.b)"; Qt reads
// the patterns from the last parentheses, so a description that names
// its patterns itself keeps them.
QStringList nameFilters(const FileDialogRequest& request)
{
    QStringList filters;
    for (const auto& [description, patterns] : request.filters) {
        QString list = ToQString(patterns);
        list.replace(u';', u' ');
        filters << ToQString(description) + QStringLiteral(" (") + list.simplified() + u')';
    }
    return filters;
}

// Runs the dialog until it is answered; the chosen path, or false.
bool runDialog(QFileDialog* dialog, std::wstring& path)
{
    auto outcome = std::make_shared<ModalOutcome>();
    QObject::connect(dialog, &QFileDialog::finished, dialog, [outcome](int result) { outcome->Answer(result); });
    WatchForLoss(dialog, outcome);
    QPointer<QFileDialog> alive(dialog);
    dialog->open();
    ui::RunModalLoop([outcome] { return outcome->done; });
    bool chosen = false;
    if (!alive.isNull()) {
        const QStringList files = dialog->selectedFiles();
        chosen = outcome->answered && outcome->answer == QDialog::Accepted && !files.isEmpty();
        if (chosen)
            path = FromQString(files.first());
        delete dialog;
    }
    return chosen;
}

} // namespace

bool RunFileDialog(const FileDialogRequest& request, QWidget* owner, std::wstring& path)
{
    auto* dialog = new QFileDialog(owner, request.open ? QStringLiteral("Open") : QStringLiteral("Save As"));
    dialog->setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(request.open && (request.flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile
                                                                                   : QFileDialog::AnyFile);
    if (!request.open && (request.flags & OFN_OVERWRITEPROMPT) == 0)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = nameFilters(request);
    if (!filters.isEmpty()) {
        // The list shows each filter's description alone, as the platform
        // does: the patterns Qt needs in parentheses are not shown twice.
        dialog->setOption(QFileDialog::HideNameFilterDetails);
        dialog->setNameFilters(filters);
    }
    if (!request.defaultExtension.empty())
        dialog->setDefaultSuffix(ToQString(request.defaultExtension));
    if (!request.initialName.empty())
        dialog->selectFile(ToQString(request.initialName));
    return runDialog(dialog, path);
}

bool RunFolderDialog(const FolderDialogRequest& request, QWidget* owner, std::wstring& path)
{
    auto* dialog = new QFileDialog(owner, request.title.empty() ? QStringLiteral("Browse For Folder") : ToQString(request.title));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    return runDialog(dialog, path);
}

} // namespace qtui
