#pragma once

#include "Platform/Net/URLSessionDataTask.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace qz::test {

// What a completion handler was called with.
struct Outcome {
    std::optional<std::vector<std::uint8_t>> data;
    std::optional<HTTPURLResponse> response;
    std::optional<URLError> error;

    std::string body() const { return data ? std::string(data->begin(), data->end()) : std::string(); }
    bool failedWith(URLError::Code code) const { return error && error->code == code && !data && !response; }
};

// Collects completions; every wait is bounded.
class Completions {
public:
    URLSessionDataTask::CompletionHandler handler() {
        return [this](std::optional<std::vector<std::uint8_t>> data, std::optional<HTTPURLResponse> response,
                      std::optional<URLError> error) {
            // Notified under the lock: a waiter that returns may destroy this object at once.
            std::lock_guard<std::mutex> lock(mutex_);
            outcomes_.push_back({std::move(data), std::move(response), std::move(error)});
            arrived_.notify_all();
        };
    }

    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, timeout, [&] { return outcomes_.size() >= count; });
    }

    std::vector<Outcome> outcomes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return outcomes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Outcome> outcomes_;
};

// A directory of its own under the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qz-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryDirectory() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace qz::test
