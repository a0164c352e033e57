// The program's dialog templates, menus and pictures. The program registers
// them with the window model at start-up; the templates that differ
// between the editions come with the edition (edition_templates.h).
#pragma once

namespace res {

void RegisterApplicationResources();

} // namespace res
