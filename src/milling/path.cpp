/*
 * Turns a flat pass into a trace of tool positions and supplies the clearance height, stepover,
 * cut settings and work storage used around it. A pass runs through the projector into a ring of
 * projected points, gaps between contacts are filled in place, and the ring is then copied into a
 * new trace. The work arrays and the point ring are module-wide, created on first request and
 * reused until they are freed, so two users can't hold the same one at once. Cut settings are read
 * from the parameter record by byte offset, which ties this code to the record's layout.
 */
#include "milling/path.h"
#include "milling/path_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/bs.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "milling/TPOS.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

// The reference box joins part and curves; a box that can't be had is simply left out. With part
// top 10, stock top 12 and distance 5, mode 0 gives 17, while mode 1 ignores the stock and gives
// 10 plus partDistance. Mode 2 measures from the stock and falls back to the reference box without
// one.
int pathGetClearancePlane(const Stock *stock, const GeomSet *part, double distance, const CurveSet *curves,
                          const ClearancePlane *clearance, double *out) {
  if (!clearance || !out) return STATUS_ERR(ST_BAD_ARGS);
  BBox box;
  bsInitBox(&box);
  BBox other;
  if (part && geomGetBox(part, &other) == ST_OK && bsIsBoxSet(&other)) bsUnionBoxes(&box, &other, &box);
  if (curves && cvgeomGetBox(curves, &other) == ST_OK && bsIsBoxSet(&other)) bsUnionBoxes(&box, &other, &box);

  BBox stockBox;
  bsInitBox(&stockBox);
  if (stock) stockGetBox(stock, &stockBox);
  const bool stockSet = stock && bsIsBoxSet(&stockBox);

  switch (clearance->mode) {
    case 0:
      if (stockSet) bsUnionBoxes(&box, &stockBox, &box);
      if (!bsIsBoxSet(&box)) return STATUS_ERR(PATH_ST_BAD_CLEARANCE);
      *out = box.maxZ + distance;
      return ST_OK;
    case 1:
      if (!bsIsBoxSet(&box)) return STATUS_ERR(PATH_ST_BAD_CLEARANCE);
      *out = box.maxZ + clearance->partDistance;
      return ST_OK;
    case 2:
      if (stockSet) {
        *out = stockBox.maxZ + clearance->stockDistance;
        return ST_OK;
      }
      if (!bsIsBoxSet(&box)) return STATUS_ERR(PATH_ST_BAD_CLEARANCE);
      *out = box.maxZ + clearance->stockDistance;
      return ST_OK;
    case 3:
      *out = clearance->absolute;
      return ST_OK;
    default:
      return STATUS_ERR(PATH_ST_BAD_CLEARANCE);
  }
}

namespace {


}  // namespace

int pathProjectTraces(const Trace *trace, TraceProjector *projector, Ring *points, Trace **out) {
  if (out) *out = nullptr;
  if (!trace || !projector || !points || !out) return STATUS_ERR(ST_BAD_ARGS);
  // Whatever the caller had in the ring is dropped first, so it ends up holding the points of this
  // pass alone.
  ringReleaseAll(points);
  const Trace *source = nullptr;
  Trace *chords = nullptr;
  int status = pathPassPoints(trace, &source, &chords);
  if (status != ST_OK) return status;
  PathTraceWalk walk = pathTraceWalkOf(source);
  status = projSetTraceSource(&walk, pathNextTracePoint, projector);
  projector->consumer = pathAppendProjPoint;
  projector->consumerData = points;
  if (status == ST_OK) status = projProjectTrace(projector);
  // The walk reads source, which came from the same call as chords, so chords is released only
  // after the projection has run, and on its failure too.
  ringFree(&chords);
  if (status != ST_OK) return status;
  if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
  status = pathFillProjectionGaps(points);
  // A pass that never touches the part is not an error: the status is ST_OK and out stays null, so
  // callers have to test both.
  if (status != ST_OK || !points->used) return status;
  return pathTracePointsToTrace(points, out);
}

// Points without contact between two contacts get interpolated values; those before the first or
// after the last contact are removed. If there is no contact at all, the ring is emptied and the
// result is still ST_OK.
int pathFillProjectionGaps(Ring *points) {
  if (!points) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<RingNode *> nodes;
  if (auto *first = static_cast<RingNode *>(points->used)) {
    RingNode *node = first;
    do {
      nodes.push_back(node);
      node = node->next;
    } while (node != first);
  }
  auto at = [&](size_t i) { return static_cast<ProjPoint *>(nodes[i]->data); };
  auto valid = [&](size_t i) { return (at(i)->flags & PROJ_POINT_CONTACT) != 0; };
  size_t firstValid = nodes.size(), lastValid = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!valid(i)) continue;
    if (firstValid == nodes.size()) firstValid = i;
    lastValid = i;
  }
  if (firstValid == nodes.size()) {
    ringReleaseAll(points);
    return ST_OK;
  }
  for (size_t a = firstValid; a < lastValid;) {
    // The scan for b needs no bounds check, because a is below lastValid, which is itself a
    // contact.
    size_t b = a + 1;
    while (!valid(b)) ++b;
    if (b > a + 1) {
      // The run a+1 .. b-1 takes its own XY and heights and normals by XY path length from A.
      const ProjPoint *pa = at(a), *pb = at(b);
      std::vector<double> along(b - a + 1, 0.0);
      double x = pa->tip.x, y = pa->tip.y;
      for (size_t i = a + 1; i <= b; ++i) {
        const double nx = i == b ? pb->tip.x : at(i)->query.x;
        const double ny = i == b ? pb->tip.y : at(i)->query.y;
        along[i - a] = along[i - a - 1] + std::hypot(nx - x, ny - y);
        x = nx;
        y = ny;
      }
      const double total = along.back();
      for (size_t i = a + 1; i < b; ++i) {
        ProjPoint *p = at(i);
        // With XY steps of 1, 2 and 1 between contacts at z 10 and z 2, the path lengths are 0, 1,
        // 3 and 4, so t is 0.25 and 0.75 and the heights are 8 and 4. A run without XY length
        // takes the middle value, which avoids dividing by zero.
        const double t = total <= 1e-14 ? 0.5 : along[i - a] / total;
        p->tip = Point3{p->query.x, p->query.y, pa->tip.z + t * (pb->tip.z - pa->tip.z)};
        p->normal = Point3{pa->normal.x + t * (pb->normal.x - pa->normal.x),
                           pa->normal.y + t * (pb->normal.y - pa->normal.y),
                           pa->normal.z + t * (pb->normal.z - pa->normal.z)};
        p->flags |= PROJ_POINT_CONTACT;
      }
    }
    a = b;
  }
  // Removal goes through the collected node list, so it does not depend on links of nodes already
  // released.
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (i >= firstValid && i <= lastValid) continue;
    int status = ringReleaseNode(nodes[i], points);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// The caller owns the new trace, and a partly built one is freed on failure. An empty ring gives
// an empty trace, not null.
int pathTracePointsToTrace(const Ring *points, Trace **out) {
  if (out) *out = nullptr;
  if (!points || !out) return STATUS_ERR(ST_BAD_ARGS);
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  if (status != ST_OK) return status;
  if (const auto *first = static_cast<const RingNode *>(points->used)) {
    const RingNode *node = first;
    do {
      const auto *p = static_cast<const ProjPoint *>(node->data);
      TracePoint point{};
      point.x = p->tip.x;
      point.y = p->tip.y;
      point.z = p->tip.z;
      point.contact1 = p->contact;
      point.normal = p->normal;
      status = ringAppend(trace, &point);
      node = node->next;
    } while (status == ST_OK && node != first);
  }
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  *out = trace;
  return ST_OK;
}

int pathGetStepover(const MillCutParams *params, const MillTool *tool, const double *box, int ballFlag,
                    double *out) {
  if (!params || !tool || !out) return STATUS_ERR(ST_BAD_ARGS);
  constexpr double kZero = 1e-14;
  auto i32At = [params](size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const unsigned char *>(params) + offset, sizeof v);
    return v;
  };
  auto f64At = [params](size_t offset) {
    double v = 0;
    std::memcpy(&v, reinterpret_cast<const unsigned char *>(params) + offset, sizeof v);
    return v;
  };
  // The real tool's diameter: the projection's tool is enlarged by the allowance.
  const double diameter = 2 * (tool->radius - tool->offsetAllowance);
  // Only mode 0 needs the box. The limits are written as negated comparisons so that NaN is
  // rejected along with zero and negative values.
  switch (i32At(64)) {
    case 0: {
      const int32_t passes = i32At(96);
      if (!box || passes < 1) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
      // The passes span the box plus one tool diameter, and n passes leave n - 1 gaps. An extent
      // of 90 with diameter 10 gives 100: five passes are 25 apart, and a single pass gets half
      // the width, 50.
      const double width = (box[4] - box[1]) + diameter;
      *out = passes == 1 ? width / 2 : width / (passes - 1);
      return ST_OK;
    }
    case 1:
      if (!(f64At(72) > kZero)) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
      *out = f64At(72);
      return ST_OK;
    case 2:
      if (!(f64At(80) > kZero)) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
      *out = f64At(80) * diameter * 0.01;
      return ST_OK;
    case 3: {
      const double h = f64At(88);
      if (!(h > kZero)) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
      double width = 0;
      const int status = ballFlag ? MTOOLGetCutWidthTol(h, tool, &width) : MTOOLGetCutWidth(h, tool, &width);
      if (status != ST_OK || !(width > kZero)) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
      *out = width;
      return ST_OK;
    }
    default:
      return STATUS_ERR(PATH_ST_BAD_STEPOVER);
  }
}

namespace {

// Shared by all callers in the module. Each stays null until first requested, and null is what
// makes the getters below create it.
ElemArray *g_passPoints = nullptr;
ElemArray *g_linkPoints = nullptr;
Ring *g_pointRing = nullptr;
ElemArray *g_zLevels = nullptr;

template <typename T>
T cutField(const MillCutParams *params, size_t offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(params) + offset, sizeof v);
  return v;
}

}  // namespace

// A repeated request empties the same array, so data from an earlier request is lost. Use 0, 1 or
// 2 for which: only 2 selects elements the size of a double. Check the status before using out.
int pathGetWorkArray(int which, ElemArray **out) {
  ElemArray **slot = which == 0 ? &g_passPoints : which == 1 ? &g_linkPoints : &g_zLevels;
  const int capacity = which == 0 ? 500 : which == 1 ? 100 : 25;
  const int size = which == 2 ? int(sizeof(double)) : int(sizeof(ProjPoint));
  int status = *slot ? arrayClearElem(*slot) : arrayCreateElem(size, capacity, capacity, slot);
  *out = *slot;
  return status;
}

// Unlike the work arrays, an existing ring is handed back with its contents; pathProjectTraces
// empties it before use.
int pathGetPointRing(Ring **out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!g_pointRing) {
    const int status = ringCreatePrealloc(int(sizeof(ProjPoint)), 500, &g_pointRing);
    if (status != ST_OK) return status;
  }
  *out = g_pointRing;
  return ST_OK;
}

void pathFreePointRing() { ringFree(&g_pointRing); }

void pathFreeGlobals() {
  for (ElemArray **array : {&g_passPoints, &g_linkPoints, &g_zLevels}) {
    // The slot is reset after freeing so that the next pathGetWorkArray call creates a new array
    // instead of clearing a freed one.
    arrayFree(*array);
    *array = nullptr;
  }
  ringFree(&g_pointRing);
  pathoutputFreeWorkArrays();
}

// A null params leaves the defaults of PathCutFields in place. Each offset must match both the
// position and the width of its field, since cutField copies raw bytes and nothing checks the
// type.
void pathReadCutFields(const MillCutParams *params, PathCutFields *out) {
  *out = PathCutFields{};
  if (!params) return;
  out->intol = cutField<double>(params, 8);
  out->outol = cutField<double>(params, 16);
  out->allowance = cutField<double>(params, 24);
  out->cutMethod = cutField<int32_t>(params, 32);
  out->patternSide = cutField<int32_t>(params, 60);
  out->angle = cutField<double>(params, 104);
  out->bottomLimit = cutField<int32_t>(params, 344);
  out->bottomZ = cutField<double>(params, 352);
  out->arcFitPlanes = cutField<int32_t>(params, 416);
  out->arcFitTolerance = cutField<double>(params, 424);
}
