#pragma once

#include "Platform/Net/NetTestSupport.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>

namespace qz::test {

// A tiny tmpfs of our own, for disks that are full or read-only without touching the real ones.
// Needs the right to mount (root in a container does); tests skip when it is not there.
class ScratchMount {
public:
    explicit ScratchMount(std::size_t bytes = 256 * 1024) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("qz-scratch", path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~ScratchMount() {
        if (mounted_)
            ::umount2(path().c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

    bool mounted() const { return mounted_; }
    std::filesystem::path path() const { return directory_.path(); }

    // Takes every free block, as a full disk would.
    void fill() {
        std::ofstream filler(path() / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            ;
    }
    void empty() { std::filesystem::remove(path() / "filler"); }

    bool setReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount("qz-scratch", path().c_str(), "tmpfs", flags, nullptr) == 0;
    }

private:
    TemporaryDirectory directory_;
    bool mounted_ = false;
};

} // namespace qz::test
