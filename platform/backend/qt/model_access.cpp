#include "model_access.h"

#include "platform/ui/font.h"
#include "platform/ui/resource_image.h"
#include "platform/ui/window_system.h"

#include <QImage>

#include <algorithm>
#include <vector>

namespace qtui {
namespace {

// The dialog font of the templates is a Windows face; these stand in for
// it and for its relatives when the desktop has none of them.
const QStringList& sansFallbacks()
{
    static const QStringList families = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                         QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")};
    return families;
}

} // namespace

QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }

std::wstring FromQString(const QString& text) { return text.toStdWString(); }

QString WindowText(HWND window)
{
    std::vector<wchar_t> buffer(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1);
    GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    return QString::fromWCharArray(buffer.data());
}

DWORD WindowStyle(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }

QRect WindowRectangle(HWND window)
{
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return {};
    return QRect(static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right - rect.left),
                 static_cast<int>(rect.bottom - rect.top));
}

QString ControlText(HWND window, UINT message)
{
    const auto length = static_cast<std::size_t>(SendMessageW(window, message, 0, 0));
    std::vector<wchar_t> buffer(length + 1);
    SendMessageW(window, message, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return QString::fromWCharArray(buffer.data());
}

QFont WindowFont(HWND window) { return FontOf(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0))); }

QFont FontOf(HFONT font)
{
    ui::FontDescription description;
    if (font == nullptr || !ui::GetFontDescription(font, description))
        return QFont();
    QFont result;
    QStringList families;
    if (!description.face.empty())
        families << ToQString(description.face);
    families << sansFallbacks();
    result.setFamilies(families);
    result.setStyleHint(QFont::SansSerif);
    // A negative height is the characters' height, a positive one the
    // cell's, of which the characters take about seven eighths.
    if (description.height < 0)
        result.setPixelSize(-description.height);
    else if (description.height > 0)
        result.setPixelSize(std::max(1, description.height * 7 / 8));
    result.setWeight(description.weight <= 0 ? QFont::Normal
                                             : static_cast<QFont::Weight>(std::clamp(description.weight, 1, 1000)));
    result.setItalic(description.italic);
    result.setUnderline(description.underline);
    result.setStrikeOut(description.strikeOut);
    return result;
}

QPixmap ResourcePicture(int imageId)
{
    const ui::ImagePixels* pixels = ui::FindImage(imageId);
    if (pixels == nullptr)
        return {};
    // The model keeps a picture's pixels for good, so they can be shown
    // without a copy.
    const QImage image(reinterpret_cast<const uchar*>(pixels->pixels.data()), pixels->width, pixels->height,
                       pixels->width * 4, QImage::Format_ARGB32);
    return QPixmap::fromImage(image);
}

} // namespace qtui
