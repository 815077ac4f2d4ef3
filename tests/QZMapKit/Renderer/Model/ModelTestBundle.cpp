// The model fixtures join the engine bundle before anything looks in it: the bundle reads its
// search path once, at its first use, and this runs when the test program loads.
#include <cstdlib>
#include <string>

namespace {

const bool fixturesInBundle = [] {
    const char *existing = std::getenv("QZ_RESOURCE_PATH");
    const std::string path = std::string(QZ_MODEL_FIXTURES) + (existing ? std::string(":") + existing : "");
    return setenv("QZ_RESOURCE_PATH", path.c_str(), 1) == 0;
}();

} // namespace
