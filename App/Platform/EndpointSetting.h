#pragma once

#include <optional>
#include <string>

namespace qz {
class UserDefaults;
} // namespace qz

namespace quorza {

// The command line's value, else the setting's if it is text; empty when neither names one.
std::string chosenSetting(const std::optional<std::string> &commandLineValue,
                          const qz::UserDefaults &defaults, const char *key);

// An endpoint that is no http or https address is emptied, so that a built-in stand-in serves
// instead of nothing; `message` gets one clause naming it and `consequence`.
void dropUnlessWebAddress(std::string &endpoint, const char *key, const char *consequence,
                          std::string &message);

// Joins one more clause onto a one-line message.
void appendToMessage(std::string &message, const std::string &clause);

} // namespace quorza
