// make_file_settings OUTPUT: writes the default settings file, the
// records of default_file_settings.cpp, at build time.
#include "default_file_settings.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_file_settings OUTPUT\n");
        return 2;
    }
    const std::vector<BYTE> bytes = DefaultSettingsFileBytes();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
