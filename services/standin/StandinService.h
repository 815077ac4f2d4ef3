#pragma once

#include "StandinRequest.h"
#include "StandinResponse.h"

#include <string_view>

namespace qz {

// One endpoint family of the stand-in (satellite tiles, terrain tiles, ...). The server asks each
// registered service in turn whether it takes a path; the first that does answers. respond() is
// called from several threads at once.
class StandinService {
public:
    virtual ~StandinService() = default;

    virtual bool matches(std::string_view path) const = 0;
    virtual StandinResponse respond(const StandinRequest &request) = 0;
};

} // namespace qz
