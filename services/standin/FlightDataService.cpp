/*
 * Answers the traffic API and the airline logos over GET and HEAD. A request goes from the
 * dispatcher to the API, which checks the parameters, asks the traffic source for data at the
 * current time and applies the configured faults to the finished reply. The source is built once,
 * on first need, and is shared by later requests, as is the counter that numbers replies. Bulk
 * positions are written as JSON text by hand, while metadata and flight paths go through the JSON
 * library.
 */
#include "FlightDataService.h"

#include "AirlineLogo.h"
#include "Platform/Bundle.h"
#include "Platform/Location/PlaceDatabase.h"
#include "ReceiverTraffic.h"
#include "SeasonalTraffic.h"
#include "Support/Log.h"
#include "Support/TextNumber.h"
#include "WorldTraffic.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

namespace qz {

namespace {

constexpr std::string_view API_PATH = "/api.php";
constexpr std::string_view LOGO_PREFIX = "/api/logo/";
// In bytes: an identifier of 32 is accepted, one of 33 gets a 400.
constexpr std::size_t MAX_IDENTIFIER = 32;

// Scrambles the bits so that neighbouring inputs, such as successive reply numbers, give unrelated
// results. Each step can be undone (the multipliers are odd), so different inputs never collide;
// zero stays zero.
std::uint64_t mix(std::uint64_t x) {
    x = (x ^ (x >> 33)) * 0xFF51AFD7ED558CCDull;
    x = (x ^ (x >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return x ^ (x >> 33);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them to 0 up to but not
// including 1. A test "share < p" therefore always holds for p = 1 and never for p = 0.
double share(std::uint64_t value) {
    return double(mix(value) >> 11) * 0x1p-53;
}

double systemClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Writes the shortest text that reads back as the same double, with a point whatever the locale.
// That takes at most 24 characters, so the buffer suffices. The value must be finite, since JSON
// has no form for NaN or infinity.
void appendNumber(std::string &out, double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr);
}

// Strings from a receiver are cleaned already; this keeps the reply valid JSON whatever comes.
void appendString(std::string &out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte >= 0x80) {
            // Works byte by byte, so a two-byte UTF-8 letter becomes two question marks.
            out.push_back('?');
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

struct Bounds {
    // The order is that of the request parameter, maximum before minimum, because the parsed
    // values are filled in by position.
    double maxLatitude, minLatitude, maxLongitude, minLongitude;
    bool contains(double latitude, double longitude) const {
        // All four edges count as inside.
        return latitude >= minLatitude && latitude <= maxLatitude && longitude >= minLongitude &&
               longitude <= maxLongitude;
    }
};

std::optional<Bounds> parseBounds(std::string_view text) {
    double values[4];
    for (int i = 0; i < 4; ++i) {
        auto comma = text.find(',');
        // A comma must follow each of the first three numbers and none the fourth. "52,51,5" fails
        // at its third number, a list of five at its fourth.
        if ((comma == std::string_view::npos) != (i == 3))
            return std::nullopt;
        auto value = parseNumber<double>(text.substr(0, comma));
        if (!value)
            return std::nullopt;
        values[i] = *value;
        text = i < 3 ? text.substr(comma + 1) : std::string_view();
    }
    Bounds bounds{values[0], values[1], values[2], values[3]};
    // Equal edges are allowed. A box across the 180th meridian would need its maximum longitude
    // below its minimum and is refused, so a caller has to ask for it as two boxes.
    if (std::abs(bounds.maxLatitude) > 90 || std::abs(bounds.minLatitude) > 90 ||
        std::abs(bounds.maxLongitude) > 180 || std::abs(bounds.minLongitude) > 180 ||
        bounds.maxLatitude < bounds.minLatitude || bounds.maxLongitude < bounds.minLongitude)
        return std::nullopt;
    return bounds;
}

StandinResponse json(std::string body) {
    StandinResponse response;
    // With the parameter the HTTP library leaves the body as it is: asked for brotli, it would
    // compress at its slowest quality, seconds of CPU for each world poll of 20,000 aircraft.
    response.contentType = "application/json; charset=utf-8";
    response.body = std::move(body);
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

// The common frame of the metadata and flight path replies; positions write the same frame
// themselves.
StandinResponse envelope(nlohmann::json payload) {
    return json(nlohmann::json{{"success", true}, {"payload", std::move(payload)}}.dump());
}

// The big cities of the geocoder's places with their zones, for Santa's route; none (he stays at
// the pole) when the places file is missing.
SeasonalTraffic::CityList santaCities(const StandinConfig &config, const SantaOptions &santa) {
    // Captures copies, so the function can be called long after the arguments are gone. The files
    // are read on each call, not when the function is made.
    return [config, santa](int year) {
        const auto placesFile = santa.placesFile.empty()
                                    ? Bundle::main().url("places", "bin").value_or("places.bin")
                                    : santa.placesFile;
        const auto places = PlaceDatabase::load(placesFile);
        if (!places) {
            qzLog("standin: no places at " + placesFile.string() + ": the sleigh stays at the North Pole");
            return std::vector<SantaCity>();
        }
        const auto airports = AirportCatalogue::load(config.airportsPath(), config.airportZonesPath());
        // A missing airport list is no failure here: the route is then chosen with no airports to
        // go by.
        return SantaRoute::cities(*places, airports ? airports->airports() : std::vector<SimAirport>(), year);
    };
}

std::shared_ptr<TrafficSource> makeTrafficSource(const StandinConfig &config,
                                                 const FlightDataConfig &flightData,
                                                 std::function<double()> clock) {
    // The first source named wins: a receiver's JSON, then the BaseStation feed, then the
    // simulation. The simulation alone needs the airport and airline lists.
    if (!flightData.aircraftJSON.empty())
        return ReceiverTraffic::aircraftJSON(flightData.aircraftJSON, clock);
    if (!flightData.sbs.empty())
        return ReceiverTraffic::sbs(flightData.sbs, clock);
    auto airports = AirportCatalogue::load(config.airportsPath(), config.airportZonesPath());
    auto airlines = AirlineCatalogue::load(config.airlinesPath(), config.countriesPath());
    if (!airports || !airlines) {
        qzLog("standin: no airport or airline list under " + config.dataDirectory.string() +
              ": run scripts/fetch-data.sh");
        return nullptr;
    }
    return std::make_shared<WorldTraffic>(std::move(*airports), std::move(*airlines),
                                          WorldTrafficOptions{flightData.trafficCount, flightData.seed});
}

std::shared_ptr<TrafficSource> makeSource(const StandinConfig &config, const FlightDataConfig &flightData,
                                          std::function<double()> clock) {
    auto traffic = makeTrafficSource(config, flightData, std::move(clock));
    // Automatic mode is wrapped just as "on" is. A null source is passed on as null, which
    // requests answer with a 503.
    if (!traffic || flightData.santa.mode == SantaMode::off)
        return traffic;
    return std::make_shared<SeasonalTraffic>(std::move(traffic), flightData.santa,
                                             santaCities(config, flightData.santa));
}

} // namespace

FlightDataService::FlightDataService(const StandinConfig &config)
    : config_(config.flightData), standinConfig_(config) {
    // Filled in before any request, since the time is read by calling the clock without a check.
    // The traffic source is not built yet, so missing data files do not stop construction.
    if (!config_.clock)
        config_.clock = systemClock;
}

FlightDataService::FlightDataService(FlightDataConfig config, std::shared_ptr<TrafficSource> source)
    : config_(std::move(config)) {
    if (!config_.clock)
        config_.clock = systemClock;
    // Uses up the once flag, so the given source stays in place and none is built from the
    // configuration, even if the given one is null.
    std::call_once(sourceOnce_, [&] { source_ = std::move(source); });
}

FlightDataService::~FlightDataService() = default;

double FlightDataService::now() const {
    // With a clock at 1000 and a skew of -30 this gives 970. Traffic and the time header both read
    // it, so they shift together.
    return config_.clock() + config_.faults.clockSkewSeconds;
}

std::shared_ptr<TrafficSource> FlightDataService::source() {
    // Requests arriving together wait for a single build. A null result is kept as well, so data
    // files added later are not noticed by this service. The clock passed on captures this object,
    // so the source must not call it once the service is gone.
    std::call_once(sourceOnce_,
                   [this] { source_ = makeSource(standinConfig_, config_, [this] { return now(); }); });
    return source_;
}

bool FlightDataService::matches(std::string_view path) const {
    // Dispatching relies on this test: a path other than the API's is taken for a logo and loses
    // the prefix length unchecked, so only paths accepted here may be passed on.
    return path == API_PATH || path.starts_with(LOGO_PREFIX);
}

StandinResponse FlightDataService::respond(const StandinRequest &request) {
    StandinResponse response;
    // Assigns instead of returning, so that a refused method gets the time header too.
    if (request.method != "GET" && request.method != "HEAD")
        response = StandinResponse::text(405, "only GET and HEAD");
    else if (request.path == API_PATH)
        response = api(request);
    else
        response = logo(request.path);
    // Seconds on the wire; the fault's skew moves it with the data's times.
    response.headers.emplace_back("x-qz-s-time", std::to_string(std::int64_t(std::floor(now()))));
    return response;
}

StandinResponse FlightDataService::api(const StandinRequest &request) {
    // Refuses duplicates first, so the lookups below cannot depend on which of two values is
    // found.
    for (const auto &[name, value] : request.query)
        if (request.parameterCount(name) > 1)
            return StandinResponse::text(400, "parameter " + name + " is repeated");
    auto operation = request.parameter("r");
    if (!operation ||
        (*operation != "positions" && *operation != "aircraftMetadata" && *operation != "flightpath"))
        return StandinResponse::text(400, "parameter r must be positions, aircraftMetadata or flightpath");

    StandinResponse response;
    // Atomic, so concurrent requests get different numbers. A number is also used up when the
    // identifier checks below refuse the request, but not when the operation was unknown.
    std::uint64_t replyNumber = replies_.fetch_add(1);
    if (*operation == "positions") {
        response = positions(request);
    } else {
        auto identifier = request.parameter("adshex");
        if (!identifier || identifier->empty() || identifier->size() > MAX_IDENTIFIER)
            return StandinResponse::text(400, "parameter adshex is missing or too long");
        auto type = request.parameter("type");
        // Only flight paths require the type; for metadata it may be absent.
        if (*operation == "flightpath" && !(type && parseNumber<std::int64_t>(*type)))
            return StandinResponse::text(400, "parameter type must be an integer");
        auto traffic = source();
        if (!traffic)
            return StandinResponse::text(503, "no traffic source: the airport and airline lists are missing");
        // Read once, so the lookup works with a single moment.
        double time = now();
        if (*operation == "aircraftMetadata") {
            auto metadata = traffic->metadata(*identifier, time);
            response =
                metadata ? envelope(std::move(*metadata)) : StandinResponse::text(404, "no such aircraft");
        } else {
            auto path = traffic->flightPath(*identifier, time);
            if (!path)
                return StandinResponse::text(404, "no such aircraft");
            // Made an array explicitly: a default JSON value is null, and a path without points
            // would be sent as null instead of [].
            nlohmann::json points = nlohmann::json::array();
            // Each point is an array without keys, so the order of its values is the format and
            // must not change.
            for (const auto &p : *path)
                points.push_back({p.latitude, p.longitude, p.altitudeFeet, p.speedKnots, p.heading,
                                  p.verticalRate, p.time});
            response = envelope(std::move(points));
        }
    }
    // Runs on the finished reply, since a fault may replace or shorten the body. The parameter
    // errors above have already returned without it.
    injectFaults(response, replyNumber);
    return response;
}

StandinResponse FlightDataService::positions(const StandinRequest &request) {
    std::optional<Bounds> bounds;
    // Without the parameter the bounds stay empty and the whole world is sent. If it is present
    // but unreadable, the request is refused instead of falling back to that.
    if (auto text = request.parameter("bounds"); text && !(bounds = parseBounds(*text)))
        return StandinResponse::text(400, "parameter bounds must be maxLat,minLat,maxLon,minLon in degrees");
    auto traffic = source();
    if (!traffic)
        return StandinResponse::text(503, "no traffic source: the airport and airline lists are missing");
    auto aircraft = traffic->aircraft(now());
    std::uint64_t replyNumber = replies_.load();
    std::erase_if(aircraft, [&](const TrafficAircraft &a) {
        if (bounds && !bounds->contains(a.latitude, a.longitude))
            return true;
        // The rate picks the replies and the share picks aircraft within them: with rate=0.5 and
        // drop=0.1, about half of the replies lack about a tenth of their aircraft. Mixing in the
        // reply number varies which ones are missing.
        return config_.faults.dropShare > 0 && faultApplies(replyNumber) &&
               share(std::hash<std::string>()(a.identifier) ^ replyNumber) < config_.faults.dropShare;
    });
    return json(positionsBody(aircraft));
}

std::string FlightDataService::positionsBody(const std::vector<TrafficAircraft> &aircraft) {
    // The reply nests aircraft under their data type, so they are grouped first; the map also puts
    // the types in ascending order. The pointers refer into the argument, which must stay
    // unchanged until the text is done.
    std::map<int, std::vector<const TrafficAircraft *>> byType;
    for (const auto &a : aircraft)
        byType[a.dataType].push_back(&a);
    std::string out;
    // An estimate to avoid repeated growth, not a limit: 20,000 aircraft reserve about 4.4 MB.
    out.reserve(64 + aircraft.size() * 220);
    out += R"({"success":true,"payload":{"planes":{)";
    bool firstType = true;
    for (const auto &[dataType, list] : byType) {
        if (!firstType)
            out.push_back(',');
        firstType = false;
        out += '"' + std::to_string(dataType) + "\":{";
        bool first = true;
        for (const TrafficAircraft *a : list) {
            if (!first)
                out.push_back(',');
            first = false;
            // The identifier is the object's key, so it should occur once within a data type.
            appendString(out, a->identifier);
            out += R"(:{"lat":)";
            // Five decimals are about a metre of latitude and keep the text short: 52.1234567
            // becomes 52.12346.
            appendNumber(out, std::round(a->latitude * 1e5) / 1e5);
            out += R"(,"lon":)";
            appendNumber(out, std::round(a->longitude * 1e5) / 1e5);
            out += R"(,"altitude":)";
            appendNumber(out, a->altitudeFeet);
            out += R"(,"speed":)";
            appendNumber(out, a->speedKnots);
            out += R"(,"heading":)";
            appendNumber(out, a->heading);
            // Tests whether a rate is present, not its value: a level flight's known 0 is written,
            // an unknown rate is left out.
            if (a->verticalRate) {
                out += R"(,"vert_rate":)";
                appendNumber(out, *a->verticalRate);
            }
            // The time goes out as a quoted string, unlike the other numbers; the closing quote
            // comes with the next key.
            out += R"(,"mtime":")";
            appendNumber(out, a->fixTime);
            out += R"(","model":)";
            out += std::to_string(a->model);
            for (auto [key, value] :
                 {std::pair{"flight_number", &a->flightNumber}, std::pair{"route", &a->route},
                  std::pair{"callsign", &a->callsign}, std::pair{"reg", &a->registration}}) {
                // Unknown texts are left out entirely rather than sent as empty strings.
                if (value->empty())
                    continue;
                out += ",\"";
                out += key;
                out += "\":";
                appendString(out, *value);
            }
            out.push_back('}');
        }
        out.push_back('}');
    }
    // Closes planes, payload and the reply. With no aircraft the result is
    // {"success":true,"payload":{"planes":{}}}, which is still a success.
    out += "}}}";
    return out;
}

StandinResponse FlightDataService::logo(std::string_view path) const {
    path.remove_prefix(LOGO_PREFIX.size());
    auto slash = path.find('/');
    // For "/api/logo/ABC/h/70" the rest is "ABC/h/70": the first slash ends the code, and what
    // follows must match exactly, so no other size is served.
    if (slash == std::string_view::npos || path.substr(slash) != "/h/70")
        return StandinResponse::text(404, "logos exist only as /api/logo/<ICAO>/h/70");
    auto image = AirlineLogo::png(path.substr(0, slash));
    if (!image)
        return StandinResponse::text(400, "an airline code is 2 to 4 capital letters or digits");
    StandinResponse response;
    response.contentType = "image/png";
    response.body.assign(image->begin(), image->end());
    // Lets clients keep a logo for a day, whereas the JSON replies must not be stored.
    response.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return response;
}

bool FlightDataService::faultApplies(std::uint64_t replyNumber) const {
    // Depends only on the reply number, so the same sequence of requests meets the same faults. A
    // rate of 1 hits every reply, a rate of 0 none.
    return config_.faults.rate >= 1 || share(replyNumber * 0x9E3779B97F4A7C15ull + 1) < config_.faults.rate;
}

void FlightDataService::injectFaults(StandinResponse &response, std::uint64_t replyNumber) const {
    const FlightDataFaults &faults = config_.faults;
    if (!faultApplies(replyNumber))
        return;
    // Blocks the thread that is answering, and applies to error replies as well.
    if (faults.delaySeconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(faults.delaySeconds));
    // Genuine errors keep their status and text. Of the body faults just one takes effect: a
    // status goes before invalid JSON, and that before truncation.
    if (response.status == 200) {
        if (faults.status)
            response = StandinResponse::text(faults.status, "injected fault");
        else if (faults.invalidJSON)
            response.body = R"({"success":true,"payload":{"planes":{"1":{"abc)";
        else if (faults.truncate)
            response.body.resize(response.body.size() / 2);
    }
    // Added last because a status fault replaces the whole response and would discard a header set
    // earlier.
    if (faults.disabled)
        response.headers.emplace_back("x-qz-disabled", "1");
}

} // namespace qz
