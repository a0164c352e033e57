// Brunsolt's image page information: the VHD footer in place of
// Calvether's VHDX header.
#pragma once

#include "wizard/vhd_input_dialog.h"

// Reads the footer copy at the start of the file at `path` and shows its
// format version, disk size and geometry on the page. False when the name
// does not end in "vhd" (the page's information stays as it was) and when
// the file is not a dynamic VHD (the information is hidden); a file that
// cannot be opened shows nothing and gives true.
bool ReadVhdInfo(const CString& path, VhdInputDialog* page);

// Brunsolt's Browse in "Dynamic Disk" mode, once the page holds the chosen
// image and an unopened reader: the footer information, then the reader
// goes.
void ShowVhdInformation(VhdInputDialog& page);
