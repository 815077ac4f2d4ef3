#pragma once

#include <cstdint>
#include <string>

namespace qz {

// Mesa keeps compiled shaders in a memory-mapped index under the user's cache folder; on a full
// disk a store through that map kills the process with SIGBUS. Called before the first GL
// context: with less than `minimumFreeBytes` free where the cache lives it turns the cache off
// for this process and says why in `message` (empty otherwise). A cache the user configured
// (MESA_SHADER_CACHE_DISABLE set) is left alone.
void disableShaderDiskCacheWhenDiskIsFull(std::string &message,
                                          std::uintmax_t minimumFreeBytes = 64ull << 20);

} // namespace qz
