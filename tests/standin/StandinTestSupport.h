#pragma once

#include <httplib.h>

namespace qz {

// Every refusal of the stand-in is one line of plain text.
inline bool isOneLineOfText(const httplib::Result &result) {
    const std::string &body = result->body;
    return result->get_header_value("Content-Type").starts_with("text/plain") && !body.empty() &&
           body.find('\n') == body.size() - 1;
}

} // namespace qz
