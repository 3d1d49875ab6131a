/*
 * Computes control rectangles from attachments of their edges to the parent or to other items.
 * Attach calls and SetItemRect describe the items, Resolve turns reference ids into indices and
 * measures missing offsets from the current rectangles, and Layout then recomputes all edges for a
 * new parent size. Compute works on newRect and repeats passes until each edge has the edges it
 * depends on; Layout copies the results to rect only when all are placed. Changing attachments or
 * removing an item clears ready_, and Layout refuses to work until Resolve has succeeded again.
 */
#include "post/ZQPostGen/AttachLayout.h"

#include <cstddef>

using std::size_t;

namespace {

enum Edge { kTop = 0, kLeft = 1, kRight = 2, kBottom = 3 };
// Flag bits of edges already placed, indexed by Edge; the two free flags lie above them so both
// fit in one word.
constexpr int32_t kEdgeBit[4] = {1, 2, 4, 8};
constexpr int32_t kAllEdges = 15;
constexpr int32_t kVerticalFree = 0x10;
constexpr int32_t kHorizontalFree = 0x20;
constexpr int kMaxPasses = 10000;

int32_t &edgeOf(AttachRect &r, int edge) {
  switch (edge) {
    case kTop: return r.top;
    case kLeft: return r.left;
    case kRight: return r.right;
    default: return r.bottom;
  }
}
int32_t edgeOf(const AttachRect &r, int edge) { return edgeOf(const_cast<AttachRect &>(r), edge); }

bool vertical(int edge) { return edge == kTop || edge == kBottom; }
// Relies on the Edge numbering: top 0 pairs with bottom 3, left 1 with right 2.
int opposite(int edge) { return 3 - edge; }
// The reference edge a facing attachment follows: top to bottom, left to right and back.
int facing(int edge) { return 3 - edge; }
bool usesRef(int32_t kind) { return kind == AttachOtherFacing || kind == AttachOtherSame || kind == AttachOtherFraction; }

// An axis without attachments has both its edges done from the start, so the item keeps its
// position and size there.
int32_t freeEdges(int32_t flags) {
  int32_t done = 0;
  if (flags & kVerticalFree) done |= kEdgeBit[kTop] | kEdgeBit[kBottom];
  if (flags & kHorizontalFree) done |= kEdgeBit[kLeft] | kEdgeBit[kRight];
  return done;
}

}  // namespace

int CAttachLayout::Find(int32_t id) const {
  for (size_t n = 0; n < items_.size(); ++n) {
    if (items_[n].id == id) return int(n);
  }
  return -1;
}

// The reference points into items_, so it is valid only until an item is added or removed.
LayoutItem &CAttachLayout::FindOrAdd(int32_t id) {
  int n = Find(id);
  if (n >= 0) return items_[size_t(n)];
  LayoutItem item;
  item.id = id;
  items_.push_back(item);
  return items_.back();
}

int CAttachLayout::AttachPairs(int32_t id, const int32_t *pairs, int count) {
  LayoutItem &item = FindOrAdd(id);
  // Offsets from an earlier call are forgotten and will be measured again unless given here;
  // kinds, fractions and reference ids stay until a pair overwrites them.
  for (int32_t &g : item.given) g = kAttachNotGiven;
  bool bad = false;
  for (int n = 0; n < count && !bad; ++n) {
    const int32_t key = pairs[2 * n];
    const int32_t value = pairs[2 * n + 1];
    if (key < TopKind || key > BottomRef) {
      bad = true;
      break;
    }
    // Keys run top, left, right, bottom within each group of four.
    const int group = (key - 1) / 4;
    // LeftOffset is 6: (6 - 1) / 4 = 1 picks the offsets and (6 - 1) % 4 = 1 the left edge.
    const int edge = (key - 1) % 4;
    int32_t *fields[4] = {item.kind, item.given, item.fraction, item.refId};
    fields[group][edge] = value;
  }
  for (int edge = 0; edge < 4 && !bad; ++edge) {
    if (usesRef(item.kind[edge])) {
      if (item.refId[edge] == 0) bad = true;
    } else {
      // Clears an id left from an earlier attachment, so it cannot come back if the kind changes
      // again without a new reference.
      item.refId[edge] = 0;
    }
  }
  if (bad) {
    // Pairs before the bad one are already stored, so the whole item goes, including its
    // rectangle.
    RemoveItem(id);
    return 0;
  }
  ready_ = false;
  return 1;
}

// Adds the item if the id is new. Offsets already measured stay as they are until the next
// Resolve.
int CAttachLayout::SetItemRect(int32_t id, const AttachRect &rect) {
  FindOrAdd(id).rect = rect;
  return 1;
}

int CAttachLayout::GetItemRect(int32_t id, AttachRect *out) const {
  int n = Find(id);
  if (n < 0) return 0;
  if (out) *out = items_[size_t(n)].rect;
  return 1;
}

int CAttachLayout::RemoveItem(int32_t id) {
  int n = Find(id);
  if (n >= 0) {
    items_.erase(items_.begin() + n);
    // Erasing shifts the later items, so the indices stored in ref no longer fit.
    ready_ = false;
  }
  return 1;
}

int CAttachLayout::Resolve() {
  ready_ = false;
  const int64_t W = layoutWidth_, H = layoutHeight_;
  for (LayoutItem &item : items_) {
    item.flags = 0;
    if (item.kind[kTop] == 0 && item.kind[kBottom] == 0) item.flags |= kVerticalFree;
    if (item.kind[kLeft] == 0 && item.kind[kRight] == 0) item.flags |= kHorizontalFree;
    for (int edge = 0; edge < 4; ++edge) {
      item.offset[edge] = item.given[edge];
      item.ref[edge] = -1;
      if (usesRef(item.kind[edge])) {
        // Indices are set for all items before any measuring, since an item may refer to one that
        // comes later in the list.
        item.ref[edge] = Find(item.refId[edge]);
        if (item.ref[edge] < 0) return 0;
      }
    }
  }
  // Measure the offsets not given, so that a layout at this size keeps every rectangle.
  for (LayoutItem &item : items_) {
    const AttachRect &c = item.rect;
    for (int edge = 0; edge < 4; ++edge) {
      if (item.given[edge] != kAttachNotGiven) continue;
      const bool v = vertical(edge);
      const int64_t parent = v ? H : W;
      const int32_t f = item.fraction[edge];
      const int32_t base = v ? fractionBaseY_ : fractionBaseX_;
      const int64_t own = edgeOf(c, edge);
      AttachRect r;
      if (item.ref[edge] >= 0) r = items_[size_t(item.ref[edge])].rect;
      const int64_t refNear = v ? r.top : r.left;
      const int64_t refFar = v ? r.bottom : r.right;
      const bool nearEdge = edge == kTop || edge == kLeft;
      int64_t m = 0;
      // Each case is the inverse of the formula in Compute, so both must change together. Near
      // means the parent side next to the edge: with W = 200 and right = 190, AttachParentNear
      // measures 10 and gives 290 at width 300. AttachParentFar measures 190 from the other side,
      // and the edge stays at 190.
      switch (item.kind[edge]) {
        case AttachParentNear: m = nearEdge ? own : parent - own; break;
        case AttachOtherFacing: m = nearEdge ? own - refFar : refNear - own; break;
        case AttachParentFar: m = nearEdge ? parent - own : own; break;
        case AttachOtherSame: m = nearEdge ? own - refNear : refFar - own; break;
        // Multiplies before dividing, as Compute does, so both round alike. Left 105 with f 50,
        // base 100 and W 200 gives 105 - 100 = 5; at width 300 the edge lands on 155.
        case AttachParentFraction: m = nearEdge ? own - f * parent / base : f * parent / base - own; break;
        // Depends on the size of the reference, not its position, and the offset has the same sign
        // for near and far edges.
        case AttachOtherFraction: m = own - (refFar - refNear) * f / base; break;
        default: m = 0; break;
      }
      item.offset[edge] = static_cast<int32_t>(m);
    }
  }
  // Has to be set before the trial run, because Layout returns 0 while it is false. The run finds
  // edges that can't be solved, and it also moves items whose given offsets differ from their
  // current rectangles.
  ready_ = true;
  if (Layout(layoutWidth_, layoutHeight_) != 1) {
    ready_ = false;
    return 0;
  }
  return 1;
}

// The new rectangles for a parent of w x h; the current ones change only on success.
int CAttachLayout::Compute(int32_t w, int32_t h) {
  if (!ready_) return 0;
  if (items_.empty()) return 1;
  for (LayoutItem &item : items_) {
    // Drops the edge bits of the previous run but keeps the free flags, which only Resolve sets.
    item.flags = (item.flags & (kVerticalFree | kHorizontalFree)) | freeEdges(item.flags);
    item.newRect = item.rect;
    item.width = item.rect.right - item.rect.left;
    item.height = item.rect.bottom - item.rect.top;
  }
  size_t complete = 0;
  for (const LayoutItem &item : items_) {
    if ((item.flags & kAllEdges) == kAllEdges) ++complete;
  }
  // An edge waits until its source is placed. If item 0 follows item 1 and item 1 follows item 2,
  // the first pass places item 2, the second item 1 and the third item 0. Items that wait for each
  // other never finish, so the pass limit ends the loop.
  for (int pass = 0; pass < kMaxPasses && complete < items_.size(); ++pass) {
    for (LayoutItem &item : items_) {
      if ((item.flags & kAllEdges) == kAllEdges) continue;
      for (int edge = 0; edge < 4; ++edge) {
        if (item.flags & kEdgeBit[edge]) continue;
        const int32_t kind = item.kind[edge];
        const bool v = vertical(edge);
        const bool nearEdge = edge == kTop || edge == kLeft;
        const LayoutItem *ref = item.ref[edge] >= 0 ? &items_[size_t(item.ref[edge])] : nullptr;
        const int nearRefEdge = v ? kTop : kLeft;
        const int farRefEdge = v ? kBottom : kRight;
        bool can = false;
        switch (kind) {
          // An unattached edge follows the opposite one at the old extent: with height 20 and
          // bottom placed at 90, top becomes 70. As top is tried before bottom, this takes a
          // second pass.
          case AttachNone: can = (item.flags & kEdgeBit[opposite(edge)]) != 0; break;
          case AttachParentNear:
          case AttachParentFar:
          case AttachParentFraction: can = true; break;
          case AttachOtherFacing: can = ref && (ref->flags & kEdgeBit[facing(edge)]); break;
          case AttachOtherSame: can = ref && (ref->flags & kEdgeBit[edge]); break;
          case AttachOtherFraction:
            // The extent of the reference is needed, so both its edges on this axis must be
            // placed.
            can = ref && (ref->flags & kEdgeBit[nearRefEdge]) && (ref->flags & kEdgeBit[farRefEdge]);
            break;
          default: break;
        }
        if (!can) continue;
        const int64_t parent = v ? h : w;
        const int32_t base = v ? fractionBaseY_ : fractionBaseX_;
        const int64_t off = item.offset[edge];
        const int64_t f = item.fraction[edge];
        int64_t pos = 0;
        switch (kind) {
          case AttachNone: {
            const int64_t extent = v ? item.height : item.width;
            const int64_t other = edgeOf(item.newRect, opposite(edge));
            pos = nearEdge ? other - extent : other + extent;
            break;
          }
          case AttachParentNear: pos = nearEdge ? off : parent - off; break;
          case AttachParentFar: pos = nearEdge ? parent - off : off; break;
          case AttachParentFraction: pos = nearEdge ? parent * f / base + off : parent * f / base - off; break;
          case AttachOtherFacing: {
            const int64_t r = edgeOf(ref->newRect, facing(edge));
            pos = nearEdge ? r + off : r - off;
            break;
          }
          case AttachOtherSame: {
            const int64_t r = edgeOf(ref->newRect, edge);
            pos = nearEdge ? r + off : r - off;
            break;
          }
          case AttachOtherFraction:
            pos = (int64_t(edgeOf(ref->newRect, farRefEdge)) - edgeOf(ref->newRect, nearRefEdge)) * f / base + off;
            break;
          default: break;
        }
        edgeOf(item.newRect, edge) = static_cast<int32_t>(pos);
        item.flags |= kEdgeBit[edge];
      }
      if ((item.flags & kAllEdges) == kAllEdges) ++complete;
    }
  }
  // Edges may still be missing here, in which case newRect is only partly computed and must not be
  // used.
  return complete == items_.size() ? 1 : 0;
}

int CAttachLayout::Layout(int32_t width, int32_t height) {
  if (!ready_) return 0;
  if (items_.empty()) return 1;
  if (Compute(width, height) != 1) return 0;
  layoutWidth_ = width;
  layoutHeight_ = height;
  // The committed rectangles supply the extents for the next Compute. A failed run returns earlier
  // and leaves both the rectangles and the stored parent size as they were.
  for (LayoutItem &item : items_) item.rect = item.newRect;
  return 1;
}
