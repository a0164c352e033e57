// The program's dialog templates, menus and pictures. The program registers
// them with the window model at start-up.
#pragma once

namespace res {

void RegisterApplicationResources();

} // namespace res
