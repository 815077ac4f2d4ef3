// SGI (.rgb) textures into the model converter's image reader.
#include "SGIImageReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    qz::models::SGIImageReader::decode({data, size});
    return 0;
}
