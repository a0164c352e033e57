/*
 * Shows a model edit window as a QLineEdit. Each user edit posts the whole new text to the model
 * as typing and then marks the view for a text sync, so the line edit ends up showing the text the
 * model kept. Style bits set read-only, the frame and tab focus.
 */
#include "edit_view.h"

#include "model_access.h"
#include "user_input.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/window_system.h"

#include <QLineEdit>

namespace qtui {

EditView::EditView(ViewHost& host, HWND window) : WindowView(host, window)
{
    auto* edit = new QLineEdit(host.WidgetOf(GetParent(window)));
    ViewHost* viewHost = &host;
    // textEdited fires only for user edits, not for setText, so SyncText does not post back to the
    // model.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [window, viewHost](const QString& text) {
        PostTyping(window, FromQString(text), [window, viewHost] {
            viewHost->MarkChanged(window, ChangeBit(ui::WindowChange::Text));
        });
    });
    SetWidget(edit);
}

void EditView::SyncStyle(DWORD style)
{
    auto* edit = static_cast<QLineEdit*>(Widget());
    edit->setReadOnly((style & ES_READONLY) != 0);
    // The frame is drawn only when the window has WS_BORDER.
    edit->setFrame((style & WS_BORDER) != 0);
    edit->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

void EditView::SyncText()
{
    auto* edit = static_cast<QLineEdit*>(Widget());
    const QString text = WindowText(Window());
    // The same text keeps the user's cursor where it is.
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace qtui
