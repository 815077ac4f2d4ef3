#pragma once

#include <string_view>

namespace qz {

// One line of background information on standard error, e.g. a failed tile download.
// Thread-safe: lines from different threads never interleave.
void qzLog(std::string_view message);

// A programming error: prints "Fatal error: <message>" and aborts.
[[noreturn]] void qzFatalError(std::string_view message);

} // namespace qz
