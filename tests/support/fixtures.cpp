/*
 * Shared test helpers. Fixture scripts run through a cache that a mutex guards and that is keyed
 * by the exact command line. Other helpers read and write whole files, take sizes from stat, and
 * capture a command's standard output through popen. Two scoped folder types, TempDir and
 * SmallTmpfs, remove or unmount in their destructors what their constructors made. SmallTmpfs
 * creates its TempDir first and mounts over it.
 */
#include "fixtures.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixtures {

std::string Ensure(const std::string& script) { return Ensure(script, {}); }

std::string Ensure(const std::string& script, const std::vector<std::string>& arguments)
{
    // The lock is held while the script runs, so concurrent callers asking for the same fixture
    // wait for the first run instead of starting a second one.
    static std::mutex lock;
    static std::map<std::string, bool> done;
    std::lock_guard<std::mutex> guard(lock);
    std::string command = "bash '" RECOVERY_FIXTURE_SCRIPTS "/" + script + "' '" RECOVERY_FIXTURE_DIR "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    auto it = done.find(command);
    if (it == done.end()) {
        const int status = std::system(command.c_str());
        // Failures are cached as well, so a script that failed is not run again in this process.
        // Later calls get the empty string at once.
        it = done.emplace(command, status == 0).first;
    }
    return it->second ? std::string(RECOVERY_FIXTURE_DIR) : std::string();
}

std::string Path(const std::string& name) { return std::string(RECOVERY_FIXTURE_DIR) + "/" + name; }

std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The buffer is sized from stat and then shrunk to what was actually read. A missing file
    // gives size 0 and so an empty vector.
    std::vector<std::uint8_t> bytes(FileSize(path));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::uint64_t FileSize(const std::string& path)
{
    struct stat info {};
    // A failed stat and an empty file both report 0.
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

std::string CommandOutput(const std::string& command)
{
    std::string out;
    // pclose runs when the pipe goes out of scope, and the command's exit status is discarded, so
    // only its output shows whether it worked. A failed popen gives an empty string.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return out;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, got);
    return out;
}

TempDir::TempDir(const std::string& tag)
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR is treated as unset, and /tmp is used instead.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/recovery-" + tag + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code form keeps the destructor from throwing, including when the folder is already
    // gone.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// m_dir is declared before the other members, so the folder exists before mount is called on it.
SmallTmpfs::SmallTmpfs(const std::string& tag, std::uint64_t bytes) : m_dir(tag)
{
    const std::string options = "size=" + std::to_string(bytes);
    m_mounted = ::mount("tmpfs", m_dir.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    // A failed mount is recorded for the test to report or skip on, not thrown.
    if (!m_mounted)
        m_failure = "cannot mount a small tmpfs for the test (" + std::string(std::strerror(errno)) +
                    "); it needs root or CAP_SYS_ADMIN";
}

SmallTmpfs::~SmallTmpfs()
{
    // MNT_DETACH unmounts even while the volume is busy. m_dir's destructor runs after this body
    // and then removes the folder.
    if (m_mounted)
        ::umount2(m_dir.path().c_str(), MNT_DETACH);
}

} // namespace fixtures
