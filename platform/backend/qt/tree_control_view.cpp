/*
 * Paints the model's tree control from scratch on every paint: it reads the tree's look and its
 * visible rows from the model and draws each row's lines, button, state image, icon and label at
 * the rectangles the model laid out, clipped to the view's area, then sets the edge scroll bars
 * from the same look. Moving a bar goes back to the model as a scroll message or, for vertical
 * positions past 16 bits, as a walk over visible items queued as input. Nothing is cached between
 * paints, so every Sync override only has to ask for a repaint.
 */
#include "tree_control_view.h"

#include "edge_scroll_bars.h"
#include "image_list_drawing.h"
#include "item_control_widget.h"
#include "item_painting.h"
#include "model_access.h"

#include "platform/ui/tree_view.h"
#include "platform/ui/ui_thread.h"
#include "platform/ui/window_system.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace qtui {
namespace {

// Asks the model's tree for the item in relation `code` to `item` (parent, next sibling, first
// visible and so on); callers take a null handle as there being no such item.
HTREEITEM relative(HWND tree, WPARAM code, HTREEITEM item)
{
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// Makes `row` the first row shown. The scroll message carries 16 bits of
// position; past them the tree is walked from the row shown now.
void scrollTreeTo(HWND tree, int row)
{
    // MAKEWPARAM keeps the position in a 16-bit word, so 65535 is the highest row the message can
    // carry; row 70000 takes the walk below.
    if (row <= 0xFFFF) {
        PostMessageW(tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, row), 0);
        return;
    }
    // Queued to run on the model's thread when its loop takes the input; the tree may be gone by
    // then, hence the IsWindow check.
    ui::PostInput([tree, row] {
        if (!IsWindow(tree))
            return;
        const ui::TreeLook look = ui::GetTreeLook(tree);
        HTREEITEM item = relative(tree, TVGN_FIRSTVISIBLE, nullptr);
        // One visible item per step from the row shown now toward `row`, so a jump from top row
        // 65530 to 70000 takes 4470 steps; the walk stops early at the end of the list and the
        // last item reached is used.
        const bool down = row > look.topRow;
        for (int at = look.topRow; item != nullptr && at != row; at += down ? 1 : -1) {
            HTREEITEM next = relative(tree, down ? TVGN_NEXTVISIBLE : TVGN_PREVIOUSVISIBLE, item);
            if (next == nullptr)
                break;
            item = next;
        }
        if (item != nullptr)
            SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(item));
    });
}

class TreeWidget : public ItemControlWidget {
public:
    TreeWidget(HWND window, QWidget* parent)
        : ItemControlWidget(window, parent), m_bars(this, [window](bool vertical, int position) {
              // A horizontal position above 65535 is held at 65535, since the thumb position is 16
              // bits.
              if (vertical)
                  scrollTreeTo(window, position);
              else
                  PostMessageW(window, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::min(position, 0xFFFF)), 0);
          })
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintLines(QPainter& painter, const ui::TreeRow& row, const ui::TreeLook& look, DWORD style);
    void paintButton(QPainter& painter, const ui::TreeRow& row);
    void paintLabel(QPainter& painter, const ui::TreeRow& row, const ui::TreeLook& look);
    void showScrollBars(const ui::TreeLook& look, DWORD style);

    EdgeScrollBars m_bars;
};

void TreeWidget::paintEvent(QPaintEvent* /*event*/)
{
    const HWND tree = Window();
    const ui::TreeLook look = ui::GetTreeLook(tree);
    const std::vector<ui::TreeRow> rows = ui::VisibleTreeRows(tree);
    const DWORD style = WindowStyle(tree);
    QPainter painter(this);
    // The tree's own background colour, with the palette's base colour as the second choice.
    painter.fillRect(rect(), ModelColor(look.background, palette().color(QPalette::Base)));
    // The rows stay in the room the bars leave them: a long label or the
    // selection's highlight is cut at the view's edge, not drawn on under
    // a bar or into the corner between the bars.
    const QRect view = ClientArea(*this, style).intersected(QRect(0, 0, look.viewWidth, look.viewHeight));
    // The clip is undone before the corner and the border, which lie outside the view rectangle.
    painter.save();
    painter.setClipRect(view);
    for (const ui::TreeRow& row : rows) {
        if ((style & TVS_HASLINES) != 0)
            paintLines(painter, row, look, style);
        // A rectangle with no width means the row has no button; icons and state images are
        // skipped the same way.
        if (row.button.right > row.button.left)
            paintButton(painter, row);
        if (row.stateIcon.right > row.stateIcon.left)
            DrawImageListImage(painter, look.stateImages, row.stateImage, ToQRect(row.stateIcon), this->style());
        if (row.icon.right > row.icon.left)
            DrawImageListImage(painter, look.normalImages, row.image, ToQRect(row.icon), this->style());
        paintLabel(painter, row, look);
    }
    painter.restore();
    if (look.verticalBar && look.horizontalBar)
        PaintBarCorner(painter, *this, ClientArea(*this, style), look.barExtent);
    if ((style & WS_BORDER) != 0)
        PaintBorder(painter, *this);
    // The bars are placed on every paint, so they follow the look just read.
    showScrollBars(look, style);
}

// The dotted lines from each item to its parent's line and on to its next
// sibling, and those of the ancestors that have more siblings below.
void TreeWidget::paintLines(QPainter& painter, const ui::TreeRow& row, const ui::TreeLook& look, DWORD style)
{
    const HWND tree = Window();
    // With TVS_LINESATROOT the roots get a column of their own, pushing every level one indent to
    // the right.
    const int rootColumn = (style & TVS_LINESATROOT) != 0 ? 1 : 0;
    // The centre of the button column of an item at `level`.
    auto columnCentre = [&](int level) { return (level + rootColumn) * look.indent - look.scrollX - look.indent / 2; };
    const int top = static_cast<int>(row.row.top);
    const int bottom = static_cast<int>(row.row.bottom);
    const int middle = (top + bottom) / 2;
    QPen pen(ModelLineColor());
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    // Roots without a root column have nowhere to draw lines.
    if (row.level + rootColumn < 1)
        return;
    const int x = columnCentre(row.level);
    const int itemLeft = (row.level + rootColumn) * look.indent - look.scrollX;
    painter.drawLine(x, middle, itemLeft - 1, middle);
    // The first root has nothing above it, so its line starts at the row's middle; an item with no
    // next sibling ends its line at the middle, making an elbow.
    const bool firstAtRoot = row.level == 0 && relative(tree, TVGN_PREVIOUS, row.item) == nullptr;
    const bool more = relative(tree, TVGN_NEXT, row.item) != nullptr;
    painter.drawLine(x, firstAtRoot ? middle : top, x, more ? bottom - 1 : middle);
    int level = row.level - 1;
    // Each ancestor that has a next sibling gets a line through this row in its own column; the
    // walk stops once a level has no column (level + rootColumn below 1).
    for (HTREEITEM ancestor = relative(tree, TVGN_PARENT, row.item); ancestor != nullptr && level + rootColumn >= 1;
         ancestor = relative(tree, TVGN_PARENT, ancestor), --level) {
        if (relative(tree, TVGN_NEXT, ancestor) != nullptr)
            painter.drawLine(columnCentre(level), top, columnCentre(level), bottom - 1);
    }
}

// A box with a plus for a collapsed item, a minus for an expanded one.
void TreeWidget::paintButton(QPainter& painter, const ui::TreeRow& row)
{
    const QRect area = ToQRect(row.button);
    const int side = 9;  // odd, so the marks have a middle
    // A 9-pixel box centred in the button area: an area 16 wide puts it 3 pixels in.
    const int left = area.x() + (area.width() - side) / 2;
    const int top = area.y() + (area.height() - side) / 2;
    const int middleX = left + side / 2;
    const int middleY = top + side / 2;
    painter.setPen(ModelLineColor());
    painter.setBrush(palette().color(QPalette::Base));
    // Side minus one, because a one-pixel outline drawn by QPainter spans one pixel more than the
    // rectangle's width.
    painter.drawRect(left, top, side - 1, side - 1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(palette().color(QPalette::Text));
    // The minus runs from left + 2 to left + 6, centred on middleX (left + 4); a collapsed item
    // adds the vertical stroke to make a plus.
    painter.drawLine(left + 2, middleY, left + side - 3, middleY);
    if ((row.state & TVIS_EXPANDED) == 0)
        painter.drawLine(middleX, top + 2, middleX, top + side - 3);
}

void TreeWidget::paintLabel(QPainter& painter, const ui::TreeRow& row, const ui::TreeLook& look)
{
    const QRect label = ToQRect(row.label);
    const bool highlighted = (row.state & (TVIS_SELECTED | TVIS_DROPHILITED)) != 0;
    // Disabled wins over focus; a tree without focus draws its selection in the inactive colours.
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled : hasFocus() ? QPalette::Active : QPalette::Inactive;
    // The item's own colour comes first, then the tree's text colour, then the palette's text
    // colour.
    QColor text = ModelColor(row.textColor, ModelColor(look.text, palette().color(group, QPalette::Text)));
    if (highlighted) {
        painter.fillRect(label, palette().color(group, QPalette::Highlight));
        text = palette().color(group, QPalette::HighlightedText);
    } else if (!isEnabled()) {
        text = palette().color(QPalette::Disabled, QPalette::Text);
    }
    QFont labelFont = font();
    if ((row.state & TVIS_BOLD) != 0)
        labelFont.setBold(true);
    DrawElidedText(painter, label, kLabelMargin, QString::fromStdWString(row.text), labelFont, text);
    // The focus rectangle marks only the caret item, and only while the widget has the keyboard
    // focus.
    if (highlighted && hasFocus() && relative(Window(), TVGN_CARET, nullptr) == row.item)
        PaintFocusRect(painter, *this, label);
}

// The bars stand where the model keeps room for them.
void TreeWidget::showScrollBars(const ui::TreeLook& look, DWORD style)
{
    EdgeScrollBars::Range vertical;
    vertical.shown = look.verticalBar;
    // With 50 rows and 20 per page the vertical bar runs 0..30 with a page of 20; fewer rows than
    // a page give a range of 0.
    vertical.maximum = std::max(0, look.rowCount - look.pageRows);
    vertical.page = look.pageRows;
    vertical.value = look.topRow;
    EdgeScrollBars::Range horizontal;
    horizontal.shown = look.horizontalBar;
    horizontal.maximum = std::max(0, look.contentWidth - look.viewWidth);
    // A page of at least 1 even when the view has no width; one step scrolls one indent, one
    // level.
    horizontal.page = std::max(1, look.viewWidth);
    horizontal.step = std::max(1, look.indent);
    horizontal.value = look.scrollX;
    m_bars.Show(ClientArea(*this, style), vertical, horizontal, look.barExtent);
}

} // namespace

TreeControlView::TreeControlView(ViewHost& host, HWND window) : WindowView(host, window)
{
    SetWidget(new TreeWidget(window, host.WidgetOf(GetParent(window))));
}

void TreeControlView::SyncFont()
{
    WindowView::SyncFont();
    // The labels are drawn in the widget's font, so the rows are painted again.
    static_cast<ItemControlWidget*>(Widget())->RequestRepaint();
}

void TreeControlView::SyncStyle(DWORD style)
{
    // A tab stop takes focus from tabbing and clicking; other trees only from a click.
    Widget()->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    static_cast<ItemControlWidget*>(Widget())->RequestRepaint();
}

void TreeControlView::SyncContent() { static_cast<ItemControlWidget*>(Widget())->RequestRepaint(); }

void TreeControlView::SyncRectangle()
{
    WindowView::SyncRectangle();
    static_cast<ItemControlWidget*>(Widget())->RequestRepaint();
}

} // namespace qtui
