#pragma once

#include <httplib.h>

#include <filesystem>
#include <random>
#include <string>

namespace qz {

// A folder of its own for one test, removed with everything in it afterwards.
struct TemporaryDirectory {
    std::filesystem::path path;
    TemporaryDirectory() {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / ("qz-standin-test-" + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Every refusal of the stand-in is one line of plain text.
inline bool isOneLineOfText(const httplib::Result &result) {
    const std::string &body = result->body;
    return result->get_header_value("Content-Type").starts_with("text/plain") && !body.empty() &&
           body.find('\n') == body.size() - 1;
}

} // namespace qz
