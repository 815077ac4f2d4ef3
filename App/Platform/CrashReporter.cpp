/*
 * Turns a fatal signal into a text report and hands each report out at a later start. start() does
 * the preparation in normal context: it makes the directory, fills the global path prefix and
 * version buffers, and only then points the signals at handleCrash(). The handler reads those
 * buffers, formats through FixedText on its stack and writes with plain system calls. The file
 * name is the link between runs: the handler creates it with the "new-crash-" prefix, and
 * takeNewReports() looks for that prefix and renames what it finds, so both need the same
 * directory.
 */
#include "Platform/CrashReporter.h"

#include "Platform/StateDirectory.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace quorza {

namespace {

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Neither prefix is the start of the other, so a renamed report no longer matches the search for
// new ones.
constexpr std::string_view NEW_PREFIX = "new-crash-";
constexpr std::string_view REPORTED_PREFIX = "crash-";
constexpr int MAX_FRAMES = 64;
constexpr int TIME_DIGITS = 12;

// Everything the handler needs, prepared before any crash: it may not allocate.
std::array<char, 4096> reportPathPrefix{};
std::array<char, 256> reportVersion{};
// The handler's own stack, so that a stack overflow can still be reported.
alignas(16) std::array<char, 64 * 1024> handlerStack{};

// Bounded appending into a fixed buffer; the text is cut short rather than overrun.
class FixedText {
public:
    // The buffer belongs to the caller and must outlive this object; the capacity counts the
    // terminating zero and must be at least 1.
    FixedText(char *buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) { buffer_[0] = 0; }

    // One byte stays free for the terminator, so a capacity of 512 holds 511 characters and the
    // text is valid after every append.
    FixedText &operator<<(const char *text) {
        while (*text && length_ + 1 < capacity_)
            buffer_[length_++] = *text++;
        buffer_[length_] = 0;
        return *this;
    }
    FixedText &decimal(std::uintmax_t value, int minimumDigits = 1) {
        return digits(value, 10, minimumDigits);
    }
    FixedText &hex(std::uintmax_t value) { return *this << "0x", digits(value, 16, 1); }

    const char *text() const { return buffer_; }
    std::size_t length() const { return length_; }

private:
    // Digits come out lowest first and are then turned round. 42 with a minimum of 4 gives "2400"
    // in reversed and "0042" in text. The do loop runs at least once, so zero prints as "0".
    FixedText &digits(std::uintmax_t value, unsigned base, int minimumDigits) {
        // A 64-bit value needs at most 20 decimal digits, so the room is set by minimumDigits,
        // which must not exceed 32.
        char reversed[32];
        int count = 0;
        do {
            reversed[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value > 0 || count < minimumDigits);
        char text[33];
        for (int i = 0; i < count; ++i)
            text[i] = reversed[count - 1 - i];
        text[count] = 0;
        return *this << text;
    }

    char *buffer_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

// write() may take only part of the text, so the loop goes on from where it stopped; an error or a
// zero result drops the rest.
void writeAll(int fd, const char *text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void writeText(int fd, const FixedText &text) {
    writeAll(fd, text.text(), text.length());
}

const char *signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Runs inside the signal, so it uses the prepared globals and local arrays, with no std::string or
// stream. The report and the notice on standard error are independent: if the file cannot be
// opened, the notice still names the signal.
void handleCrash(int signal, siginfo_t *info, void *) {
    char pathBuffer[4200];
    FixedText path(pathBuffer, sizeof pathBuffer);
    path << reportPathPrefix.data();
    // Zero-padded, so that names sort by time.
    path.decimal(static_cast<std::uintmax_t>(::time(nullptr)), TIME_DIGITS) << "-";
    path.decimal(static_cast<std::uintmax_t>(::getpid())) << ".txt";

    // O_EXCL refuses a name that already exists, so an earlier report is never overwritten; mode
    // 0600 leaves the file to its owner.
    const int fd = ::open(path.text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char headerBuffer[512];
        FixedText header(headerBuffer, sizeof headerBuffer);
        header << "Quorza 3D crash report\nversion: " << reportVersion.data() << "\nsignal: ";
        header.decimal(static_cast<std::uintmax_t>(signal)) << " (" << signalName(signal) << ")\n";
        // A positive code: the fault is the program's own; otherwise another process sent it.
        if (info && info->si_code > 0 && (signal == SIGSEGV || signal == SIGBUS))
            header << "address: ", header.hex(reinterpret_cast<std::uintptr_t>(info->si_addr)) << "\n";
        else if (info && info->si_code == SI_USER)
            header << "sent by process ", header.decimal(static_cast<std::uintmax_t>(info->si_pid)) << "\n";
        header << "backtrace:\n";
        // The header goes out before the stack is walked, so signal and version are already in the
        // file if the walk itself fails.
        writeText(fd, header);
        void *frames[MAX_FRAMES];
        const int count = ::backtrace(frames, MAX_FRAMES);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }

    // Larger than pathBuffer, so the longest report path fits together with the words around it.
    char noticeBuffer[4400];
    FixedText notice(noticeBuffer, sizeof noticeBuffer);
    notice << "quorza3d: crashed with " << signalName(signal);
    if (fd >= 0)
        notice << "; report written to " << path.text();
    notice << "\n";
    writeText(STDERR_FILENO, notice);

    // The handler was reset on entry (SA_RESETHAND): once this returns, the signal's default
    // action ends the process as if there were no handler.
    ::raise(signal);
}

// Copies all of the text or nothing: with N = 4096, 4095 characters fit beside the terminator and
// 4096 are refused, leaving the buffer as it was.
template <std::size_t N>
bool copyInto(std::array<char, N> &buffer, std::string_view text) {
    if (text.size() + 1 > N)
        return false;
    std::copy(text.begin(), text.end(), buffer.begin());
    buffer[text.size()] = 0;
    return true;
}

} // namespace

std::filesystem::path CrashReporter::defaultDirectory() {
    return applicationStateDirectory() / "crashes";
}

bool CrashReporter::start(const std::filesystem::path &directory, std::string_view version,
                          std::string &message) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        message = "crash reports cannot be kept in " + directory.string() + ": " + error.message();
        return false;
    }
    // The prefix ends in "new-crash-", and the handler adds time and process, as in
    // "new-crash-001700000000-4321.txt". A shortened prefix would name another place, so a long
    // one is an error.
    const std::string prefix = (directory / NEW_PREFIX).string();
    if (!copyInto(reportPathPrefix, prefix)) {
        message = "crash reports cannot be kept in " + directory.string() + ": the path is too long";
        return false;
    }
    // A long version is cut to 255 characters, so this copy cannot fail and its result is not
    // needed.
    copyInto(reportVersion, version.substr(0, reportVersion.size() - 1));

    // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
    void *frames[1];
    ::backtrace(frames, 1);

    // The alternate stack has to be registered before SA_ONSTACK can use it, and it holds for the
    // calling thread alone.
    stack_t stack{};
    stack.ss_sp = handlerStack.data();
    stack.ss_size = handlerStack.size();
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = handleCrash;
    // SA_SIGINFO selects the three-argument handler, which supplies the fault address and sender.
    // Without SA_NODEFER the signal stays blocked while the handler runs, so the raise() at its
    // end takes effect on return.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : CRASH_SIGNALS)
        ::sigaction(signal, &action, nullptr);
    return true;
}

// Collects first and renames afterwards, so the directory does not change while it is being
// iterated.
std::vector<std::filesystem::path> CrashReporter::takeNewReports(const std::filesystem::path &directory) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(NEW_PREFIX) && it->is_regular_file(error))
            found.push_back(it->path());
    }
    // Names carry the zero-padded time first, then the process.
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> reports;
    for (const auto &path : found) {
        // Only the prefix is swapped: "new-crash-001700000000-4321.txt" becomes
        // "crash-001700000000-4321.txt", which keeps the time order.
        auto reported = path.parent_path() /
                        (std::string(REPORTED_PREFIX) + path.filename().string().substr(NEW_PREFIX.size()));
        // A report that cannot be renamed is left out of the result and keeps its new name, so the
        // next call tries it again.
        std::filesystem::rename(path, reported, error);
        if (!error)
            reports.push_back(std::move(reported));
    }
    return reports;
}

} // namespace quorza
