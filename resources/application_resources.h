// The program's dialog templates and menus as data. The program registers
// them with the window model at start-up.
#pragma once

namespace res {

void RegisterApplicationResources();

} // namespace res
