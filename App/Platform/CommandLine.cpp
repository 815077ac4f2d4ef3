#include "Platform/CommandLine.h"

#include <charconv>

namespace quorza {

namespace {
std::optional<int> parsePositiveInt(const std::string &text) {
    int value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value <= 0)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<CommandLine> CommandLine::parse(const std::vector<std::string> &arguments, std::string &error) {
    CommandLine commandLine;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            commandLine.showHelp = true;
        } else if (argument == "--version") {
            commandLine.showVersion = true;
        } else if (argument == "--headless") {
            commandLine.headless = true;
        } else if (argument == "--frames") {
            if (i + 1 >= arguments.size()) {
                error = "--frames needs a number of frames";
                return std::nullopt;
            }
            auto frames = parsePositiveInt(arguments[++i]);
            if (!frames) {
                error = "--frames needs a positive whole number, got '" + arguments[i] + "'";
                return std::nullopt;
            }
            commandLine.frames = *frames;
        } else {
            error = "unknown argument '" + argument + "' (see --help)";
            return std::nullopt;
        }
    }
    return commandLine;
}

std::string CommandLine::usage() {
    return "Usage: quorza3d [options]\n"
           "  --headless      run without a window: tick the globe scene and report it\n"
           "  --frames N      frames to run in headless mode (default 90, three seconds)\n"
           "  --version       print the version and exit\n"
           "  --help          show this help\n";
}

} // namespace quorza
