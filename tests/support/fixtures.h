// Test images are built by the scripts in tests/fixtures with Debian's
// tools, once, into the build folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// Runs tests/fixtures/<script> into the fixture folder (once per process;
// the script itself caches across processes). Returns the folder, or an
// empty string when the script failed.
std::string Ensure(const std::string& script);
// The same with further arguments after the folder (a tool the script
// runs, say).
std::string Ensure(const std::string& script, const std::vector<std::string>& arguments);

std::string Path(const std::string& name);

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::uint64_t FileSize(const std::string& path);

// What a shell command writes to its standard output.
std::string CommandOutput(const std::string& command);
// A path quoted for the shell (paths of the fixture and temporary folders
// hold no quote).
inline std::string ShellQuoted(const std::string& path) { return "'" + path + "'"; }

// A fresh empty folder below the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A tmpfs of `bytes` mounted on a fresh folder of its own (which takes root
// or CAP_SYS_ADMIN), unmounted when the object goes: a volume a test can
// fill up.
class SmallTmpfs {
public:
    SmallTmpfs(const std::string& tag, std::uint64_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool Mounted() const { return m_mounted; }
    // Why it could not be mounted.
    const std::string& Failure() const { return m_failure; }
    const std::string& path() const { return m_dir.path(); }
    std::string operator/(const std::string& name) const { return m_dir / name; }

private:
    TempDir m_dir;
    bool m_mounted = false;
    std::string m_failure;
};

} // namespace fixtures
