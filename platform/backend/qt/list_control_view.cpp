/*
 * Widgets for the model's report list and its header. Each reads the model's state afresh on every
 * paint and sends its input through ItemControlWidget. The list paints its visible rows, grid,
 * scroll bars' corner and border, then places edge scroll bars from the model's ranges; a bar's
 * new position is posted back to the list as a scroll message. The header paints one section for
 * each entry and an end section past the last one. Both views make their widget under the widget
 * of the parent window and ask for a repaint when the font, content or rectangle changes, and the
 * list also when its style changes.
 */
#include "list_control_view.h"

#include "edge_scroll_bars.h"
#include "image_list_drawing.h"
#include "item_control_widget.h"
#include "item_painting.h"
#include "model_access.h"

#include "platform/ui/list_view.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

#include <algorithm>

namespace qtui {
namespace {

// Makes `row` the first row shown. The scroll message carries 16 bits of
// position; past them the list scrolls the row into view from the side
// it comes from.
void scrollListTo(HWND list, int row)
{
    if (row <= 0xFFFF) {
        PostMessageW(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, row), 0);
        return;
    }
    // The model resolves the row later; the list may be gone by the time this runs.
    ui::PostInput([list, row] {
        if (!IsWindow(list))
            return;
        const ui::ListLook look = ui::GetListLook(list);
        const int page = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
        // Going down, the row's page end is brought into view, so the row itself lands on top. For
        // example, top 70000, row 80000 and 20 per page ensure 80019, clamped to the last row near
        // the end. Going up, ensuring the row alone puts it on top.
        const int target = row > look.topIndex ? std::min(row + page - 1, look.rowCount - 1) : row;
        SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(target), FALSE);
    });
}

class ListWidget : public ItemControlWidget {
public:
    ListWidget(HWND window, QWidget* parent)
        : ItemControlWidget(window, parent), m_bars(this, [window](bool vertical, int position) {
              if (vertical)
                  scrollListTo(window, position);
              else
                  PostMessageW(window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::min(position, 0xFFFF)), 0);
          })
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintRow(QPainter& painter, const ui::ListRow& row, const ui::ListLook& look);
    void paintCheckBox(QPainter& painter, const QRect& area, int stateImage);

    EdgeScrollBars m_bars;
};

void ListWidget::paintEvent(QPaintEvent* /*event*/)
{
    const HWND list = Window();
    const ui::ListLook look = ui::GetListLook(list);
    const std::vector<ui::ListRow> rows = ui::VisibleListRows(list);
    const DWORD style = WindowStyle(list);
    QPainter painter(this);
    // Filled first, since Qt does not clear the widget.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // Rows and grid stay out of the bars' room and the corner between them.
    const QRect area = ClientArea(*this, style);
    painter.save();
    // The clip keeps rows and grid out of the room the model keeps for the bars.
    painter.setClipRect(area.adjusted(0, 0, look.verticalBar ? -look.barExtent : 0, look.horizontalBar ? -look.barExtent : 0));
    for (const ui::ListRow& row : rows)
        paintRow(painter, row, look);
    if ((look.extendedStyle & LVS_EX_GRIDLINES) != 0 && look.header != nullptr) {
        // The grid runs through the whole area under the header, rows or
        // none; its columns move with the header.
        painter.setPen(palette().color(QPalette::Midlight));
        // The first line is the bottom pixel of the first row: with a header of 20 and rows of 17,
        // lines fall at y = 36, 53 and so on. The max keeps a zero row height from stalling the
        // loop.
        for (int y = look.headerHeight + look.itemHeight - 1; y < height(); y += std::max(1, look.itemHeight))
            painter.drawLine(0, y, width() - 1, y);
        for (const ui::HeaderEntry& column : ui::GetHeaderEntries(look.header)) {
            // Column edges are in unscrolled coordinates and move left by scrollX.
            const int x = static_cast<int>(column.rect.right) - 1 - look.scrollX;
            painter.drawLine(x, look.headerHeight, x, height() - 1);
        }
    }
    painter.restore();
    if (look.verticalBar && look.horizontalBar)
        PaintBarCorner(painter, *this, area, look.barExtent);
    if ((style & WS_BORDER) != 0)
        PaintBorder(painter, *this);

    // The bars stand where the model keeps room for them.
    EdgeScrollBars::Range vertical;
    vertical.shown = look.verticalBar;
    // With 100 rows and 20 to a page, the top row can go up to 80, which shows the last page.
    vertical.maximum = std::max(0, look.rowCount - look.pageRows);
    vertical.page = look.pageRows;
    vertical.value = look.topIndex;
    EdgeScrollBars::Range horizontal;
    horizontal.shown = look.horizontalBar;
    horizontal.maximum = std::max(0, look.contentWidth - look.viewWidth);
    horizontal.page = std::max(1, look.viewWidth);
    // One arrow step of the horizontal bar moves it by one row's height in pixels.
    horizontal.step = std::max(1, look.itemHeight);
    horizontal.value = look.scrollX;
    m_bars.Show(area, vertical, horizontal, look.barExtent);
}

void ListWidget::paintRow(QPainter& painter, const ui::ListRow& row, const ui::ListLook& look)
{
    if (row.cells.empty())
        return;
    const bool selected = (row.state & LVIS_SELECTED) != 0;
    // A selection shows only while the list has focus, or always with LVS_SHOWSELALWAYS.
    const bool showSelection = selected && (hasFocus() || (WindowStyle(Window()) & LVS_SHOWSELALWAYS) != 0);
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled : hasFocus() ? QPalette::Active : QPalette::Inactive;
    // The first cell's text starts after the check box and the icon, where
    // the row has them; a row scrolled sideways starts left of the view.
    int textLeft = static_cast<int>(row.cells[0].left);
    // An empty rectangle means the row has no check box or no icon.
    for (const RECT& before : {row.stateIcon, row.icon})
        if (before.right > before.left)
            textLeft = std::max(textLeft, static_cast<int>(before.right));
    QRect highlight = ToQRect(row.cells[0]);
    highlight.setLeft(textLeft);
    if ((look.extendedStyle & LVS_EX_FULLROWSELECT) != 0)
        highlight.setRight(static_cast<int>(row.cells.back().right) - 1);
    if (showSelection)
        painter.fillRect(highlight, palette().color(group, QPalette::Highlight));
    if (row.stateIcon.right > row.stateIcon.left)
        paintCheckBox(painter, ToQRect(row.stateIcon), row.stateImage);
    if (row.icon.right > row.icon.left)
        DrawImageListImage(painter, look.smallImages, row.image, ToQRect(row.icon), style());
    for (std::size_t column = 0; column < row.cells.size() && column < row.texts.size(); ++column) {
        QRect cell = ToQRect(row.cells[column]);
        if (column == 0)
            cell.setLeft(textLeft);
        // Text over the highlight uses the highlighted text colour; cells outside it, without
        // full-row select, keep the normal one.
        const bool inHighlight = showSelection && highlight.intersects(cell);
        const QColor text = palette().color(group, inHighlight ? QPalette::HighlightedText : QPalette::Text);
        DrawElidedText(painter, cell, column == 0 ? ui::kListFirstCellMargin : ui::kListCellMargin,
                       QString::fromStdWString(row.texts[column]), font(), text);
    }
    // Drawn only around the focused row, when it is selected and the list has focus.
    if (showSelection && hasFocus() && (row.state & LVIS_FOCUSED) != 0)
        PaintFocusRect(painter, *this, highlight);
}

// The list's own check boxes: state image 1 unchecked, 2 checked.
void ListWidget::paintCheckBox(QPainter& painter, const QRect& area, int stateImage)
{
    if (stateImage != 1 && stateImage != 2)
        return;
    QStyleOptionButton option;
    option.initFrom(this);
    // At most 13 pixels and never larger than the area, centred in it.
    const int side = std::min({13, area.width(), area.height()});
    option.rect = QRect(area.x() + (area.width() - side) / 2, area.y() + (area.height() - side) / 2, side, side);
    // The option starts from the list's state; hover and focus belong to the whole list, not to
    // this box.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option.state |= stateImage == 2 ? QStyle::State_On : QStyle::State_Off;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
}

class HeaderWidget : public ItemControlWidget {
public:
    HeaderWidget(HWND window, QWidget* parent) : ItemControlWidget(window, parent)
    {
        // The header does not scroll; the list under it does.
        setTakesWheel(false);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void paintSection(QPainter& painter, const QRect& area, QStyleOptionHeader::SectionPosition position);
};

void HeaderWidget::paintSection(QPainter& painter, const QRect& area, QStyleOptionHeader::SectionPosition position)
{
    QStyleOptionHeader option;
    option.initFrom(this);
    option.rect = area;
    option.position = position;
    option.orientation = Qt::Horizontal;
    style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
}

void HeaderWidget::paintEvent(QPaintEvent* /*event*/)
{
    const HWND header = Window();
    const std::vector<ui::HeaderEntry> entries = ui::GetHeaderEntries(header);
    // With no image list, header entries are drawn as text only.
    const auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(header, HDM_GETIMAGELIST, 0, 0));
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    int right = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ui::HeaderEntry& entry = entries[i];
        const QRect area = ToQRect(entry.rect);
        // Columns of zero width are hidden and get no section.
        if (area.width() <= 0)
            continue;
        paintSection(painter, area, i == 0 ? QStyleOptionHeader::Beginning : QStyleOptionHeader::Middle);
        QRect text = area;
        if ((entry.format & HDF_IMAGE) != 0 && images != nullptr) {
            const QImage picture = ImageListPicture(images, entry.image, style());
            if (!picture.isNull()) {
                // The picture sits a margin in from the section's left, and the text begins right
                // after it.
                const QRect place(area.x() + ui::kHeaderImageMargin, area.y(),
                                  static_cast<int>(picture.deviceIndependentSize().width()), area.height());
                painter.save();
                // The clip keeps a wide picture inside its own section.
                painter.setClipRect(area);
                DrawImageListImage(painter, images, entry.image, place, style());
                painter.restore();
                text.setLeft(place.right() + 1);
            }
        }
        DrawElidedText(painter, text, ui::kListCellMargin, QString::fromStdWString(entry.text), font(),
                       palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        // The furthest column edge, where the end section starts.
        right = std::max(right, area.right() + 1);
    }
    // The rest of the header, past the last column.
    if (right < width())
        paintSection(painter, QRect(right, 0, width() - right, height()), QStyleOptionHeader::End);
}

// Over a divider the pointer says it can be dragged; it keeps saying so
// while it is.
void HeaderWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The base class posts the move first; the pointer shape only follows it.
    ItemControlWidget::mouseMoveEvent(event);
    if ((event->buttons() & Qt::LeftButton) != 0)
        return;
    // A negative result means the pointer is not over any divider.
    if (ui::HeaderDividerAt(Window(), event->position().toPoint().x()) >= 0)
        setCursor(Qt::SplitHCursor);
    else
        unsetCursor();
}

// Both views give an ItemControlWidget subclass to SetWidget in their constructors, which is what
// this cast relies on.
ItemControlWidget* itemWidget(QWidget* widget) { return static_cast<ItemControlWidget*>(widget); }

} // namespace

ListControlView::ListControlView(ViewHost& host, HWND window) : WindowView(host, window)
{
    // The widget is placed inside the widget of the list's parent window.
    SetWidget(new ListWidget(window, host.WidgetOf(GetParent(window))));
}

void ListControlView::SyncFont()
{
    WindowView::SyncFont();
    itemWidget(Widget())->RequestRepaint();
}

void ListControlView::SyncStyle(DWORD style)
{
    // A tab stop takes focus by Tab and by click; otherwise, by click only.
    Widget()->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    itemWidget(Widget())->RequestRepaint();
}

void ListControlView::SyncContent() { itemWidget(Widget())->RequestRepaint(); }

void ListControlView::SyncRectangle()
{
    WindowView::SyncRectangle();
    itemWidget(Widget())->RequestRepaint();
}

HeaderControlView::HeaderControlView(ViewHost& host, HWND window) : WindowView(host, window)
{
    // The header's parent window is the list, so its widget lies inside the list's widget.
    SetWidget(new HeaderWidget(window, host.WidgetOf(GetParent(window))));
}

void HeaderControlView::SyncFont()
{
    WindowView::SyncFont();
    itemWidget(Widget())->RequestRepaint();
}

void HeaderControlView::SyncContent() { itemWidget(Widget())->RequestRepaint(); }

void HeaderControlView::SyncRectangle()
{
    WindowView::SyncRectangle();
    itemWidget(Widget())->RequestRepaint();
    // The header stays above the list's own painting.
    Widget()->raise();
}

} // namespace qtui
