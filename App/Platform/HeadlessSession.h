#pragma once

#include <iosfwd>

namespace quorza {

// The program's main job without a window system: builds the globe scene at the start view,
// runs it at the display rate and reports where the camera looks.
class HeadlessSession {
public:
    explicit HeadlessSession(int frames) : frames_(frames) {}
    // Returns the process exit code.
    int run(std::ostream &out);

private:
    int frames_;
};

} // namespace quorza
