#include "Platform/CrashReporter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace quorza {
namespace {

std::string contents(const std::filesystem::path &path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Never reached: it only keeps the recursion below from being seen as endless at compile time.
volatile int deepestFrame = -1;

// Recurses until the stack runs out; the volatile buffer keeps the frames from being folded away.
[[gnu::noinline]] int overflowStack(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == deepestFrame)
        return 0;
    return overflowStack(depth + 1) + frame[0];
}

struct CrashReporterTest : testing::Test {
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("quorza-crashes-" + std::to_string(::getpid()));

    void SetUp() override { std::filesystem::remove_all(directory); }
    void TearDown() override { std::filesystem::remove_all(directory); }

    // Runs `crash` in a child process with the reporter installed; the signal the child died of.
    int crashChild(void (*crash)()) {
        const pid_t child = ::fork();
        if (child == 0) {
            std::string message;
            if (!CrashReporter::start(directory, "9.8.7-test", message))
                ::_exit(3);
            crash();
            ::_exit(4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
    }
};

TEST_F(CrashReporterTest, AFatalSignalLeavesAReportAndStillEndsTheProcess) {
    struct Case {
        const char *name;
        void (*crash)();
        int signal;
        const char *signalLine;
    };
    const Case cases[] = {
        {"segmentation fault", [] { std::raise(SIGSEGV); }, SIGSEGV, "signal: 11 (SIGSEGV)"},
        {"abort", [] { std::abort(); }, SIGABRT, "signal: 6 (SIGABRT)"},
        {"stack overflow", [] { overflowStack(0); }, SIGSEGV, "signal: 11 (SIGSEGV)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(crashChild(c.crash), c.signal);

        const auto reports = CrashReporter::takeNewReports(directory);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].filename().string().starts_with("crash-")) << reports[0];
        const std::string report = contents(reports[0]);
        EXPECT_NE(report.find("version: 9.8.7-test\n"), std::string::npos) << report;
        EXPECT_NE(report.find(c.signalLine), std::string::npos) << report;
        const auto backtrace = report.find("backtrace:\n");
        ASSERT_NE(backtrace, std::string::npos) << report;
        // At least the handler's frame and the one that crashed.
        EXPECT_GE(std::count(report.begin() + backtrace, report.end(), '\n'), 3) << report;

        // Named once: the next start has nothing new to say.
        EXPECT_TRUE(CrashReporter::takeNewReports(directory).empty());
    }
}

TEST_F(CrashReporterTest, ADirectoryThatCannotBeMadeIsSaidAndNothingIsInstalled) {
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "file") << "in the way";
    std::string message;
    EXPECT_FALSE(CrashReporter::start(directory / "file" / "crashes", "1", message));
    EXPECT_NE(message.find("crash reports cannot be kept"), std::string::npos);
    EXPECT_TRUE(CrashReporter::takeNewReports(directory / "missing").empty());
}

} // namespace
} // namespace quorza
