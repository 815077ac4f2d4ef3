/*
 * Parses AC3D text into a flat list of objects and turns their polygons into triangles with
 * normals and texture coordinates. Text goes from read to parse, where a recursive parser walks
 * the object tree line by line and stores each object's vertices already transformed by its own
 * and its ancestors' placements. The parser's methods share one cursor and one token list, which
 * always describe the line read last, so values must be taken before the next line is fetched. Any
 * syntax error is thrown as an exception inside the parser and becomes an error string in parse.
 * triangulate is a separate second step that works on the finished model.
 */
#include "AC3DReader.h"

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace qz::models {

namespace {

// Thrown by Parser::fail and caught in AC3DReader::parse, so it does not leave this file.
struct ParseError {
    std::size_t line;
    std::string message;
};

// Rotation (row-major) and translation of an object relative to the file.
struct Placement {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vector3 translation;

    Vector3 rotate(Vector3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Vector3 apply(Vector3 v) const { return rotate(v) + translation; }
    // This placement inside parent.
    Placement then(const Placement &parent) const {
        // The product is parent times own, so a point is turned by this placement first and by the
        // parent after. The own translation goes through the parent as a point: with a parent that
        // turns x to y and moves by (1, 0, 0), a child at (0, 2, 0) lands at (-2, 0, 0) + (1, 0,
        // 0) = (-1, 0, 0).
        Placement result;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                result.m[r][c] =
                    parent.m[r][0] * m[0][c] + parent.m[r][1] * m[1][c] + parent.m[r][2] * m[2][c];
        result.translation = parent.apply(translation);
        return result;
    }
};

class Parser {
public:
    // Keeps only a view, so the characters must outlive the parser.
    explicit Parser(std::string_view text) : text(text) {}

    // Materials have to precede the objects that use them, because surface checks each index
    // against the materials read so far. Each OBJECT at this level starts from the identity
    // placement; its descendants are consumed inside object.
    ACModel parseFile() {
        if (!nextLine() || tokens.empty() || tokens[0].rfind("AC3D", 0) != 0)
            fail("not an AC3D file");
        ACModel model;
        while (nextLine()) {
            if (tokens.empty())
                continue;
            if (tokens[0] == "MATERIAL")
                model.materials.push_back(material());
            else if (tokens[0] == "OBJECT")
                object(model, Placement{});
            else
                fail("unexpected '" + tokens[0] + "'");
        }
        return model;
    }

    std::size_t lineNumber = 0;

private:
    std::string_view text;
    std::size_t position = 0;
    std::vector<std::string> tokens;

    [[noreturn]] void fail(const std::string &message) const { throw ParseError{lineNumber, message}; }

    // Replaces tokens with those of the next line, leaving them empty for a blank one. A last line
    // without a newline puts position one past the end of the text, hence the >= test; at the end,
    // tokens keep their old content.
    bool nextLine() {
        if (position >= text.size())
            return false;
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;
        split(line);
        return true;
    }

    bool nextContentLine() {
        do {
            if (!nextLine())
                return false;
        } while (tokens.empty());
        return true;
    }

    void requireLine(const char *what) {
        if (!nextContentLine())
            fail(std::string("file ends before ") + what);
    }

    // Carriage returns count as blanks, so CRLF files give the same tokens. Quotes are dropped and
    // protect blanks: name "left wing" gives the two tokens name and left wing, and "" gives one
    // empty token. A quote inside a bare word stays part of it.
    void split(std::string_view line) {
        tokens.clear();
        std::size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '"') {
                std::size_t close = line.find('"', i + 1);
                if (close == std::string_view::npos)
                    fail("unterminated string");
                tokens.emplace_back(line.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                std::size_t start = i;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                    ++i;
                tokens.emplace_back(line.substr(start, i - start));
            }
        }
    }

    // The whole token must be consumed, so 1.5x fails instead of reading as 1.5, and infinities
    // and NaN are refused.
    double number(std::size_t index) const {
        if (index >= tokens.size())
            fail("missing number");
        const std::string &token = tokens[index];
        char *end = nullptr;
        double value = std::strtod(token.c_str(), &end);
        if (end == token.c_str() || *end != '\0' || !std::isfinite(value))
            fail("bad number '" + token + "'");
        return value;
    }

    // Accepts any spelling of a whole number from 0 to limit, such as 3 or 3.0. A negative limit
    // refuses every value, which is how a surface ref fails in an object without vertices.
    int count(std::size_t index, long limit) const {
        double value = number(index);
        if (value < 0 || value > double(limit) || value != std::floor(value))
            fail("bad count '" + tokens[index] + "'");
        return int(value);
    }

    std::string string(std::size_t index) const {
        if (index >= tokens.size())
            fail("missing value");
        return tokens[index];
    }

    ACMaterial material() {
        ACMaterial m;
        m.name = string(1);
        // Moves one token at a time, not key by key, so unknown keys and their values are passed
        // over without knowing how many values they have.
        for (std::size_t i = 2; i + 1 < tokens.size(); ++i) {
            if (tokens[i] == "rgb")
                m.rgb = {number(i + 1), number(i + 2), number(i + 3)};
            else if (tokens[i] == "trans")
                m.transparency = number(i + 1);
        }
        return m;
    }

    // Counts characters, not lines, because the block may contain newlines or text that looks like
    // keywords. For length 5 and the text ab, newline, cd, one newline is counted inside the block
    // and one for the rest of its last line, which keeps later error messages on the right line.
    void skipData(int length) {
        // The data block starts on the next line and may span lines.
        std::size_t end = std::min(text.size(), position + std::size_t(length));
        for (std::size_t i = position; i < end; ++i)
            if (text[i] == '\n')
                ++lineNumber;
        position = end;
        std::size_t lineEnd = text.find('\n', position);
        position = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        ++lineNumber;
    }

    // Called with the OBJECT line already consumed. Attributes collect until kids, which closes
    // the object: only then are the vertices transformed, so rot and loc may stand before or after
    // numvert. numvert must come before numsurf, since refs are checked against the vertices read
    // so far. Parents are stored before their children.
    void object(ACModel &model, const Placement &parent) {
        ACObject object;
        Placement local;
        std::vector<Vector3> localVertices;
        while (true) {
            requireLine("the object's kids");
            // A reference into tokens: once a branch reads further lines it no longer holds this
            // keyword.
            const std::string &key = tokens[0];
            if (key == "name") {
                object.name = string(1);
            } else if (key == "data") {
                skipData(count(1, long(text.size())));
            } else if (key == "texture") {
                object.texture = string(1);
            } else if (key == "texrep") {
                object.texrep = {number(1), number(2)};
            } else if (key == "texoff") {
                object.texoff = {number(1), number(2)};
            } else if (key == "rot") {
                for (std::size_t i = 0; i < 9; ++i)
                    local.m[i / 3][i % 3] = number(i + 1);
            } else if (key == "loc") {
                local.translation = {number(1), number(2), number(3)};
            } else if (key == "crease") {
                object.crease = number(1);
            } else if (key == "numvert") {
                int n = count(1, 10'000'000);
                localVertices.reserve(std::size_t(n));
                for (int i = 0; i < n; ++i) {
                    requireLine("all vertices");
                    localVertices.push_back({number(0), number(1), number(2)});
                }
            } else if (key == "numsurf") {
                int n = count(1, 10'000'000);
                for (int i = 0; i < n; ++i)
                    object.surfaces.push_back(
                        surface(int(localVertices.size()), int(model.materials.size())));
            } else if (key == "kids") {
                int kids = count(1, 1'000'000);
                Placement placement = local.then(parent);
                for (const Vector3 &v : localVertices)
                    object.vertices.push_back(placement.apply(v));
                model.objects.push_back(std::move(object));
                for (int i = 0; i < kids; ++i) {
                    // Exporters sometimes count one kid too many at the end of the file.
                    if (!nextContentLine())
                        return;
                    if (tokens[0] != "OBJECT")
                        fail("expected OBJECT");
                    // The qualifier is needed because the local variable object hides the method.
                    this->object(model, placement);
                }
                return;
            } else if (key != "url" && key != "subdiv" && key != "hidden" && key != "locked" &&
                       key != "folded") {
                fail("unexpected '" + key + "'");
            }
        }
    }

    ACSurface surface(int vertexCount, int materialCount) {
        requireLine("the surface");
        if (tokens[0] != "SURF")
            fail("expected SURF");
        ACSurface surface;
        // Base 0 lets the prefix choose the radix: 0x30 reads as 48, a smooth, two-sided polygon.
        surface.flags = unsigned(std::strtoul(string(1).c_str(), nullptr, 0));
        while (true) {
            requireLine("the surface's refs");
            if (tokens[0] == "mat") {
                // Without materials the limit is 0, so index 0 still passes; a surface's material
                // does not prove that the model has one.
                surface.material = count(1, materialCount > 0 ? materialCount - 1 : 0);
            } else if (tokens[0] == "refs") {
                // refs ends the surface, so mat has to come before it. refs and uvs grow together
                // and stay equally long, with a zero uv where a line lacks the two coordinates.
                int n = count(1, 1'000'000);
                for (int i = 0; i < n; ++i) {
                    requireLine("all refs");
                    int ref = count(0, vertexCount - 1);
                    surface.refs.push_back(ref);
                    surface.uvs.push_back(tokens.size() >= 3 ? Vector2{number(1), number(2)} : Vector2{});
                }
                return surface;
            } else {
                fail("unexpected '" + tokens[0] + "' in a surface");
            }
        }
    }
};

// Newell's normal of a polygon: robust for any planar outline, its length is twice the area.
Vector3 newellNormal(const std::vector<Vector3> &points) {
    // The modulo closes the outline with an edge from the last point to the first. A unit square
    // counter-clockwise in the xy plane sums to (0, 0, 2), so the normal faces the side from which
    // the outline runs counter-clockwise.
    Vector3 n;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vector3 &a = points[i], &b = points[(i + 1) % points.size()];
        n += Vector3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    return n;
}

// Ear clipping in the plane of the polygon; corner indices into points, counter-clockwise about normal.
std::vector<std::array<int, 3>> clipEars(const std::vector<Vector3> &points, Vector3 normal) {
    Vector3 u = (std::abs(normal.x) < 0.9 ? Vector3::unitX() : Vector3::unitY()).cross(normal).normalized();
    Vector3 v = normal.normalized().cross(u);
    std::vector<Vector2> flat;
    for (const Vector3 &p : points)
        flat.push_back({p.dot(u), p.dot(v)});
    std::vector<int> remaining(points.size());
    for (std::size_t i = 0; i < remaining.size(); ++i)
        remaining[i] = int(i);
    std::vector<std::array<int, 3>> triangles;
    auto inside = [&](Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
        // Expects a, b, c counter-clockwise. Points on an edge count as inside, so a corner
        // touching the candidate ear also blocks it.
        return (b - a).cross(p - a) >= 0 && (c - b).cross(p - b) >= 0 && (a - c).cross(p - c) >= 0;
    };
    std::size_t guard = 0;
    // Each successful pass cuts one corner and a pass without an ear stops the loop. With the
    // closing fan, n corners give n - 2 triangles: a pentagon loses two ears and leaves one
    // triangle.
    while (remaining.size() > 3 && guard < remaining.size()) {
        std::size_t n = remaining.size();
        bool clipped = false;
        for (std::size_t i = 0; i < n && !clipped; ++i) {
            int ia = remaining[(i + n - 1) % n], ib = remaining[i], ic = remaining[(i + 1) % n];
            Vector2 a = flat[std::size_t(ia)], b = flat[std::size_t(ib)], c = flat[std::size_t(ic)];
            // A reflex or straight corner cannot be an ear; cutting it would add area outside the
            // outline or a triangle of no area.
            if ((b - a).cross(c - b) <= 0)
                continue;
            bool empty = true;
            for (int other : remaining)
                if (other != ia && other != ib && other != ic && inside(flat[std::size_t(other)], a, b, c))
                    empty = false;
            if (empty) {
                triangles.push_back({ia, ib, ic});
                remaining.erase(remaining.begin() + long(i));
                clipped = true;
            }
        }
        guard = clipped ? 0 : guard + 1;
        if (!clipped)
            break;
    }
    // What is left (a triangle, or a degenerate outline no ear fits) closes as a fan.
    for (std::size_t i = 1; i + 1 < remaining.size(); ++i)
        triangles.push_back({remaining[0], remaining[i], remaining[i + 1]});
    return triangles;
}

struct Face {
    int material;
    std::array<int, 3> refs;
    std::array<Vector2, 3> uvs;
    Vector3 normal; // unit
    bool smooth, twoSided;
};

// Works in two passes, because a smooth corner needs the normals of all faces around its vertex
// before the first triangle can be written.
void appendObjectTriangles(const ACObject &object, std::size_t objectIndex, std::vector<ACTriangle> &out) {
    std::vector<Face> faces;
    for (const ACSurface &surface : object.surfaces) {
        if (!surface.isPolygon() || surface.refs.size() < 3)
            continue;
        std::vector<Vector3> points;
        for (int ref : surface.refs)
            points.push_back(object.vertices[std::size_t(ref)]);
        Vector3 normal = newellNormal(points);
        // An outline of practically no area has no usable direction and is dropped.
        if (normal.length() < 1e-12)
            continue;
        for (const auto &corners : clipEars(points, normal)) {
            Face face{surface.material,    {}, {}, normal.normalized(), surface.isSmooth(),
                      surface.isTwoSided()};
            for (int k = 0; k < 3; ++k) {
                // The corners index the polygon's own outline; refs translates them to object
                // vertices, which smoothing needs to find shared ones.
                face.refs[std::size_t(k)] = surface.refs[std::size_t(corners[std::size_t(k)])];
                Vector2 uv = surface.uvs[std::size_t(corners[std::size_t(k)])];
                face.uvs[std::size_t(k)] = object.texoff + uv * object.texrep;
            }
            faces.push_back(face);
        }
    }
    // Faces are neighbours only if they use the same vertex index; separate vertices at equal
    // positions are not smoothed together.
    std::vector<std::vector<std::size_t>> facesOfVertex(object.vertices.size());
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (int ref : faces[f].refs)
            facesOfVertex[std::size_t(ref)].push_back(f);
    // A smaller angle has a larger cosine, hence the >= below. At the default 61 degrees the bound
    // is about 0.485: faces 45 degrees apart (0.707) blend, faces at a right angle (0) keep a hard
    // edge.
    double creaseCos = std::cos(object.crease * M_PI / 180);
    for (const Face &face : faces) {
        ACTriangle triangle{objectIndex, face.material, {}, {}, {}};
        for (std::size_t k = 0; k < 3; ++k) {
            int ref = face.refs[k];
            triangle.position[k] = object.vertices[std::size_t(ref)];
            triangle.uv[k] = face.uvs[k];
            Vector3 normal = face.normal;
            if (face.smooth) {
                normal = {};
                // Each neighbour is compared with this face, not with the sum so far, so one
                // vertex can get different normals on either side of a crease. A neighbour's own
                // smooth flag is not consulted.
                for (std::size_t other : facesOfVertex[std::size_t(ref)])
                    if (faces[other].normal.dot(face.normal) >= creaseCos)
                        normal += faces[other].normal;
                normal = normal.normalized();
            }
            triangle.normal[k] = normal;
        }
        out.push_back(triangle);
        if (face.twoSided) {
            ACTriangle back = triangle;
            // Swapping two corners reverses the winding. The normals are negated and follow the
            // same swap, so corner 1 takes the negative of the front's normal 2.
            std::swap(back.position[1], back.position[2]);
            std::swap(back.uv[1], back.uv[2]);
            back.normal[0] = -triangle.normal[0];
            back.normal[1] = -triangle.normal[2];
            back.normal[2] = -triangle.normal[1];
            out.push_back(back);
        }
    }
}

} // namespace

AC3DReader::Result AC3DReader::read(const std::string &path) {
    // Binary mode leaves the bytes unchanged, so the lengths on data lines match what the parser
    // counts.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {std::nullopt, path + ": cannot open"};
    std::ostringstream contents;
    contents << file.rdbuf();
    return parse(contents.str(), path);
}

// The result holds either a model or an error, never a partly read model.
AC3DReader::Result AC3DReader::parse(std::string_view text, const std::string &fileName) {
    Parser parser(text);
    try {
        return {parser.parseFile(), {}};
    } catch (const ParseError &error) {
        return {std::nullopt, fileName + ":" + std::to_string(error.line) + ": " + error.message};
    }
}

// Relies on what parse guarantees: refs within the object's vertices and one uv per ref. A model
// built by other means must keep both, as neither is checked here.
std::vector<ACTriangle> AC3DReader::triangulate(const ACModel &model) {
    std::vector<ACTriangle> triangles;
    for (std::size_t i = 0; i < model.objects.size(); ++i)
        appendObjectTriangles(model.objects[i], i, triangles);
    return triangles;
}

} // namespace qz::models
