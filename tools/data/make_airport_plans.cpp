// Makes the ground plan <IATA>.pb of every airport of the program's plan list that the runway
// database covers: each runway as a dark grey rectangle from its two ends and its width, laid over a
// translucent violet airfield area around all runways.
//
//   qz-make-airport-plans AIRPORTS.sqlite OUTPUT_FOLDER

#include "Airports/AirportGeometryList.h"
#include "Geometry/OSMVectorData.pb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr double EARTH_RADIUS_METERS = 6378137;
constexpr double DEG2RAD = M_PI / 180;
// Metres per foot; the database gives runway widths in feet.
constexpr double FEET = 0.3048;
// The airfield reaches this far beyond the runways.
constexpr double AIRFIELD_MARGIN = 300;
// Points placed on the margin circle around each runway corner, 45 degrees apart.
constexpr int AIRFIELD_CORNER_STEPS = 8;
// Runway ends further from each other or from the airport than this are data errors.
constexpr double MAX_RUNWAY_LENGTH = 7000;
constexpr double MAX_DISTANCE_FROM_AIRPORT = 15000;
constexpr std::uint32_t RUNWAY_COLOR = 1;
constexpr std::uint32_t AIRFIELD_COLOR = 3;

struct Point {
    double x, y; // metres east and north of the airport
};

// A local plane around the airport: good to centimetres over an airport's extent.
struct LocalFrame {
    double lat0, lon0;
    Point toLocal(double lat, double lon) const {
        // A degree of longitude shrinks with the cosine of the latitude. At 60 degrees north, 0.01
        // degrees of longitude is about 557 m, while 0.01 degrees of latitude is about 1113 m.
        return {(lon - lon0) * DEG2RAD * EARTH_RADIUS_METERS * std::cos(lat0 * DEG2RAD),
                (lat - lat0) * DEG2RAD * EARTH_RADIUS_METERS};
    }
    void addVertex(qz::OSMVectorData::Feature &feature, Point p) const {
        auto *vertex = feature.add_vertices();
        // The inverse of toLocal, so both must use the same radius and cosine. Longitude goes into
        // x and latitude into y, and the value is narrowed to float after the sum.
        vertex->set_x(
            static_cast<float>(lon0 + p.x / (EARTH_RADIUS_METERS * std::cos(lat0 * DEG2RAD)) / DEG2RAD));
        vertex->set_y(static_cast<float>(lat0 + p.y / EARTH_RADIUS_METERS / DEG2RAD));
    }
};

// The two ends of the centre line in the local plane, and the full width in metres.
struct Runway {
    Point a, b;
    double width;
};

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the line from
// o to a, zero when the three are in line. For (0,0), (1,0), (0,1) it is 1.
double cross(Point o, Point a, Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Counter-clockwise, without repeated points.
std::vector<Point> convexHull(std::vector<Point> points) {
    // Sorting by x, then y, lets one pass from left to right build the lower chain and one pass
    // back build the upper chain. The input must hold at least one point, because size() - 1 below
    // would wrap on an empty list.
    std::sort(points.begin(), points.end(),
              [](Point p, Point q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
    std::vector<Point> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Drops the last hull point while it makes a right turn or lies on a straight line. The
        // equality also removes repeated points.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The decrement in the condition makes the walk start at the last point but one, since the
    // last already ends the lower chain. The bound lower keeps this pass from popping points of
    // that chain.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The upper chain ends on the starting point again, so the last entry is dropped.
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

// Corners counter-clockwise, so the triangles face up.
std::vector<Point> runwayCorners(const Runway &runway) {
    const double dx = runway.b.x - runway.a.x, dy = runway.b.y - runway.a.y;
    const double length = std::hypot(dx, dy);
    // A vector of half the width, at a right angle to the left of the runway. From (0,0) to
    // (100,0) with width 40 it is (0,20), which gives the corners (0,-20), (100,-20), (100,20),
    // (0,20). The length must not be zero; runwaysOf keeps just runways longer than 1 m.
    const double nx = -dy / length * runway.width / 2, ny = dx / length * runway.width / 2;
    return {{runway.a.x - nx, runway.a.y - ny},
            {runway.b.x - nx, runway.b.y - ny},
            {runway.b.x + nx, runway.b.y + ny},
            {runway.a.x + nx, runway.a.y + ny}};
}

// A convex outline as a fan of triangles.
void addConvexFeature(qz::OSMVectorData &plan, const LocalFrame &frame, const std::vector<Point> &outline,
                      std::uint32_t color) {
    auto *feature = plan.add_features();
    feature->set_color(color);
    for (Point p : outline)
        frame.addVertex(*feature, p);
    // Four corners give the triangles 0,1,2 and 0,2,3. Indices start again at 0 in each feature
    // because they count that feature's own vertices. The fan is correct for convex outlines,
    // which both callers supply.
    for (std::uint32_t i = 1; i + 1 < outline.size(); ++i) {
        feature->add_indices(0);
        feature->add_indices(i);
        feature->add_indices(i + 1);
    }
}

// Reads one row per runway end and joins neighbouring rows into runways, leaving out those with
// implausible data.
std::vector<Runway> runwaysOf(sqlite3 *db, sqlite3_int64 airportId, const LocalFrame &frame) {
    sqlite3_stmt *statement = nullptr;
    // The order by runway id puts the two ends of a runway next to each other, which the pairing
    // below relies on.
    sqlite3_prepare_v2(
        db,
        "SELECT r.id, r.width_ft, e.latitude_deg, e.longitude_deg FROM runways r "
        "JOIN runway_ends e ON e.runway_id = r.id WHERE r.airport_id = ? AND r.surface != 'water' "
        "ORDER BY r.id, e.id",
        -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, airportId);
    struct End {
        sqlite3_int64 runway;
        double width;
        Point p;
    };
    std::vector<End> ends;
    // SQLite reads a NULL number as 0, so a missing width becomes 0 and fails the width test
    // below.
    while (sqlite3_step(statement) == SQLITE_ROW)
        ends.push_back(
            {sqlite3_column_int64(statement, 0), sqlite3_column_double(statement, 1) * FEET,
             frame.toLocal(sqlite3_column_double(statement, 2), sqlite3_column_double(statement, 3))});
    sqlite3_finalize(statement);

    std::vector<Runway> runways;
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
        const End &a = ends[i], &b = ends[i + 1];
        // An end without a partner is passed over by one step, while a matched pair takes two.
        // Runway ids 7, 7, 8, 9, 9 give runways 7 and 9.
        if (a.runway != b.runway)
            continue;
        ++i;
        const double length = std::hypot(b.p.x - a.p.x, b.p.y - a.p.y);
        const bool nearAirport = std::hypot(a.p.x, a.p.y) < MAX_DISTANCE_FROM_AIRPORT &&
                                 std::hypot(b.p.x, b.p.y) < MAX_DISTANCE_FROM_AIRPORT;
        if (length > 1 && length < MAX_RUNWAY_LENGTH && nearAirport && a.width > 0)
            runways.push_back({a.p, b.p, a.width});
    }
    return runways;
}

// Surrounds each runway corner with eight points at the margin distance and takes the hull of them
// all, so one convex area covers every runway. It needs at least one runway, which main checks
// before the call.
std::vector<Point> airfield(const std::vector<Runway> &runways) {
    std::vector<Point> points;
    for (const Runway &runway : runways)
        for (Point corner : runwayCorners(runway))
            for (int step = 0; step < AIRFIELD_CORNER_STEPS; ++step) {
                const double angle = 2 * M_PI * step / AIRFIELD_CORNER_STEPS;
                points.push_back({corner.x + AIRFIELD_MARGIN * std::cos(angle),
                                  corner.y + AIRFIELD_MARGIN * std::sin(angle)});
            }
    return convexHull(std::move(points));
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qz-make-airport-plans AIRPORTS.sqlite OUTPUT_FOLDER\n");
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "qz-make-airport-plans: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    sqlite3_stmt *find = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, latitude, longitude FROM airports WHERE iata = ?", -1, &find, nullptr);
    std::size_t written = 0, runwayCount = 0;
    std::string missing;
    for (std::string_view code : quorza::AIRPORTS_GEOMETRY_IATA_LIST) {
        // The statement is prepared once and used for each code. It has to be reset before a new
        // value can be bound.
        sqlite3_reset(find);
        sqlite3_bind_text(find, 1, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
        std::vector<Runway> runways;
        if (sqlite3_step(find) == SQLITE_ROW) {
            const LocalFrame frame{sqlite3_column_double(find, 1), sqlite3_column_double(find, 2)};
            // runwaysOf runs a statement of its own, so the row of find stays valid during the
            // call.
            runways = runwaysOf(db, sqlite3_column_int64(find, 0), frame);
            if (!runways.empty()) {
                qz::OSMVectorData plan;
                // The area goes in first, so the runways follow it in the feature list.
                addConvexFeature(plan, frame, airfield(runways), AIRFIELD_COLOR);
                for (const Runway &runway : runways)
                    addConvexFeature(plan, frame, runwayCorners(runway), RUNWAY_COLOR);
                std::ofstream out(folder / (std::string(code) + ".pb"), std::ios::binary);
                if (!plan.SerializeToOstream(&out)) {
                    std::fprintf(stderr, "qz-make-airport-plans: cannot write %s.pb\n",
                                 std::string(code).c_str());
                    return 1;
                }
                ++written;
                runwayCount += runways.size();
            }
        }
        // Covers both an airport the database lacks and one with no usable runway.
        if (runways.empty())
            missing += " " + std::string(code);
    }
    sqlite3_finalize(find);
    sqlite3_close(db);
    std::printf("qz-make-airport-plans: %zu of %zu airports have a plan (%zu runways); none for:%s\n",
                written, quorza::AIRPORTS_GEOMETRY_IATA_LIST.size(), runwayCount, missing.c_str());
    return 0;
}
