#include "image_list_drawing.h"

#include "model_access.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace qtui {
namespace {

// A named icon at a size, made once per icon theme.
QImage namedIcon(const std::wstring& name, QSize size, const QStyle* style)
{
    static QHash<QString, QImage> made;
    const QString key = QIcon::themeName() + u'/' + ToQString(name) + u'@' + QString::number(size.width()) + u'x' +
                        QString::number(size.height());
    auto it = made.constFind(key);
    if (it != made.constEnd())
        return *it;
    QIcon icon = QIcon::fromTheme(ToQString(name));
    if (icon.isNull() && style != nullptr)
        icon = style->standardIcon(name == L"folder" ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    QImage image = icon.isNull() ? QImage() : icon.pixmap(size).toImage();
    // The theme may have only larger pictures; the list's size it is (in
    // pixels of the screen's density).
    if (!image.isNull() && image.deviceIndependentSize().toSize() != size) {
        const qreal density = image.devicePixelRatio();
        image = image.scaled(size * density, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(density);
    }
    made.insert(key, image);
    return image;
}

} // namespace

QImage ImageListPicture(HIMAGELIST list, int index, const QStyle* style)
{
    ui::ImageListImage image;
    if (list == nullptr || !ui::GetImageListImage(list, index, image) || image.width <= 0 || image.height <= 0)
        return {};
    if (!image.iconName.empty())
        return namedIcon(image.iconName, QSize(image.width, image.height), style);
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return {};
    // A list's pixels may change or go with the list: the picture keeps a
    // copy of its own.
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height, image.width * 4,
                  QImage::Format_ARGB32)
        .copy();
}

bool DrawImageListImage(QPainter& painter, HIMAGELIST list, int index, const QRect& rect, const QStyle* style)
{
    const QImage picture = ImageListPicture(list, index, style);
    if (picture.isNull())
        return false;
    const QSize size = picture.deviceIndependentSize().toSize();
    const QPoint at(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2);
    painter.drawImage(at, picture);
    return true;
}

} // namespace qtui
