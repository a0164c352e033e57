// The image page's information for VDI and VMDK images: what the VDI
// header and the VMDK descriptor say of the disk, shown in the page's
// information statics. No page of either edition offers these formats.
#pragma once

#include "vhd_input_dialog.h"

// The VDI header's version, geometry and disk size. False when the name
// does not end in "vdi"; a file that cannot be opened shows nothing and
// gives true.
bool ReadVdiInfo(const CString& path, VhdInputDialog* page);

// The VMDK descriptor's hardware version and geometry, and the size of its
// extents. False when the file has no hosted sparse header or no sound
// descriptor; a file that cannot be opened shows nothing and gives true.
bool ReadVmdkInfo(const CString& path, VhdInputDialog* page);
