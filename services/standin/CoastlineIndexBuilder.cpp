/*
 * Reads sea polygons from GeoJSON into world-unit rings and cuts them into the quadtrees that
 * CoastlineIndex searches. readGeoJSON walks the nested objects and appends outer rings and holes
 * alike to one flat list. build simplifies that list afresh for each zoom band and hands it to a
 * TreeBuilder, which clips the rings into ever smaller cells until uniformKind settles a cell or
 * it becomes a coast leaf. Since rings carry no role, land and water follow from the even-odd
 * rule: a hole in a polygon is land because two rings cover it.
 */
#include "CoastlineIndexBuilder.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>

namespace qz {
namespace {

using Node = CoastlineIndex::Node;
using NodeKind = CoastlineIndex::NodeKind;

// The latitude at which Web Mercator reaches y = 0, or y = 1 in the south, which makes the world a
// square.
constexpr double MAX_MERCATOR_LATITUDE = 85.051128779806589;

// Longitude 0 and latitude 0 give (0.5, 0.5), as the logarithm of 0 + 1 is 0. Without the clamp a
// pole would land far outside the square.
Vector2 worldPoint(double longitude, double latitude) {
    double phi =
        std::clamp(latitude, -MAX_MERCATOR_LATITUDE, MAX_MERCATOR_LATITUDE) * std::numbers::pi / 180.0;
    return {std::clamp((longitude + 180.0) / 360.0, 0.0, 1.0),
            (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0};
}

bool readRing(const nlohmann::json &points, std::vector<CoastRing> &rings) {
    if (!points.is_array())
        return false;
    CoastRing ring;
    ring.reserve(points.size());
    for (const auto &point : points) {
        if (!point.is_array() || point.size() < 2 || !point[0].is_number() || !point[1].is_number())
            return false;
        ring.push_back(worldPoint(point[0].get<double>(), point[1].get<double>()));
    }
    // GeoJSON repeats the first point at the end, while rings here close implicitly, so the copy
    // goes.
    if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
        ring.pop_back();
    // Fewer than three points enclose nothing; such a ring is skipped without failing the whole
    // text.
    if (ring.size() >= 3)
        rings.push_back(std::move(ring));
    return true;
}

// Every item of a JSON array read with `read`; false when it is no array or an item fails.
template <class Read>
bool readEach(const nlohmann::json &list, std::vector<CoastRing> &rings, Read read) {
    if (!list.is_array())
        return false;
    for (const auto &item : list)
        if (!read(item, rings))
            return false;
    return true;
}

bool readPolygon(const nlohmann::json &polygon, std::vector<CoastRing> &rings) {
    return readEach(polygon, rings, readRing);
}

bool readGeometry(const nlohmann::json &object, std::vector<CoastRing> &rings) {
    if (!object.is_object() || !object.contains("type") || !object["type"].is_string())
        return false;
    const std::string type = object["type"];
    // A missing member reads as null, which readEach refuses as no array but a Feature accepts as
    // having no geometry. The null is static so that the reference outlives the call.
    auto member = [&](const char *name) -> const nlohmann::json & {
        static const nlohmann::json none;
        return object.contains(name) ? object[name] : none;
    };
    if (type == "Polygon")
        return readPolygon(member("coordinates"), rings);
    if (type == "MultiPolygon")
        return readEach(member("coordinates"), rings, readPolygon);
    if (type == "GeometryCollection")
        return readEach(member("geometries"), rings, readGeometry);
    if (type == "FeatureCollection")
        return readEach(member("features"), rings, readGeometry);
    if (type == "Feature")
        return member("geometry").is_null() || readGeometry(member("geometry"), rings);
    // Points and lines carry no area.
    return true;
}

double distanceToSegment(const Vector2 &p, const Vector2 &a, const Vector2 &b) {
    Vector2 ab(b.x - a.x, b.y - a.y), ap(p.x - a.x, p.y - a.y);
    double length = ab.lengthSquared();
    // Clamping keeps the nearest point on the segment: from (5, 0) to the segment (0, 0)-(2, 0), t
    // is 2.5, cut to 1, and the distance is 3, not 0. A segment of no length counts as its point
    // a.
    double t = length > 0 ? std::clamp(ap.dot(ab) / length, 0.0, 1.0) : 0.0;
    return Vector2(ap.x - ab.x * t, ap.y - ab.y * t).length();
}

// A cell whose rings all run along its edges is land or water throughout: water when an odd number
// of them cover it whole. Otherwise (or when a ring covers part of it) it has a coast.
std::optional<NodeKind> uniformKind(const std::vector<CoastRing> &rings, const CoastRect &cell) {
    if (rings.empty())
        return NodeKind::land;
    const double area = cell.width() * cell.height();
    int whole = 0;
    for (const CoastRing &ring : rings) {
        for (const Vector2 &p : ring)
            if (p.x != cell.minX && p.x != cell.maxX && p.y != cell.minY && p.y != cell.maxY)
                return std::nullopt;
        // Points on the edges alone prove nothing, since a ring may cut off a corner: a triangle
        // over half the cell makes it a coast. The tiny margins let rounding errors pass as
        // nothing or as the whole.
        double covered = std::abs(doubleArea(ring)) / 2;
        if (covered > area * (1 - 1e-9))
            ++whole;
        else if (covered > area * 1e-9)
            return std::nullopt;
    }
    return whole % 2 ? NodeKind::water : NodeKind::land;
}

void appendLeafGeometry(const std::vector<CoastRing> &rings, const CoastRect &cell,
                        std::vector<uint32_t> &geometry) {
    const std::size_t countAt = geometry.size();
    // The count is not known until degenerate rings are dropped, so a zero holds its place and
    // rises with each ring kept.
    geometry.push_back(0);
    for (const CoastRing &ring : rings) {
        const std::size_t pointsAt = geometry.size();
        geometry.push_back(0);
        for (const Vector2 &p : ring) {
            auto q = [](double t) {
                return uint32_t(std::lround(std::clamp(t, 0.0, 1.0) * CoastlineIndex::QUANTUM));
            };
            // A point halfway across on the top edge becomes 32768 << 16 | 0, as 32767.5 rounds
            // up.
            uint32_t word = q((p.x - cell.minX) / cell.width()) << 16 | q((p.y - cell.minY) / cell.height());
            // Neighbours that round to the same word are merged. At a ring's first point, back()
            // is still the placeholder 0, which equals the word of the cell's top-left corner, so
            // the size test comes first.
            if (geometry.size() == pointsAt + 1 || geometry.back() != word)
                geometry.push_back(word);
        }
        std::size_t points = geometry.size() - pointsAt - 1;
        // Rounding can also bring the last point onto the first. Points A, B, A shrink to two
        // here, and the ring is then taken out again, placeholder included.
        if (points >= 2 && geometry.back() == geometry[pointsAt + 1])
            geometry.pop_back(), --points;
        if (points < 3) {
            geometry.resize(pointsAt);
            continue;
        }
        geometry[pointsAt] = uint32_t(points);
        ++geometry[countAt];
    }
}

// Builds one tree, depth first. An instance is good for one build, which moves tree_ out, and the
// band must outlive it.
class TreeBuilder {
public:
    explicit TreeBuilder(const CoastlineIndex::Band &band) : band_(band) {}

    CoastlineIndex::Tree build(std::vector<CoastRing> rings) {
        tree_.nodes.resize(1);
        buildNode(0, 0, {0, 0, 1, 1}, rings);
        return std::move(tree_);
    }

private:
    const CoastlineIndex::Band &band_;
    CoastlineIndex::Tree tree_;

    void buildNode(uint32_t index, int level, const CoastRect &cell, const std::vector<CoastRing> &rings) {
        if (auto kind = uniformKind(rings, cell)) {
            tree_.nodes[index] = {*kind, 0};
            return;
        }
        std::size_t points = 0;
        for (const CoastRing &ring : rings)
            points += ring.size();
        // A coast cell above minLevel is split however few its points, as its coordinate steps
        // would be too coarse; at maxLevel it becomes a leaf however many it has.
        if ((points <= CoastlineIndexBuilder::MAX_LEAF_POINTS && level >= band_.minLevel) ||
            level >= band_.maxLevel) {
            tree_.nodes[index] = {NodeKind::coast, uint32_t(tree_.geometry.size())};
            appendLeafGeometry(rings, cell, tree_.geometry);
            return;
        }
        // All four children are allocated before the first is built, so they stay adjacent and
        // each payload points forward, as isWellFormed demands. Nodes are reached by index because
        // resizing may move them.
        const auto first = uint32_t(tree_.nodes.size());
        tree_.nodes[index] = {NodeKind::split, first};
        tree_.nodes.resize(first + 4);
        auto parts = CoastlineIndex::quarters(cell);
        for (uint32_t i = 0; i < 4; ++i) {
            std::vector<CoastRing> inside;
            for (const CoastRing &ring : rings) {
                CoastRect bounds = boundsOf(ring);
                if (!bounds.overlaps(parts[i]))
                    continue;
                bool whole = bounds.minX >= parts[i].minX && bounds.maxX <= parts[i].maxX &&
                             bounds.minY >= parts[i].minY && bounds.maxY <= parts[i].maxY;
                CoastRing clipped = whole ? ring : clipRing(ring, parts[i]);
                if (clipped.size() >= 3)
                    inside.push_back(std::move(clipped));
            }
            buildNode(first + i, level + 1, parts[i], inside);
        }
    }
};

} // namespace

std::optional<std::vector<CoastRing>> CoastlineIndexBuilder::readGeoJSON(std::string_view text,
                                                                         std::string &error) {
    // The last argument turns exceptions off: bad text comes back as a discarded value.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    std::vector<CoastRing> rings;
    if (!readGeometry(json, rings)) {
        error = "not GeoJSON polygons";
        return std::nullopt;
    }
    return rings;
}

CoastRing CoastlineIndexBuilder::simplify(const CoastRing &ring, double tolerance) {
    if (tolerance <= 0 || ring.size() < 4)
        return ring;
    CoastRect bounds = boundsOf(ring);
    if (bounds.width() < tolerance && bounds.height() < tolerance)
        return {};
    // Split the ring at the point farthest from its first, then simplify each half as a line.
    std::size_t far = 0;
    for (std::size_t i = 1; i < ring.size(); ++i)
        if (ring[0].distance(ring[i]) > ring[0].distance(ring[far]))
            far = i;
    // Index ring.size() stands for the first point again. With 10 points and far = 4, the halves
    // run from 0 to 4 and from 4 to 10, where 10 wraps to 0.
    std::vector<bool> keep(ring.size() + 1, false);
    keep[0] = keep[far] = keep[ring.size()] = true;
    auto at = [&](std::size_t i) -> const Vector2 & {
        return ring[i % ring.size()];
    };
    // An explicit stack, so that a long coastline cannot exhaust the call stack.
    std::vector<std::pair<std::size_t, std::size_t>> stack = {{0, far}, {far, ring.size()}};
    while (!stack.empty()) {
        auto [first, last] = stack.back();
        stack.pop_back();
        double farthest = 0;
        std::size_t split = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            double d = distanceToSegment(at(i), at(first), at(last));
            if (d > farthest)
                farthest = d, split = i;
        }
        if (farthest > tolerance) {
            keep[split] = true;
            stack.emplace_back(first, split);
            stack.emplace_back(split, last);
        }
    }
    CoastRing simplified;
    for (std::size_t i = 0; i < ring.size(); ++i)
        if (keep[i])
            simplified.push_back(ring[i]);
    // A thin ring can shrink to its two end points, which enclose nothing.
    return simplified.size() >= 3 ? simplified : CoastRing{};
}

CoastlineIndex CoastlineIndexBuilder::build(const std::vector<CoastRing> &seas) {
    std::vector<CoastlineIndex::Tree> trees;
    for (const auto &band : CoastlineIndex::BANDS) {
        std::vector<CoastRing> rings;
        // Each band starts from the full rings, not from another band's, so errors do not add up.
        for (const CoastRing &ring : seas)
            if (CoastRing simplified = simplify(ring, band.tolerance()); simplified.size() >= 3)
                rings.push_back(std::move(simplified));
        trees.push_back(TreeBuilder(band).build(std::move(rings)));
    }
    return CoastlineIndex(std::move(trees));
}

} // namespace qz
