/*
 * Keeps tiles in a doubly linked list, threaded through the tiles themselves, from most to least
 * recently used. Marking moves a tile to the head; trimming frees from the tail and stops at the
 * boundary set at the start of the selection.
 */
#include "Tiles/MapTileReplacementQueue.h"

#include "Map.h"
#include "Tiles/MapTile.h"
#include "Tiles/MapTileQuadtree.h"

namespace qz {

void MapTileReplacementQueue::markTileRendered(const std::shared_ptr<MapTile> &tile) {
    if (tile == head_) {
        // A boundary tile that is used again no longer belongs to the older frames, so the
        // boundary moves one step towards the tail.
        if (tile == lastBeforeStartOfFrame_)
            lastBeforeStartOfFrame_ = tile->replacementNext();
        return;
    }
    // For a tile already in the list, remove takes this increment back, so count_ changes only for
    // new ones.
    ++count_;
    if (!head_) {
        tile->setReplacementPrev(nullptr);
        tile->setReplacementNext(nullptr);
        head_ = tile;
        tail_ = tile;
        return;
    }
    if (tile->replacementPrev() || tile->replacementNext())
        remove(tile);
    tile->setReplacementPrev(nullptr);
    tile->setReplacementNext(head_);
    head_->setReplacementPrev(tile);
    head_ = tile;
}

// The tile must be in the list, since count_ drops unconditionally.
void MapTileReplacementQueue::remove(const std::shared_ptr<MapTile> &tile) {
    if (tile == lastBeforeStartOfFrame_)
        lastBeforeStartOfFrame_ = tile->replacementNext();
    auto prev = tile->replacementPrev();
    auto next = tile->replacementNext();
    if (tile == head_)
        head_ = next;
    else if (prev)
        prev->setReplacementNext(next);
    if (tile == tail_)
        tail_ = prev;
    else if (next)
        next->setReplacementPrev(prev);
    tile->setReplacementPrev(nullptr);
    tile->setReplacementNext(nullptr);
    --count_;
}

void MapTileReplacementQueue::trimTiles(std::size_t maximumTiles) {
    std::shared_ptr<MapTile> current = tail_;
    while (lastBeforeStartOfFrame_ && count_ > maximumTiles && current) {
        const bool wasLastBeforeStartOfFrame = current == lastBeforeStartOfFrame_;
        // Read before remove, which clears the links.
        std::shared_ptr<MapTile> previous = current->replacementPrev();
        current->freeResources();
        remove(current);
        map_.tileQuadtree()->removeTile(current->coord());
        current = previous;
        // Tiles ahead of the boundary were used in this selection and stay, even if more than
        // maximumTiles remain.
        if (wasLastBeforeStartOfFrame)
            break;
    }
}

} // namespace qz
