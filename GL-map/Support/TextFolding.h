#pragma once

#include <string>
#include <string_view>

namespace qz {

// Text as searches compare it (UTF-8 in, UTF-8 out): case folded, with the diacritics taken off, so
// "Zürich", "ZURICH" and "zurich" all read "zurich". Invalid UTF-8 reads as U+FFFD.
std::string foldedForSearch(std::string_view text);

} // namespace qz
