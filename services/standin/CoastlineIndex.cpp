/*
 * Turns a binary coastline file into one quadtree of land, water and coast cells per zoom band,
 * writes such trees back out, and answers which sea rings cross an area. parse reads the header
 * and trees through WordReader and has isWellFormed check each tree once, so that collect can
 * later follow payloads into nodes and geometry without bounds checks. waterRings picks the band
 * for a zoom and has collect descend from node 0. serialize and parse must agree word for word,
 * since parse refuses a file with bytes left over.
 */
#include "CoastlineIndex.h"

#include "SharedSourceFile.h"

#include <algorithm>
#include <cstring>

namespace qz {
namespace {

// Little-endian words, read with every bound checked.
class WordReader {
public:
    explicit WordReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    std::optional<uint32_t> word() {
        // at_ never passes the end, so the subtraction cannot wrap below zero.
        if (bytes_.size() - at_ < 4)
            return std::nullopt;
        uint32_t value = uint32_t(bytes_[at_]) | uint32_t(bytes_[at_ + 1]) << 8 |
                         uint32_t(bytes_[at_ + 2]) << 16 | uint32_t(bytes_[at_ + 3]) << 24;
        at_ += 4;
        return value;
    }
    bool words(std::vector<uint32_t> &out, uint32_t count) {
        // Refusing here, before the resize, means a damaged count never leads to a huge
        // allocation; dividing the bytes left avoids a product that could overflow.
        if ((bytes_.size() - at_) / 4 < count)
            return false;
        out.resize(count);
        for (uint32_t &value : out)
            value = *word();
        return true;
    }
    std::size_t remaining() const { return bytes_.size() - at_; }
    // Unlike word and words, this checks nothing: the caller must have compared count with
    // remaining first.
    std::span<const uint8_t> take(std::size_t count) {
        auto part = bytes_.subspan(at_, count);
        at_ += count;
        return part;
    }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

void putWord(std::vector<uint8_t> &out, uint32_t value) {
    // Lowest byte first, so 0x01020304 goes out as 04 03 02 01, the order from which word puts it
    // together again.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

// Deeper cells than this are narrower than a double can tell apart.
constexpr uint8_t MAX_DEPTH = 40;

// Whether every coast leaf's geometry lies within the words and every split points forward to
// four nodes that exist, no deeper than MAX_DEPTH, so that walking the tree can neither leave it
// nor loop nor recurse without end.
bool isWellFormed(const CoastlineIndex::Tree &tree) {
    const auto &geometry = tree.geometry;
    // The longest path that leads to each node. Parents come before their children, so a node's
    // depth is final by the time the loop reaches it.
    std::vector<uint8_t> depth(tree.nodes.size(), 0);
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const auto &node = tree.nodes[i];
        switch (node.kind) {
        case CoastlineIndex::NodeKind::land:
        case CoastlineIndex::NodeKind::water:
            break;
        case CoastlineIndex::NodeKind::split:
            // The size test has to come before the subtraction, which would wrap for fewer than
            // four nodes. With 9 nodes the last valid payload is 5, giving children 5 to 8.
            if (node.payload <= i || tree.nodes.size() < 4 || node.payload > tree.nodes.size() - 4 ||
                depth[i] >= MAX_DEPTH)
                return false;
            for (uint32_t c = 0; c < 4; ++c)
                depth[node.payload + c] = std::max<uint8_t>(depth[node.payload + c], depth[i] + 1);
            break;
        case CoastlineIndex::NodeKind::coast: {
            std::size_t at = node.payload;
            if (at >= geometry.size())
                return false;
            uint32_t rings = geometry[at++];
            for (uint32_t r = 0; r < rings; ++r) {
                // A ring of 3 points whose count is at word 5 needs words 6 to 8, so at least 9
                // words: 9 - 5 - 1 = 3.
                if (at >= geometry.size() || geometry[at] > geometry.size() - at - 1)
                    return false;
                at += 1 + geometry[at];
            }
            break;
        }
        // parse casts raw words to NodeKind, so unknown values get this far and are refused here.
        default:
            return false;
        }
    }
    return !tree.nodes.empty();
}

} // namespace

std::array<CoastRect, 4> CoastlineIndex::quarters(const CoastRect &cell) {
    double midX = (cell.minX + cell.maxX) / 2, midY = (cell.minY + cell.maxY) / 2;
    return {{{cell.minX, cell.minY, midX, midY},
             {midX, cell.minY, cell.maxX, midY},
             {cell.minX, midY, midX, cell.maxY},
             {midX, midY, cell.maxX, cell.maxY}}};
}

// The band up to zoom 7 gives 0.25 / (256 * 128), about 7.6e-6 of the world's width. The test for
// 99 also keeps the shift within an int.
double CoastlineIndex::Band::tolerance() const {
    // The last band keeps the source's every point.
    return maxZoom >= 99 ? 0.0 : 0.25 / (256.0 * double(1 << maxZoom));
}

// Nothing is checked here: there must be one tree per entry of BANDS, in that order, each with a
// root at node 0, because waterRings indexes them by band.
CoastlineIndex::CoastlineIndex(std::vector<Tree> trees) : trees_(std::move(trees)) {}

std::shared_ptr<const CoastlineIndex> CoastlineIndex::load(const std::filesystem::path &path) {
    return loadSharedSourceFile<CoastlineIndex>(
        path, [](const std::vector<uint8_t> &bytes) { return parse(bytes); });
}

std::optional<CoastlineIndex> CoastlineIndex::parse(std::span<const uint8_t> bytes) {
    WordReader reader(bytes);
    if (reader.remaining() < sizeof(MAGIC) ||
        std::memcmp(reader.take(sizeof(MAGIC)).data(), MAGIC, sizeof(MAGIC)))
        return std::nullopt;
    auto version = reader.word();
    auto bandCount = reader.word();
    // An optional without a value differs from every number, so a file cut short here is refused
    // too.
    if (version != FORMAT_VERSION || bandCount != BANDS.size())
        return std::nullopt;
    std::vector<Tree> trees(BANDS.size());
    for (Tree &tree : trees) {
        auto nodeCount = reader.word();
        auto geometryCount = reader.word();
        std::vector<uint32_t> nodeWords;
        // A node takes two words, so the count is held to an eighth of the bytes left before it is
        // doubled in 32 bits.
        if (!nodeCount || !geometryCount || *nodeCount > reader.remaining() / 8 ||
            !reader.words(nodeWords, *nodeCount * 2) || !reader.words(tree.geometry, *geometryCount))
            return std::nullopt;
        tree.nodes.resize(*nodeCount);
        for (std::size_t i = 0; i < tree.nodes.size(); ++i)
            tree.nodes[i] = {NodeKind(nodeWords[2 * i]), nodeWords[2 * i + 1]};
        if (!isWellFormed(tree))
            return std::nullopt;
    }
    if (reader.remaining() != 0)
        return std::nullopt;
    return CoastlineIndex(std::move(trees));
}

std::vector<uint8_t> CoastlineIndex::serialize() const {
    std::vector<uint8_t> out(MAGIC, MAGIC + sizeof(MAGIC));
    putWord(out, FORMAT_VERSION);
    putWord(out, uint32_t(trees_.size()));
    for (const Tree &tree : trees_) {
        putWord(out, uint32_t(tree.nodes.size()));
        putWord(out, uint32_t(tree.geometry.size()));
        for (const Node &node : tree.nodes) {
            putWord(out, uint32_t(node.kind));
            putWord(out, node.payload);
        }
        for (uint32_t word : tree.geometry)
            putWord(out, word);
    }
    return out;
}

std::vector<CoastRing> CoastlineIndex::waterRings(int zoom, const CoastRect &area) const {
    std::vector<CoastRing> rings;
    if (!coversZoom(zoom))
        return rings;
    std::size_t band = 0;
    // Zoom 9 stops at the second band, as 9 >= 8 but 9 < 11; zooms from 11 up stay in the last.
    while (band + 1 < BANDS.size() && zoom >= BANDS[band + 1].minZoom)
        ++band;
    collect(trees_[band], 0, {0, 0, 1, 1}, area, rings);
    return rings;
}

void CoastlineIndex::collect(const Tree &tree, uint32_t index, const CoastRect &cell, const CoastRect &area,
                             std::vector<CoastRing> &rings) const {
    if (!cell.overlaps(area))
        return;
    const Node &node = tree.nodes[index];
    switch (node.kind) {
    case NodeKind::land:
        return;
    case NodeKind::water:
        rings.push_back(
            {{cell.minX, cell.minY}, {cell.maxX, cell.minY}, {cell.maxX, cell.maxY}, {cell.minX, cell.maxY}});
        return;
    case NodeKind::split: {
        auto parts = quarters(cell);
        for (uint32_t i = 0; i < 4; ++i)
            collect(tree, node.payload + i, parts[i], area, rings);
        return;
    }
    case NodeKind::coast: {
        const uint32_t *word = tree.geometry.data() + node.payload;
        uint32_t ringCount = *word++;
        // x sits in the high 16 bits and y in the low. 0 gives the cell's minimum edge and 65535
        // its maximum, so the parts of neighbouring cells meet on the edge they share.
        double scaleX = cell.width() / QUANTUM, scaleY = cell.height() / QUANTUM;
        for (uint32_t r = 0; r < ringCount; ++r) {
            uint32_t points = *word++;
            CoastRing &ring = rings.emplace_back();
            ring.reserve(points);
            for (uint32_t p = 0; p < points; ++p, ++word)
                ring.emplace_back(cell.minX + (*word >> 16) * scaleX, cell.minY + (*word & 0xffff) * scaleY);
        }
        return;
    }
    }
}

} // namespace qz
