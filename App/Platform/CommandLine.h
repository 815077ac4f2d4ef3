#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorza {

// What the program was asked to do on its command line.
struct CommandLine {
    bool showHelp = false;
    bool showVersion = false;
    bool headless = false;
    int frames = 90;

    // None, with `error` set to one line, when an argument is unknown or malformed.
    static std::optional<CommandLine> parse(const std::vector<std::string> &arguments, std::string &error);
    static std::string usage();
};

} // namespace quorza
