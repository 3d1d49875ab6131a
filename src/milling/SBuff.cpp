/*
 * Sets up the scan-line grid and fills its rings, one per row and column line, with boundary
 * points tagged by the grid edge they lie on. SBuffReset comes first, since it sizes the grid and
 * prepares the work arrays and rings that the fills use. One fill drops the tool at the grid nodes
 * and refines only the edges whose two nodes the predicate picks out; the other projects whole
 * grid lines and lets a collector choose the points. Ring nodes circulate through the buffer's
 * spare list: a reset returns them there and the fills lend them out again in batches.
 */
#include "milling/SBuff.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "milling/proj.h"

namespace {

constexpr int kWorkCapacity = 500;
constexpr int kWorkGrowth = 100;
constexpr int kCandidateSize = 24;
constexpr int kRingGrowth = 10;
// Spare nodes lent to a ring at a time.
constexpr int kLendBatch = 64;
// Grid lines beyond the box by more than this are not scanned.
constexpr double kBoxSlack = 1e-6;

bool contacted(const ProjPoint &p) { return (p.flags & PROJ_POINT_CONTACT) != 0; }

Ring *ringAt(const PtrArray *rings, int index) {
  if (rings == nullptr || index < 0 || index >= rings->count) return nullptr;
  return static_cast<Ring *>(rings->data[index]);
}

// Returns the ring's records and spare nodes to the buffer's spare list.
void emptyRing(SBuff *buffer, Ring *ring) {
  // Released first, so that the used nodes are among the spares when the spare list is handed
  // over.
  ringReleaseAll(ring);
  if (ring->spare) {
    bslistAppendList(ring->spare, &buffer->spare);
    // The nodes now belong to the buffer; a pointer left here would give them two owners.
    ring->spare = nullptr;
  }
}

// An existing array is emptied and keeps its element size, so each array has to be prepared with
// the same size every time.
int prepareArray(ElemArray **array, int elemSize) {
  if (*array == nullptr) return arrayCreateElem(elemSize, kWorkCapacity, kWorkGrowth, array);
  return arrayClearElem(*array);
}

// Makes the ring array hold at least n rings and empties all of them.
int prepareRings(SBuff *buffer, PtrArray **rings, int n) {
  int status = ST_OK;
  if (*rings == nullptr) {
    if ((status = arrayCreatePtr(n > 0 ? n : 1, kRingGrowth, rings)) != ST_OK) return status;
  } else if ((*rings)->count < n && (status = arrayReservePtr(*rings, n)) != ST_OK) {
    return status;
  }
  // The array grows but does not shrink: after a grid of 200 columns, one of 50 still has 200
  // rings. The grid's extent is therefore given by columns and rows, not by the ring count.
  while ((*rings)->count < n) {
    Ring *ring = nullptr;
    if ((status = ringCreate(int(sizeof(TracePoint)), &ring)) != ST_OK) return status;
    if ((status = arrayAppendPtr(ring, *rings)) != ST_OK) {
      // The array did not take the ring, so it is still owned here and must be freed.
      ringFree(&ring);
      return status;
    }
  }
  // Includes rings beyond n, so no points of an earlier, larger grid stay behind.
  for (int i = 0; i < (*rings)->count; ++i) emptyRing(buffer, static_cast<Ring *>((*rings)->data[i]));
  return ST_OK;
}

void freeRings(PtrArray **rings) {
  if (*rings == nullptr) return;
  for (int i = 0; i < (*rings)->count; ++i) {
    auto *ring = static_cast<Ring *>((*rings)->data[i]);
    ringFree(&ring);
  }
  arrayFree(*rings);
  *rings = nullptr;
}

void freeSpareNodes(BsList *list) {
  while (*list) {
    void *item = nullptr;
    // A failed pop ends the loop, which would otherwise spin on a list that no longer shrinks.
    if (bslistPopHead(list, &item) != 0 || item == nullptr) break;
    auto *node = static_cast<RingNode *>(item);
    ringFreeNode(&node);
  }
}

// Refines the edge from a to b to the buffer's tolerance and leaves the result in positions. Each
// call clears that array, so an emitter must use up the points before the next edge is walked.
int walkEdge(SBuff *buffer, Proj *projection, SegmentProjector *projector, const Point3 &a, const Point3 &b) {
  ProjPoint start{}, end{};
  start.query = a;
  end.query = b;
  arrayClearElem(buffer->positions);
  return projWalkSegment(buffer->tolerance, projection->tool, buffer->refineStack, projector, nullptr, nullptr, &start,
                         &end, buffer->positions, projAppendPoint);
}

// Frees the projector on every way out of the fill, which has many early returns.
struct ProjectorOwner {
  SegmentProjector *p = nullptr;
  ~ProjectorOwner() { projFreeSegmentProjector(&p); }
};

}  // namespace

// The two 32-bit indices are stored bit for bit in the point's value, so that field must not be
// read as a number or changed by arithmetic while the point is in a ring.
void SBuffSetPointIndices(TracePoint *point, int column, int row) {
  const int32_t words[2] = {column, row};
  std::memcpy(&point->value, words, sizeof(words));
}

void SBuffGetPointIndices(const TracePoint *point, int *column, int *row) {
  int32_t words[2];
  std::memcpy(words, &point->value, sizeof(words));
  *column = words[0];
  *row = words[1];
}

void SBuffLendSpares(SBuff *buffer, Ring *ring) {
  // A ring that still has spares gets no more, so calling this before each append costs little.
  if (buffer == nullptr || ring == nullptr || ring->spare != nullptr) return;
  for (int i = 0; i < kLendBatch && buffer->spare; ++i) {
    void *item = nullptr;
    if (bslistPopHead(&buffer->spare, &item) != 0 || item == nullptr) break;
    bslistAppend(item, &ring->spare);
  }
}

int SBuffReset(int flags, Proj *projection, double step, const BBox *box, SBuff *buffer) {
  if (buffer == nullptr || projection == nullptr || projection->part == nullptr || projection->tool == nullptr ||
      box == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  // Written as a negated comparison so that a NaN step is refused as well.
  if (!(step > 0.0) || !std::isfinite(step)) return STATUS_ERR(ST_BAD_ARGS);
  const double spanX = box->maxX - box->minX, spanY = box->maxY - box->minY;
  if (!std::isfinite(spanX) || !std::isfinite(spanY) || spanX < 0.0 || spanY < 0.0) return STATUS_ERR(ST_BAD_ARGS);
  // Node counts in 64 bits: a large box at a fine step passes any int.
  const double cellsX = bsRoundNearest(spanX / step), cellsY = bsRoundNearest(spanY / step);
  // Checked while the counts are still doubles, since converting an oversized value to an integer
  // would be undefined.
  if (!(cellsX < SBUFF_MAX_NODES) || !(cellsY < SBUFF_MAX_NODES)) return STATUS_ERR(ST_BAD_ARGS);
  // Nodes are one more than the rounded number of steps. A span of 10 with step 0.4 gives 25 steps
  // and 26 nodes. With step 0.6 it gives 17 steps and 18 nodes, the last at 10.2, which lies
  // beyond the box and is not scanned. A zero span gives one node.
  const int64_t nx = int64_t(cellsX) + 1, ny = int64_t(cellsY) + 1;

  int status = prepareArray(&buffer->refineStack, int(sizeof(ProjPoint)));
  if (status == ST_OK) status = prepareArray(&buffer->positions, int(sizeof(ProjPoint)));
  if (status == ST_OK) status = prepareArray(&buffer->candidates, kCandidateSize);
  if (status == ST_OK) status = prepareArray(&buffer->crossings, int(sizeof(OffsetCrossing)));
  if (status == ST_OK) status = prepareRings(buffer, &buffer->columnRings, int(nx));
  if (status == ST_OK) status = prepareRings(buffer, &buffer->rowRings, int(ny));
  if (status == ST_OK && (flags & SBUFF_CROSSING_RINGS)) {
    status = prepareRings(buffer, &buffer->columnCrossRings, int(nx));
    if (status == ST_OK) status = prepareRings(buffer, &buffer->rowCrossRings, int(ny));
  }
  if (status != ST_OK) return status;
  // The grid is described only after all preparation has succeeded. A failed reset leaves the old
  // description in place, although rings may already have been emptied.
  buffer->stepX = buffer->stepY = step;
  buffer->box = *box;
  buffer->columns = int32_t(nx);
  buffer->rows = int32_t(ny);
  // The mean of the outer and inner tolerance is the tolerance for refining edges.
  buffer->tolerance = 0.5 * (projection->outol + projection->intol);
  return ST_OK;
}

int SBuffFillByProjection(Proj *projection, SBuff *buffer, SBuffPredicate predicate, void *predicateData,
                          SBuffEmitter emitter, void *emitterData) {
  if (projection == nullptr || buffer == nullptr || predicate == nullptr || emitter == nullptr ||
      buffer->positions == nullptr || buffer->refineStack == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  const int nx = buffer->columns, ny = buffer->rows;
  const BBox &box = buffer->box;
  const double sx = buffer->stepX, sy = buffer->stepY;
  ProjectorOwner projector;
  int status = projCreateSegmentProjector(projection, buffer->positions, projAppendPoint, nullptr, &projector.p);
  if (status != ST_OK) return status;
  // Only the current and the previous row are compared, so two arrays take turns: row 5 is written
  // to the second while row 4 is still in the first.
  std::vector<ProjPoint> rowsOf[2];
  rowsOf[0].reserve(size_t(nx));
  rowsOf[1].reserve(size_t(nx));
  // Column edges marked in the row pass: the lower row of each, per column.
  std::vector<std::vector<int>> pending(static_cast<size_t>(nx));
  // Replaced by the length of each scanned row, so the column pass covers only the columns that
  // were really dropped.
  int visitedColumns = nx;

  for (int j = 0; j < ny; ++j) {
    const double y = box.minY + j * sy;
    if (y > box.maxY + kBoxSlack) break;
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    // The segment runs one step past the last node, which is at minX + (nx - 1) * sx.
    const Point3 a{box.minX, y, 0.0}, b{box.minX + nx * sx, y, 0.0};
    // Drops and edge walks in this row go through the projector, so its segment and entities must
    // be set before the first node.
    if ((status = projSetSegment(&a, &b, projector.p)) != ST_OK ||
        (status = projCollectSegmentEntities(projector.p)) != ST_OK)
      return status;
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    std::vector<ProjPoint> &current = rowsOf[j & 1];
    current.clear();
    Ring *rowRing = ringAt(buffer->rowRings, j);
    for (int i = 0; i < nx; ++i) {
      const double x = box.minX + i * sx;
      if (x > box.maxX + kBoxSlack) break;
      ProjPoint node{};
      node.query = Point3{x, y, 0.0};
      if ((status = projDropAtPoint(projector.p, &node)) != ST_OK) return status;
      // A node without contact gets a defined tip at height 0, so the predicate does not see an
      // unset position.
      if (!contacted(node)) node.tip = Point3{x, y, 0.0};
      current.push_back(node);
      // The edge belongs to its left node, hence i - 1 for the emitter. Going through the nodes
      // from left to right keeps the row ring in ascending column order, as the tracing needs.
      if (i > 0 && rowRing != nullptr && predicate(&current[size_t(i) - 1], &current[size_t(i)], predicateData)) {
        if ((status = walkEdge(buffer, projection, projector.p, current[size_t(i) - 1].query, node.query)) != ST_OK)
          return status;
        SBuffLendSpares(buffer, rowRing);
        if ((status = emitter(i - 1, j, buffer->positions, emitterData, rowRing)) != ST_OK) return status;
      }
    }
    visitedColumns = int(current.size());
    if (j > 0) {
      const std::vector<ProjPoint> &previous = rowsOf[(j - 1) & 1];
      const size_t n = std::min(previous.size(), current.size());
      // Column edges are only noted here, because the projector is set to the row line; walking
      // them now would mean resetting it for every edge. The lower row j - 1 names the edge, and
      // the rows are noted in ascending order.
      for (size_t i = 0; i < n; ++i)
        if (ringAt(buffer->columnRings, int(i)) != nullptr && predicate(const_cast<ProjPoint *>(&previous[i]),
                                                                        &current[i], predicateData))
          pending[i].push_back(j - 1);
    }
  }

  for (int i = 0; i < visitedColumns; ++i) {
    const double x = box.minX + i * sx;
    if (x > box.maxX + kBoxSlack) break;
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    Ring *columnRing = ringAt(buffer->columnRings, i);
    // A column without marked edges is skipped before its segment is set and its entities are
    // collected, which saves that work.
    if (columnRing == nullptr || pending[size_t(i)].empty()) continue;
    const Point3 a{x, box.minY, 0.0}, b{x, box.minY + ny * sy, 0.0};
    if ((status = projSetSegment(&a, &b, projector.p)) != ST_OK ||
        (status = projCollectSegmentEntities(projector.p)) != ST_OK)
      return status;
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    for (int j : pending[size_t(i)]) {
      const double y = box.minY + j * sy;
      // The edge runs from row j to the next row; its end nodes were already judged in the row
      // pass and are not dropped again.
      if ((status = walkEdge(buffer, projection, projector.p, Point3{x, y, 0.0}, Point3{x, y + sy, 0.0})) != ST_OK)
        return status;
      SBuffLendSpares(buffer, columnRing);
      if ((status = emitter(i, j, buffer->positions, emitterData, columnRing)) != ST_OK) return status;
    }
  }
  return ST_OK;
}

int SBuffFillByLines(SegmentProjector *projector, ElemArray *points, SBuff *buffer, SBuffCollector collector,
                     void *collectorData) {
  // The element size is checked because the points are copied out of the array as TracePoint
  // records.
  if (projector == nullptr || projector->proj == nullptr || points == nullptr || buffer == nullptr ||
      collector == nullptr || points->elemSize != int(sizeof(TracePoint)))
    return STATUS_ERR(ST_BAD_ARGS);
  const int nx = buffer->columns, ny = buffer->rows;
  const BBox &box = buffer->box;
  const double sx = buffer->stepX, sy = buffer->stepY;
  int status = ST_OK;
  // One grid line: project, collect and copy the points into the ring with their edge indices.
  auto scan = [&](const Point3 &a, const Point3 &b, Ring *ring, bool row, int line) -> int {
    // Polled around the projection, so a user abort takes effect within one grid line; points
    // already stored in the rings stay there.
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    int st = projSetSegment(&a, &b, projector);
    if (st != ST_OK) return st;
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    if ((st = projProjectSegment(projector)) != ST_OK) return st;
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    arrayClearElem(points);
    if ((st = collector(collectorData, points)) != ST_OK) return st;
    // The collector has run by now even when the line has no ring to store into.
    if (ring == nullptr) return ST_OK;
    for (int k = 0; k < points->count; ++k) {
      TracePoint p;
      std::memcpy(&p, static_cast<char *>(points->data) + size_t(k) * sizeof(TracePoint), sizeof(TracePoint));
      // The index along the line comes from the position, the other one is the line itself: x =
      // 12.7 with minX = 10 and step 0.5 gives 5.4, so column 5. Points keep the collector's order
      // in the ring, so it should deliver them ascending along the line.
      if (row) SBuffSetPointIndices(&p, int(std::trunc((p.x - box.minX) / sx)), line);
      else SBuffSetPointIndices(&p, line, int(std::trunc((p.y - box.minY) / sy)));
      SBuffLendSpares(buffer, ring);
      if ((st = ringAppend(ring, &p)) != ST_OK) return st;
    }
    return ST_OK;
  };
  // All rows are scanned before the columns, and the first failing line ends both loops with its
  // status.
  for (int j = 0; j < ny && status == ST_OK; ++j) {
    const double y = box.minY + j * sy;
    if (y > box.maxY + kBoxSlack) break;
    status = scan(Point3{box.minX, y, 0.0}, Point3{box.minX + nx * sx, y, 0.0}, ringAt(buffer->rowRings, j), true, j);
  }
  for (int i = 0; i < nx && status == ST_OK; ++i) {
    const double x = box.minX + i * sx;
    if (x > box.maxX + kBoxSlack) break;
    status =
        scan(Point3{x, box.minY, 0.0}, Point3{x, box.minY + ny * sy, 0.0}, ringAt(buffer->columnRings, i), false, i);
  }
  return status;
}

int SBuffFree(SBuff **buffer) {
  if (buffer == nullptr || *buffer == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  SBuff *b = *buffer;
  arrayFree(b->refineStack);
  arrayFree(b->candidates);
  arrayFree(b->crossings);
  arrayFree(b->positions);
  freeRings(&b->columnRings);
  freeRings(&b->rowRings);
  freeRings(&b->columnCrossRings);
  freeRings(&b->rowCrossRings);
  freeSpareNodes(&b->spare);
  // The buffer is released with free, so it must come from malloc or calloc, and its members have
  // to be released one by one before this.
  std::free(b);
  *buffer = nullptr;
  return ST_OK;
}
