#pragma once

#include <string>

namespace qz {

// Why a task failed. The codes keep the platform's usual numbers, so logs read the same everywhere.
struct URLError {
    enum class Code : int {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        httpTooManyRedirects = -1007,
        badServerResponse = -1011,
        cannotDecodeContentData = -1016,
        secureConnectionFailed = -1200,
        serverCertificateUntrusted = -1202,
    };

    Code code = Code::unknown;
    std::string localizedDescription;
};

} // namespace qz
