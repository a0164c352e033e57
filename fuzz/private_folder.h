// A folder only this process uses: made once with a name no one can
// guess and room for its owner alone (mkdtemp) in $TMPDIR, or in the
// memory-backed temporary folder when none is set, and removed with what
// it holds when the process ends.
#pragma once

#include "platform/win32/message_box.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

inline const std::string& PrivateFolder()
{
    // Never destroyed: the removal at exit runs after static objects are.
    static const std::string& folder = *new std::string([] {
        const char* temporary = std::getenv("TMPDIR");
        std::string base = temporary != nullptr && *temporary != '\0' ? temporary : "/dev/shm";
        if (::access(base.c_str(), W_OK | X_OK) != 0)
            base = "/tmp";
        std::string path = base + "/recovery-fuzz-XXXXXX";
        if (::mkdtemp(path.data()) == nullptr)
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(PrivateFolder(), ignored);
        });
        return path;
    }());
    return folder;
}

// Where the parser targets save files: the private folder, with the
// message boxes a save may show answered by their default button.
inline const std::string& SaveFolderAnsweringBoxes()
{
    static const std::string& folder = [] () -> const std::string& {
        SetMessageBoxHandler([](const MessageBoxRequest& box) { return DefaultMessageBoxAnswer(box.type); });
        return PrivateFolder();
    }();
    return folder;
}
