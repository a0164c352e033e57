// Which icon of the desktop's icon theme stands for a file name: the icon
// of the name's MIME type as the desktop tells it from the extension, else
// the type's generic icon, else the fixed generic set. The extension alone
// decides, as the model asks once per extension.
#pragma once

#include <string>

namespace qtui {

std::wstring ThemeIconName(const std::wstring& fileName, bool folder);

} // namespace qtui
