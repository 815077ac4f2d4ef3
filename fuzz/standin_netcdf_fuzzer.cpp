// The netCDF reader behind the stand-in's elevation grid: any bytes as a file, then the grid search
// and a few samples of whatever grid it finds.
#include "ElevationGrid.h"
#include "NetCDFFile.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    auto file = qz::NetCDFFile::parse(std::vector<uint8_t>(data, data + size));
    if (!file)
        return 0;
    for (const auto &variable : file->variables())
        if (file->valueCount(variable) < 4096)
            (void)file->readDoubles(variable);
    if (auto grid = qz::ElevationGrid::fromNetCDF(*file))
        for (double latitude : {-90.0, -12.5, 0.0, 45.0, 90.0})
            for (double longitude : {-180.0, -0.1, 0.0, 179.9, 540.0})
                (void)grid->heightAt(latitude, longitude);
    return 0;
}
