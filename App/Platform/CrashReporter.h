#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorza {

// Writes a report (signal, fault address, backtrace, version) when the program dies of a fatal
// signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), and names the reports of earlier runs on the next start.
// Nothing is ever sent anywhere.
//
// The handler runs in a state where almost nothing is allowed: it formats into fixed buffers
// prepared by start(), writes with write(2), runs on a stack of its own on the thread that called
// start() (so that thread's stack overflow is reported too) and then lets the signal's default
// action end the process as before.
class CrashReporter {
public:
    // <state directory>/crashes.
    static std::filesystem::path defaultDirectory();

    // Installs the handler for the process; reports go into `directory`, made if missing. False,
    // with one line in `message`, when the directory cannot be made (crashes then go unreported).
    static bool start(const std::filesystem::path &directory, std::string_view version, std::string &message);

    // Reports written since the last call, oldest first, each named here once: they are renamed
    // from "new-crash-…" to "crash-…". An unreadable directory has none.
    static std::vector<std::filesystem::path> takeNewReports(const std::filesystem::path &directory);
};

} // namespace quorza
