// The strip of the file list's header check box, drawn here.
#pragma once

namespace res {

// Registers the strip under both editions' bitmap identifiers.
void RegisterHeaderCheckBitmaps();

} // namespace res
