/*
 * Turns text settings into the fault list and the sleigh mode. Matching is exact and
 * case-sensitive, and one bad item rejects the whole list, so no partly filled faults come back.
 */
#include "FlightDataConfig.h"

#include "Support/TextNumber.h"

#include <cmath>

namespace qz {

std::optional<FlightDataFaults> FlightDataFaults::parse(std::string_view list, std::string &error) {
    FlightDataFaults faults;
    // An empty list gives the defaults. A repeated name overwrites the earlier value.
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        // For "delay=2,truncate" the item is "delay=2" and "truncate" remains. A trailing comma
        // leaves nothing and is accepted, but a doubled one yields an empty item, which is an
        // error.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        auto equals = item.find('=');
        std::string_view name = item.substr(0, equals);
        bool flag = equals == std::string_view::npos;
        // NaN for a flag or a bad number: it fails every range test below.
        const double value =
            flag ? std::nan("") : parseNumber<double>(item.substr(equals + 1)).value_or(std::nan(""));
        // A flag takes no value: "truncate=1" is refused, and so is "delay" without one.
        if (name == "truncate" && flag)
            faults.truncate = true;
        else if (name == "invalid-json" && flag)
            faults.invalidJSON = true;
        else if (name == "disabled" && flag)
            faults.disabled = true;
        else if (name == "delay" && value >= 0 && value <= MAX_DELAY_SECONDS)
            faults.delaySeconds = value;
        else if (name == "status" && value >= 100 && value <= 599 && value == std::floor(value))
            faults.status = int(value);
        else if (name == "skew" && std::abs(value) <= 365 * 86400.0)
            faults.clockSkewSeconds = value;
        else if (name == "drop" && value >= 0 && value <= 1)
            faults.dropShare = value;
        else if (name == "rate" && value >= 0 && value <= 1)
            faults.rate = value;
        else {
            // The item is copied into the message because it is only a view into the caller's
            // text.
            error = "bad fault \"" + std::string(item) +
                    "\" (known: delay=S, status=N, truncate, invalid-json, disabled, skew=S, drop=P, rate=P)";
            return std::nullopt;
        }
    }
    return faults;
}

std::optional<SantaMode> SantaOptions::parseMode(std::string_view text) {
    if (text == "on")
        return SantaMode::on;
    if (text == "off")
        return SantaMode::off;
    if (text == "auto")
        return SantaMode::automatic;
    return std::nullopt;
}

} // namespace qz
