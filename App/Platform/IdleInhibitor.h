#pragma once

#include <QString>
#include <optional>

namespace quorza {

// Keeps the screen saver away while it exists, through the desktop's screen saver service on the
// session bus; where there is none it does nothing.
class IdleInhibitor {
public:
    explicit IdleInhibitor(const QString &reason);
    ~IdleInhibitor();
    IdleInhibitor(const IdleInhibitor &) = delete;
    IdleInhibitor &operator=(const IdleInhibitor &) = delete;

    // Whether the service took the request.
    bool isInhibiting() const { return cookie_.has_value(); }

private:
    std::optional<unsigned> cookie_;
};

} // namespace quorza
