// qz-make-coastline-index SEAS.geojson OUTPUT: the stand-in's coastline index, made once. An OUTPUT
// that already holds an index of this version is left as it is: its name carries the source's
// version, so a clean build tree does not make it again.
#include "CoastlineIndex.h"
#include "CoastlineIndexBuilder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: qz-make-coastline-index SEAS.geojson OUTPUT\n";
        return 2;
    }
    const std::filesystem::path output = argv[2];
    if (qz::CoastlineIndex::load(output))
        return 0;
    const auto started = std::chrono::steady_clock::now();
    std::ifstream input(argv[1], std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    std::string error;
    auto seas = qz::CoastlineIndexBuilder::readGeoJSON(text, error);
    if (!input || !seas) {
        std::cerr << "qz-make-coastline-index: " << argv[1] << ": " << (input ? error : "cannot be read")
                  << "\n";
        return 1;
    }
    text.clear();
    text.shrink_to_fit();
    const std::vector<uint8_t> bytes = qz::CoastlineIndexBuilder::build(*seas).serialize();

    std::filesystem::create_directories(output.parent_path());
    const std::filesystem::path temporary = output.string() + ".tmp";
    std::ofstream file(temporary, std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (!file) {
        std::cerr << "qz-make-coastline-index: cannot write " << temporary << "\n";
        return 1;
    }
    std::filesystem::rename(temporary, output);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "coastline index: " << bytes.size() / 1024 << " KiB in " << seconds << " s\n";
    return 0;
}
