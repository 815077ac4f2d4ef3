// Pictures as a webcam driver might hand them over, of any size, layout and content: the webcam AR
// session turns each into a frame or a one-line failure, never a crash.
#include "Platform/ARSession/WebcamARSession.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace {

class OneFrame : public qz::WebcamFrameSource {
public:
    bool read(qz::WebcamFrame &frame) override {
        if (!next.has_value())
            return false;
        frame = std::move(*next);
        next.reset();
        return true;
    }
    bool reopen() override { return true; }
    std::optional<qz::WebcamFrame> next;
};

} // namespace

// Layout: width and height (2 bytes each), channels, row padding, then the pixel bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 6)
        return 0;
    qz::WebcamFrame frame;
    frame.width = data[0] | (data[1] & 0x0f) << 8;
    frame.height = data[2] | (data[3] & 0x0f) << 8;
    frame.channels = data[4] % 6;
    frame.bytesPerRow = std::size_t(frame.width) * frame.channels + data[5] % 16;
    frame.bytes.assign(data + 6, data + size);
    auto source = std::make_unique<OneFrame>();
    source->next = std::move(frame);
    qz::ARSessionOptions options;
    qz::WebcamARSession session("fuzz", std::move(source), options, std::nullopt, true);
    session.run({});
    session.step();
    if (const auto current = session.currentFrame()) {
        if (current->capturedImage.planeCount() != 2 || current->camera.imageResolution.x < 1)
            __builtin_trap();
    }
    return 0;
}
