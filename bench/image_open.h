// What the command-line tools share: choosing the reader by the image's
// signature and showing message boxes on standard error.
#pragma once

#include "imaging/read_write_interface.h"

#include <memory>
#include <string>

namespace tools {

enum class ImageKind { Unknown, Vhdx, Vhd, Vdi, Vmdk };

ImageKind DetectImageKind(const std::string& path);
const char* ImageKindName(ImageKind kind);

// A reader for the image chosen by its signature and opened, with its disk
// size in AppState().g_diskSectorCount; nullptr (with a message on standard
// error) when no reader opens it.
std::unique_ptr<readWriteInterface> OpenImage(const std::string& path);

// Message boxes go to standard error, answered with their default button.
void PrintMessageBoxesToStderr();

} // namespace tools
