#include "platform/voronoi/vkitsnap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/status.h"

namespace {

__extension__ typedef __int128 Int128;

struct GridPoint {
  int64_t x, y;
};

struct Split {
  int32_t segment;
  int32_t x, y;
  int64_t along;  // (point - start) . (end - start): orders the splits of one segment
};

struct IntBox {
  int64_t minX, minY, maxX, maxY;
};

// Buckets with at most this many segments are tested pair by pair.
constexpr int32_t kBucketSize = 24;
constexpr int kMaxDepth = 24;

GridPoint startOf(const VkitGridSegment &s) { return GridPoint{s.x0, s.y0}; }
GridPoint endOf(const VkitGridSegment &s) { return GridPoint{s.x1, s.y1}; }
bool samePoint(GridPoint a, GridPoint b) { return a.x == b.x && a.y == b.y; }

// Sign of the turn a -> b -> c; exact for coordinates within the grid limit.
int orient(GridPoint a, GridPoint b, GridPoint c) {
  const int64_t v = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return (v > 0) - (v < 0);
}

// p lies on the closed segment a-b, given that the three are collinear.
bool withinCollinear(GridPoint a, GridPoint b, GridPoint p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

IntBox boxOf(const VkitGridSegment &s) {
  return IntBox{std::min<int64_t>(s.x0, s.x1), std::min<int64_t>(s.y0, s.y1), std::max<int64_t>(s.x0, s.x1),
                std::max<int64_t>(s.y0, s.y1)};
}

bool boxesMeet(const IntBox &a, const IntBox &b) {
  return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

Int128 floorDiv(Int128 a, Int128 b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// p / q rounded to the nearest integer, halves upwards.
int64_t roundDiv(Int128 p, Int128 q) {
  if (q < 0) {
    p = -p;
    q = -q;
  }
  return int64_t(floorDiv(2 * p + q, 2 * q));
}

struct Cleaner {
  VkitGridSegment *segments;
  IntBox *boxes;
  VkitBuf<Split> splits;
  int status;

  void addSplit(int32_t index, GridPoint p) {
    if (status != ST_OK) return;
    const VkitGridSegment &s = segments[index];
    if (samePoint(p, startOf(s)) || samePoint(p, endOf(s))) return;
    const int64_t along = (p.x - s.x0) * int64_t(s.x1 - s.x0) + (p.y - s.y0) * int64_t(s.y1 - s.y0);
    status = vkitbufPush(&splits, Split{index, int32_t(p.x), int32_t(p.y), along});
  }

  // Records where segments i and j must be split so that they meet at most in end points.
  void testPair(int32_t i, int32_t j) {
    if (!boxesMeet(boxes[i], boxes[j])) return;
    const VkitGridSegment &a = segments[i], &b = segments[j];
    const GridPoint a0 = startOf(a), a1 = endOf(a), b0 = startOf(b), b1 = endOf(b);
    const int o1 = orient(a0, a1, b0), o2 = orient(a0, a1, b1);
    if (o1 != 0 && o1 == o2) return;
    const int o3 = orient(b0, b1, a0), o4 = orient(b0, b1, a1);
    if (o3 != 0 && o3 == o4) return;
    if (o1 == 0 && o2 == 0) {
      // Collinear: split each at the other's end points lying on it (an overlap becomes shared
      // pieces, removed as repeats by the next pass).
      if (withinCollinear(a0, a1, b0)) addSplit(i, b0);
      if (withinCollinear(a0, a1, b1)) addSplit(i, b1);
      if (withinCollinear(b0, b1, a0)) addSplit(j, a0);
      if (withinCollinear(b0, b1, a1)) addSplit(j, a1);
      return;
    }
    if (o1 == 0 || o2 == 0 || o3 == 0 || o4 == 0) {
      // An end point of one lies on the other.
      if (o1 == 0) addSplit(i, b0);
      if (o2 == 0) addSplit(i, b1);
      if (o3 == 0) addSplit(j, a0);
      if (o4 == 0) addSplit(j, a1);
      return;
    }
    // A proper crossing: both are split at the crossing point rounded to the grid.
    const int64_t dax = a1.x - a0.x, day = a1.y - a0.y, dbx = b1.x - b0.x, dby = b1.y - b0.y;
    const Int128 num = Int128(b0.x - a0.x) * dby - Int128(b0.y - a0.y) * dbx;
    const Int128 den = Int128(dax) * dby - Int128(day) * dbx;
    const GridPoint p{a0.x + roundDiv(num * dax, den), a0.y + roundDiv(num * day, den)};
    addSplit(i, p);
    addSplit(j, p);
  }

  void bruteForce(const int32_t *index, int32_t n) {
    for (int32_t a = 0; a < n && status == ST_OK; ++a)
      for (int32_t b = a + 1; b < n && status == ST_OK; ++b) testPair(index[a], index[b]);
  }

  // Splits the box into quadrants while that sorts the segments apart; small or crowded
  // buckets are tested pair by pair.
  void bucket(const int32_t *index, int32_t n, const IntBox &box, int depth) {
    if (status != ST_OK || n < 2) return;
    if (n <= kBucketSize || depth >= kMaxDepth || (box.maxX - box.minX < 2 && box.maxY - box.minY < 2)) {
      bruteForce(index, n);
      return;
    }
    const int64_t midX = box.minX + (box.maxX - box.minX) / 2, midY = box.minY + (box.maxY - box.minY) / 2;
    const IntBox quadrants[4] = {{box.minX, box.minY, midX, midY},
                                 {midX, box.minY, box.maxX, midY},
                                 {box.minX, midY, midX, box.maxY},
                                 {midX, midY, box.maxX, box.maxY}};
    const size_t bytes = size_t(n) * 4 * sizeof(int32_t);
    auto *sub = static_cast<int32_t *>(std::malloc(bytes));
    if (!sub) {
      status = STATUS_ERR(ST_NO_MEMORY);
      return;
    }
    int32_t counts[4] = {0, 0, 0, 0};
    int64_t total = 0;
    for (int q = 0; q < 4; ++q) {
      for (int32_t k = 0; k < n; ++k)
        if (boxesMeet(boxes[index[k]], quadrants[q])) sub[size_t(q) * size_t(n) + size_t(counts[q]++)] = index[k];
      total += counts[q];
    }
    if (total > 3 * int64_t(n)) {
      // Most segments span the box: splitting further would only copy them.
      bruteForce(index, n);
    } else {
      for (int q = 0; q < 4 && status == ST_OK; ++q) bucket(sub + size_t(q) * size_t(n), counts[q], quadrants[q], depth + 1);
    }
    std::free(sub);
  }
};

bool segmentLess(const VkitGridSegment &a, const VkitGridSegment &b) {
  // Key: the lower end point, then the higher one.
  const GridPoint a0 = startOf(a), a1 = endOf(a), b0 = startOf(b), b1 = endOf(b);
  const auto lower = [](GridPoint p, GridPoint q) { return p.x < q.x || (p.x == q.x && p.y < q.y); };
  const GridPoint alo = lower(a1, a0) ? a1 : a0, ahi = lower(a1, a0) ? a0 : a1;
  const GridPoint blo = lower(b1, b0) ? b1 : b0, bhi = lower(b1, b0) ? b0 : b1;
  if (!samePoint(alo, blo)) return lower(alo, blo);
  if (!samePoint(ahi, bhi)) return lower(ahi, bhi);
  return false;
}

bool sameSegment(const VkitGridSegment &a, const VkitGridSegment &b) {
  return !segmentLess(a, b) && !segmentLess(b, a);
}

// Drops zero-length segments and repeats; keeps the order of the rest.
int removeRepeats(VkitBuf<VkitGridSegment> *segments) {
  int32_t kept = 0;
  for (int32_t i = 0; i < segments->count; ++i) {
    const VkitGridSegment &s = segments->data[i];
    if (s.x0 != s.x1 || s.y0 != s.y1) segments->data[kept++] = s;
  }
  segments->count = kept;
  if (kept < 2) return ST_OK;
  auto *order = static_cast<int32_t *>(std::malloc(size_t(kept) * sizeof(int32_t)));
  auto *drop = static_cast<unsigned char *>(std::calloc(size_t(kept), 1));
  if (!order || !drop) {
    std::free(order);
    std::free(drop);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  for (int32_t i = 0; i < kept; ++i) order[i] = i;
  const VkitGridSegment *data = segments->data;
  std::sort(order, order + kept, [data](int32_t a, int32_t b) {
    if (segmentLess(data[a], data[b])) return true;
    if (segmentLess(data[b], data[a])) return false;
    return a < b;
  });
  for (int32_t k = 1; k < kept; ++k)
    if (sameSegment(data[order[k]], data[order[k - 1]])) drop[order[k]] = 1;
  int32_t n = 0;
  for (int32_t i = 0; i < kept; ++i)
    if (!drop[i]) segments->data[n++] = segments->data[i];
  segments->count = n;
  std::free(order);
  std::free(drop);
  return ST_OK;
}

}  // namespace

int vkitsnapClean(VkitBuf<VkitGridSegment> *segments, int *split) {
  if (!segments || !split) return STATUS_ERR(ST_BAD_ARGS);
  *split = 0;
  int status = removeRepeats(segments);
  if (status != ST_OK) return status;
  const int32_t n = segments->count;
  if (n < 2) return ST_OK;

  Cleaner cleaner{segments->data, nullptr, VkitBuf<Split>{}, ST_OK};
  cleaner.boxes = static_cast<IntBox *>(std::malloc(size_t(n) * sizeof(IntBox)));
  auto *index = static_cast<int32_t *>(std::malloc(size_t(n) * sizeof(int32_t)));
  if (!cleaner.boxes || !index) {
    std::free(cleaner.boxes);
    std::free(index);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  IntBox all = boxOf(segments->data[0]);
  for (int32_t i = 0; i < n; ++i) {
    cleaner.boxes[i] = boxOf(segments->data[i]);
    all.minX = std::min(all.minX, cleaner.boxes[i].minX);
    all.minY = std::min(all.minY, cleaner.boxes[i].minY);
    all.maxX = std::max(all.maxX, cleaner.boxes[i].maxX);
    all.maxY = std::max(all.maxY, cleaner.boxes[i].maxY);
    index[i] = i;
  }
  cleaner.bucket(index, n, all, 0);
  std::free(index);
  std::free(cleaner.boxes);
  status = cleaner.status;
  if (status != ST_OK || cleaner.splits.count == 0) {
    vkitbufFree(&cleaner.splits);
    return status;
  }

  // Each split segment becomes its pieces in its own direction.
  Split *splits = cleaner.splits.data;
  const int32_t splitCount = cleaner.splits.count;
  std::sort(splits, splits + splitCount, [](const Split &a, const Split &b) {
    if (a.segment != b.segment) return a.segment < b.segment;
    if (a.along != b.along) return a.along < b.along;
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
  });
  VkitBuf<VkitGridSegment> pieces{};
  status = vkitbufReserve(&pieces, int64_t(n) + splitCount);
  int32_t k = 0;
  for (int32_t i = 0; i < n && status == ST_OK; ++i) {
    VkitGridSegment piece = segments->data[i];
    for (; k < splitCount && splits[k].segment == i; ++k) {
      if (splits[k].x == piece.x0 && splits[k].y == piece.y0) continue;  // repeated split point
      piece.x1 = splits[k].x;
      piece.y1 = splits[k].y;
      status = vkitbufPush(&pieces, piece);
      piece.x0 = piece.x1;
      piece.y0 = piece.y1;
    }
    piece.x1 = segments->data[i].x1;
    piece.y1 = segments->data[i].y1;
    if (status == ST_OK) status = vkitbufPush(&pieces, piece);
  }
  vkitbufFree(&cleaner.splits);
  if (status != ST_OK) {
    vkitbufFree(&pieces);
    return status;
  }
  vkitbufFree(segments);
  *segments = pieces;
  *split = 1;
  return ST_OK;
}
