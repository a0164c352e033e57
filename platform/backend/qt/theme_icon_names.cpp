/*
 * Names a theme icon for a file by its extension's MIME type, falling back to
 * ui::GenericShellIconName for folders, names without extension and types without a themed icon.
 */
#include "theme_icon_names.h"

#include "model_access.h"

#include "platform/ui/backend.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace qtui {

std::wstring ThemeIconName(const std::wstring& fileName, bool folder)
{
    if (folder)
        return ui::GenericShellIconName(fileName, true);
    // Only the extension is looked at, never the disk.
    const QString extension = QFileInfo(ToQString(fileName)).suffix();
    if (!extension.isEmpty()) {
        // A made-up name with the same extension; a default type means no match.
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("name.") + extension, QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault()) {
            for (const QString& name : {type.iconName(), type.genericIconName()})
                if (!name.isEmpty() && QIcon::hasThemeIcon(name))
                    return FromQString(name);
        }
    }
    return ui::GenericShellIconName(fileName, false);
}

} // namespace qtui
