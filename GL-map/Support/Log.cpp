/*
 * Writes messages to stderr, a line at a time under a mutex for ordinary logging, and ends the
 * process for fatal errors.
 */
#include "Support/Log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace qz {

namespace {
std::mutex &logMutex() {
    static std::mutex mutex;
    return mutex;
}
} // namespace

void qzLog(std::string_view message) {
    std::string line(message);
    line.push_back('\n');
    std::lock_guard<std::mutex> lock(logMutex());
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Does not take logMutex, so a thread inside qzLog cannot hold it up there.
void qzFatalError(std::string_view message) {
    std::string line = "Fatal error: ";
    line.append(message);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

} // namespace qz
