// Runs the parse tool (bench/parse) as a test's child process and keeps
// what it printed.
#pragma once

#include "support/fixtures.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The tool in a process whose address space is capped at `kib` KiB (0:
// not capped).
inline ToolRun runParseWithin(unsigned long kib, const std::string& args)
{
    fixtures::TempDir dir("parse-tool");
    const std::string errPath = dir / "stderr";
    ToolRun run;
    const std::string cap = kib == 0 ? "" : "ulimit -v " + std::to_string(kib) + " && exec ";
    FILE* pipe = ::popen((cap + PARSE_TOOL + " " + args + " 2>'" + errPath + "'").c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 65536> buffer{};
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) != 0;)
        run.out.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto err = fixtures::ReadFileBytes(errPath);
    run.err.assign(err.begin(), err.end());
    return run;
}

inline ToolRun runParse(const std::string& args) { return runParseWithin(0, args); }

// The value of a "name value" line.
inline std::string valueOf(const std::string& text, const std::string& name)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + " ", 0) == 0)
            return line.substr(name.size() + 1);
    }
    return "";
}

// One line of the tool's --list output: depth, kind ("D" or "F"), deleted
// ("1" or "0"), size and the name as printed (escaped), tab-separated.
struct ListedLine {
    std::size_t depth = 0;
    bool folder = false;
    bool deleted = false;
    std::uint64_t size = 0;
    std::string name;
};

inline std::vector<ListedLine> listedLines(const std::string& text)
{
    std::vector<ListedLine> items;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string depth, kind, deleted, size, name;
        std::getline(fields, depth, '\t');
        std::getline(fields, kind, '\t');
        std::getline(fields, deleted, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, name);
        items.push_back(ListedLine{std::stoul(depth), kind == "D", deleted == "1", std::stoull(size), name});
    }
    return items;
}
