#include "milling/tah.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/meshshape.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/TPOS.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "simulation/GBUFFSCAN2D.h"
#include "trace/trace.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "milling/tahnest.h"
#include "trace/tracenest.h"

namespace {

// Level lists beyond this many heights come from a step far too small for the depth.
constexpr double kMaxLevels = 1e6;

double heightAt(const ElemArray *heights, int i) { return static_cast<const double *>(heights->data)[i]; }

int compareDescending(const void *a, const void *b) {
  return tahCompareDescending(static_cast<const double *>(a), static_cast<const double *>(b));
}

bool hasHeightNear(const ElemArray *heights, double z, double tolerance) {
  for (int i = 0; i < heights->count; ++i)
    if (std::fabs(heightAt(heights, i) - z) <= tolerance) return true;
  return false;
}

// Start point's Z of a trace; false for a trace without points.
bool startZ(const Trace *trace, double *z) {
  if (!trace || !trace->used) return false;
  *z = static_cast<const TracePoint *>(static_cast<const RingNode *>(trace->used)->data)->z;
  return true;
}

// A copy of the trace appended to *out in a new node.
int appendCopy(const Trace *trace, TraceList *out) {
  Trace *copy = nullptr;
  int status = traceCopy(trace, &copy);
  if (status != ST_OK) return status;
  return traceListAppendTrace(copy, out);
}

// Number of steps of `step` that cover `depth`: ceil with a 1e-14 slack, 0 for a zero step.
// -2 when the count is not finite or absurdly large.
int stepCount(double depth, double step, int *count) {
  *count = 0;
  if (step == 0.0) return ST_OK;
  const double q = depth / step;
  if (!std::isfinite(q) || q > kMaxLevels) return STATUS_ERR(ST_BAD_ARGS);
  if (q <= 0.0) return ST_OK;
  double n = std::trunc(q);
  if (q - n > 1e-14) n += 1.0;
  *count = int(n);
  return ST_OK;
}

// Nodes of a trace list with a null trace (left by joining) are removed.
void dropEmptyNodes(TraceList *list) {
  TraceList kept = nullptr;
  while (TraceListNode *node = bslistPop<TraceListNode>(list)) {
    if (node->trace && node->trace->used)
      bslistAppend(node, &kept);
    else
      traceFreeListNode(&node);
  }
  *list = kept;
}

}  // namespace

int tahCompareDescending(const double *a, const double *b) {
  if (*a > *b) return -1;
  if (*a < *b) return 1;
  return 0;
}

int tahFlatLevels(int flag, double gap, GeomSet *part, double raise, ElemArray *heights) {
  (void)flag;  // the flat-area extraction takes no options
  if (!part || !heights) return STATUS_ERR(ST_BAD_ARGS);
  int status = arrayClearElem(heights);
  if (status != ST_OK) return status;
  if (!part->meshes || !part->meshes->used) return ST_OK;
  BBox box;
  status = geomGetBox(part, &box);
  if (status != ST_OK) return status;

  const RingNode *first = static_cast<const RingNode *>(part->meshes->used);
  const RingNode *node = first;
  do {
    Mesh *mesh = *static_cast<Mesh *const *>(node->data);
    TraceList flats = nullptr;
    if (mesh) status = meshExtractFlatRegions(mesh, &flats);
    if (status == ST_OK && flats) {
      const TraceListNode *head = static_cast<const TraceListNode *>(flats);
      const TraceListNode *item = head;
      do {
        const Trace *trace = item->trace;
        if (trace && trace->used) {
          double z = -DBL_MAX;
          const RingNode *p = static_cast<const RingNode *>(trace->used);
          do {
            z = std::fmax(z, static_cast<const TracePoint *>(p->data)->z);
            p = p->next;
          } while (p != trace->used);
          if (!(std::fabs(z - box.maxZ) < gap)) {
            const double raised = z + raise + 9.999999999999999e-05;
            if (!hasHeightNear(heights, raised, gap)) status = arrayAppendElem(&raised, heights);
          }
        }
        item = item->next;
      } while (status == ST_OK && item != head);
    }
    traceFreeList(&flats);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != first);
  return arraySortElem(heights, compareDescending);
}

int tahStepDownLevels(double top, double bottom, double step, const ElemArray *extra, ElemArray *heights) {
  if (!heights) return STATUS_ERR(ST_BAD_ARGS);
  if (!std::isfinite(top) || !std::isfinite(bottom)) return STATUS_ERR(ST_BAD_ARGS);
  int status = arrayClearElem(heights);
  if (status != ST_OK) return status;
  const bool haveExtra = extra && extra->count > 0;
  const double depth = top - bottom;
  const bool flat = std::fabs(depth) <= 1e-14;
  // A zero, negative or undefined step never ends the stepping; only a flat range takes it.
  if (!(std::isfinite(step) && step > 0.0) && !flat) return STATUS_ERR(ST_BAD_ARGS);

  bool stepDefined = std::isfinite(step) && step > 0.0;
  if (stepDefined && depth / step > kMaxLevels) return STATUS_ERR(ST_BAD_ARGS);
  if (stepDefined && !haveExtra) {
    const double q = depth / step;
    double n = std::trunc(q);
    if (q - n > 1e-14) n += 1.0;
    if (n != 0.0) step = depth / n;
    else stepDefined = false;
  }
  if (flat && (!stepDefined || std::fabs(step) <= 1e-14)) return arrayAppendElem(&top, heights);
  if (!stepDefined) {
    // Nothing to step over: only the extra heights or the bottom remain.
  } else {
    double z = top;
    while (z > bottom + 1e-6) {
      double next = z - step;
      if (!(next < z)) return STATUS_ERR(ST_BAD_ARGS);   // the step vanishes against the height
      bool took = false;
      if (haveExtra) {
        for (int i = 0; i < extra->count; ++i) {
          const double h = heightAt(extra, i);
          if (h < z && h > next + 1e-6 && h > bottom + 1e-6) {
            status = arrayAppendElem(&h, heights);
            if (status != ST_OK) return status;
            z = h;
            took = true;
          }
        }
      }
      if (took) continue;
      if (next <= bottom - 1e-6) break;
      if (std::fabs(next - bottom) <= 1e-6) next = bottom;
      status = arrayAppendElem(&next, heights);
      if (status != ST_OK) return status;
      z = next;
    }
    if (z > bottom + 1e-6) {
      status = arrayAppendElem(&bottom, heights);
      if (status != ST_OK) return status;
    }
  }
  if (heights->count == 0) {
    if (haveExtra) {
      for (int i = 0; i < extra->count; ++i) {
        const double h = heightAt(extra, i);
        status = arrayAppendElem(&h, heights);
        if (status != ST_OK) return status;
      }
    } else {
      status = arrayAppendElem(&bottom, heights);
      if (status != ST_OK) return status;
    }
  }
  return ST_OK;
}

int tahDepthLevels(double offset, double top, double roughDepth, double roughStep, double finishDepth,
                   double finishStep, ElemArray *extra, BsList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!std::isfinite(top) || !std::isfinite(offset)) return STATUS_ERR(ST_BAD_ARGS);
  int roughCount = 0;
  int finishCount = 0;
  int status = stepCount(roughDepth, roughStep, &roughCount);
  if (status != ST_OK) return status;
  status = stepCount(finishDepth, finishStep, &finishCount);
  if (status != ST_OK) return status;
  if (roughCount > 0) roughStep = roughDepth / roughCount;
  if (finishCount > 0) finishStep = finishDepth / finishCount;

  ElemArray *heights = nullptr;
  status = arrayCreateElem(int(sizeof(double)), 25, 25, &heights);
  if (status != ST_OK) return status;
  auto append = [&](double z) { return arrayAppendElem(&z, heights); };
  if (roughCount == 0 && finishCount == 0) {
    status = append(top);
  } else {
    double z = top;
    for (int i = 0; status == ST_OK && i < roughCount; ++i) status = append(z -= roughStep);
    for (int i = 0; status == ST_OK && i < finishCount; ++i) status = append(z -= finishStep);
  }
  if (status == ST_OK && extra) {
    for (int i = 0; status == ST_OK && i < extra->count; ++i) {
      double *h = static_cast<double *>(extra->data) + i;
      if (hasHeightNear(heights, *h, 1e-6)) continue;
      *h += offset;
      status = append(*h);
    }
  }
  if (status == ST_OK) status = arraySortElem(heights, compareDescending);
  for (int i = 0; status == ST_OK && i < heights->count; ++i) {
    auto *record = static_cast<PassRecord *>(std::calloc(1, sizeof(PassRecord)));
    if (!record) {
      status = STATUS_ERR(ST_NO_MEMORY);
      break;
    }
    record->next = record->prev = record;
    record->z = heightAt(heights, i);
    status = bslistAppend(record, out);
    if (status != ST_OK) std::free(record);
  }
  arrayFree(heights);
  return status;
}

int tahDepthLevelsFromGrid(TahGridLevelArgs args) {
  if (!args.out) return STATUS_ERR(ST_BAD_ARGS);
  double roughDepth = 0.0;
  double finishDepth = 0.0;
  if (args.grid) {
    if (!args.region) return STATUS_ERR(ST_BAD_ARGS);
    double lowest = DBL_MAX;
    int status = GBUFFSCAN2DScan(args.region, args.grid, &lowest);
    if (status != ST_OK) return status;
    if (lowest != DBL_MAX && !(args.top - lowest < 1e-6)) {
      const double total = args.top - lowest;
      if (total >= args.finishDepth + 1e-6) {
        roughDepth = total - args.finishDepth;
        finishDepth = args.finishDepth;
      } else {
        finishDepth = total;
      }
    }
  }
  return tahDepthLevels(args.offset, args.top, roughDepth, args.roughStep, finishDepth, args.finishStep,
                        args.extra, args.out);
}

int tahDepthLevelsFromProfile(TahProfileLevelArgs args) {
  if (!args.out) return STATUS_ERR(ST_BAD_ARGS);
  double roughDepth = 0.0;
  double finishDepth = 0.0;
  if (args.profile && args.profile->trace) {
    double lowest = DBL_MAX;
    int status = tahLowestToolZ(args.unused1, args.unused2, args.halfWidth, args.profile->trace, args.projector,
                                args.positions, &lowest);
    if (status != ST_OK) return status;
    if (lowest != DBL_MAX && !(args.top - lowest < 1e-6)) {
      // A depth smaller than the finish depth is cut in finish steps down to the lowest tool
      // position, never below it.
      const double total = args.top - lowest;
      finishDepth = std::fmin(args.finishDepth, total);
      roughDepth = total >= args.finishDepth + 1e-6 ? total - args.finishDepth : 0.0;
    }
  }
  return tahDepthLevels(0.0, args.top, roughDepth, args.roughStep, finishDepth, args.finishStep, nullptr,
                        args.out);
}

int tahLowestToolZ(int unused1, int unused2, double halfWidth, const Trace *profile, SegmentProjector *projector,
                   ElemArray *positions, double *lowest) {
  (void)unused1;
  (void)unused2;
  if (!profile || !projector || !positions || !lowest) return STATUS_ERR(ST_BAD_ARGS);
  if (!projector->proj) return STATUS_ERR(ST_BAD_ARGS);
  Trace *chorded = nullptr;
  const Trace *walk = profile;
  int status = ST_OK;
  if (traceHasArcs(profile) == 1) {
    status = traceLinearize(2.0 * (projector->proj->intol + projector->proj->outol), profile, &chorded);
    if (status != ST_OK) return status;
    walk = chorded;
  }
  RingNode *cursor = nullptr;
  TraceSegment segment{};
  while (status == ST_OK && traceNextSegment(walk, &cursor, &segment)) {
    if (segment.kind != TRACE_SEG_LINE) continue;
    const Point3 a{segment.p0->x, segment.p0->y, segment.p0->z};
    const Point3 b{segment.p1->x, segment.p1->y, segment.p1->z};
    Point3 u{b.x - a.x, b.y - a.y, b.z - a.z};
    const double length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (!(length >= 1e-6)) continue;
    u = {u.x / length, u.y / length, u.z / length};
    Point3 n{-u.y, u.x, 0.0};
    const double nl = std::hypot(n.x, n.y);
    if (nl > 1e-14) n = {n.x / nl, n.y / nl, 0.0};
    const Point3 m{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    const Point3 from{m.x + halfWidth * n.x, m.y + halfWidth * n.y, m.z};
    const Point3 to{m.x - halfWidth * n.x, m.y - halfWidth * n.y, m.z};
    status = arrayClearElem(positions);
    if (status == ST_OK) status = projSetSegment(&from, &to, projector);
    if (status == ST_OK) status = projProjectSegment(projector);
    if (status != ST_OK) break;
    const auto *points = static_cast<const ProjPoint *>(positions->data);
    for (int i = 0; i < positions->count; ++i)
      if ((points[i].flags & PROJ_POINT_CONTACT) && points[i].tip.z < *lowest) *lowest = points[i].tip.z;
  }
  ringFree(&chorded);
  return status;
}

int tahLoopLevels(TraceNest *node, ElemArray *heights) {
  if (!node) return ST_OK;
  if (!heights) return STATUS_ERR(ST_BAD_ARGS);
  const TraceNest *walk = node;
  do {
    auto *child = static_cast<TraceNest *>(walk->children);
    double z = 0.0;
    if (child && startZ(child->trace, &z) && !hasHeightNear(heights, z, 0.001)) {
      int status = arrayAppendElem(&z, heights);
      if (status != ST_OK) return status;
    }
    if (child) {
      int status = tahLoopLevels(static_cast<TraceNest *>(child->children), heights);
      if (status != ST_OK) return status;
    }
    walk = walk->next;
  } while (walk && walk != node);
  return arraySortElem(heights, compareDescending);
}

int tahCopyLoops(TraceList list, void *unused, TraceList *out) {
  (void)unused;
  if (!list || !out) return STATUS_ERR(ST_BAD_ARGS);
  TraceList copy = nullptr;
  int status = traceListCopy(list, &copy);
  if (status != ST_OK) {
    traceFreeList(&copy);
    return status;
  }
  *out = copy;
  return ST_OK;
}

int tahCollectLoopsAbove(double z, BsList nest, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *head = static_cast<const TraceNest *>(nest);
  if (!head) return ST_OK;
  const TraceNest *node = head;
  do {
    double start = 0.0;
    if (startZ(node->trace, &start) && z - start <= 1e-6) {
      int status = appendCopy(node->trace, out);
      if (status == ST_OK) status = tahCollectLoopsAbove(z, node->children, out);
      if (status != ST_OK) return status;
    }
    node = node->next;
  } while (node != head);
  return ST_OK;
}

int tahCollectTreeAbove(double z, BsList nest, TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  auto *head = static_cast<const TraceNest *>(nest);
  if (!head) return ST_OK;
  const TraceNest *node = head;
  do {
    int status = node->trace ? appendCopy(node->trace, out) : ST_OK;
    if (status == ST_OK) status = tahCollectLoopsAbove(z, node->children, out);
    if (status != ST_OK) return status;
    node = node->next;
  } while (node != head);
  return ST_OK;
}

int tahCollectNodeAbove(double z, const TraceNest *node, TraceList *out) {
  if (!node || !out) return STATUS_ERR(ST_BAD_ARGS);
  if (!node->trace) return ST_OK;
  int status = appendCopy(node->trace, out);
  if (status != ST_OK) return status;
  return tahCollectLoopsAbove(z, node->children, out);
}

int tahNestLoops(const Trace *loop, TraceList *out, int *whole) {
  if (!loop || !out || !whole) return STATUS_ERR(ST_BAD_ARGS);
  *whole = 0;
  bool kept = false, marked = false, other = false;
  if (const RingNode *first = static_cast<const RingNode *>(loop->used)) {
    const RingNode *node = first;
    do {
      const int32_t flags = static_cast<const TracePoint *>(node->data)->flags;
      if (flags & 0x01) kept = true;
      else if (flags & 0x02) marked = true;
      else if (flags & 0x40) other = true;
      node = node->next;
    } while (node != first);
  }
  if (!marked && !other) {
    int status = appendCopy(loop, out);
    if (status != ST_OK) return status;
    *whole = 1;
    return ST_OK;
  }
  if (!kept && !other) return ST_OK;
  return tahSplitFlaggedPieces(loop, out);
}

int tahSplitFlaggedPieces(const Trace *loop, TraceList *out) {
  if (!loop || !out) return STATUS_ERR(ST_BAD_ARGS);
  const RingNode *first = static_cast<const RingNode *>(loop->used);
  if (!first) return ST_OK;
  TraceList pieces = nullptr;
  Trace *open = nullptr;
  int status = ST_OK;

  // A finished piece: its end points lose the arc flag (an arc cut at a piece end becomes a chord).
  auto closePiece = [&]() -> int {
    if (!open) return ST_OK;
    static_cast<TracePoint *>(static_cast<RingNode *>(open->used)->data)->flags &= ~TRACE_POINT_ARC;
    static_cast<TracePoint *>(static_cast<RingNode *>(open->used)->prev->data)->flags &= ~TRACE_POINT_ARC;
    TraceListNode *node = nullptr;
    int st = traceListCreateNode(open, &node);
    if (st != ST_OK) {
      ringFree(&open);
      return st;
    }
    open = nullptr;
    return bslistAppend(node, &pieces);
  };

  for (const RingNode *node = first->next; node != first; node = node->next) {
    const auto *previous = static_cast<const TracePoint *>(node->prev->data);
    const auto *current = static_cast<const TracePoint *>(node->data);
    if (!(previous->flags & 0x01) && !(current->flags & 0x01)) {
      status = closePiece();
    } else {
      if (!open) {
        status = ringCreate(int(sizeof(TracePoint)), &open);
        if (status == ST_OK) status = ringAppend(open, previous);
      }
      if (status == ST_OK) status = ringAppend(open, current);
    }
    if (status != ST_OK) break;
  }
  if (status == ST_OK) status = closePiece();
  ringFree(&open);
  if (status == ST_OK && pieces && bslistCount(pieces) >= 2) {
    double tolerance = 0.0;
    status = bsGetTolerance(7, &tolerance);
    if (status == ST_OK) status = traceListJoin(tolerance, &pieces);
    dropEmptyNodes(&pieces);
  }
  if (status != ST_OK) {
    traceFreeList(&pieces);
    return status;
  }
  if (pieces) return bslistAppendList(pieces, out);
  return ST_OK;
}

int tahNestRegionsAbove(double z, TraceList *prepared, PassRecord *record) {
  record->z = z;
  record->loops = *prepared;
  int status = tahnestLinkLoops(record);
  record->loops = nullptr;
  if (status == ST_OK) status = tracenestBuild(&record->nest);
  TraceList above = nullptr;
  if (status == ST_OK) status = tahCollectTreeAbove(record->z, record->nest, &above);
  traceFreeNestTree(&record->nest);
  traceFreeList(prepared);
  record->loops = above;
  if (status == ST_OK) status = tahnestLinkLoops(record);
  if (status == ST_OK) status = tracenestBuild(&record->nest);
  return status;
}
