#include "Platform/ARCameraSetting.h"

#include "Platform/CommandLine.h"

#include <fcntl.h>
#include <unistd.h>

namespace quorza {

namespace {
constexpr int VIDEO_DEVICES = 10;
} // namespace

void ARCameraSetting::apply(const CommandLine &commandLine, qz::MapOptions &options) {
    options.arCamera = commandLine.arCamera ? *commandLine.arCamera : defaultCamera();
}

std::string ARCameraSetting::defaultCamera(const std::filesystem::path &devices) {
    for (int i = 0; i < VIDEO_DEVICES; ++i) {
        const std::string device = (devices / ("video" + std::to_string(i))).string();
        // Only opened to see that it is there and ours to use; the session opens it for real.
        const int fd = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return device;
        }
    }
    return "simulated";
}

} // namespace quorza
