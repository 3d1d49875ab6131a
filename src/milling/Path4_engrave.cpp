// Fourth-axis engraving: picked curves cut radially into a part that turns on the rotary axis,
// optionally wrapped onto the part first.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "milling/Path4.h"
#include "milling/TPOS.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"

namespace {

constexpr const char *kStartLine = "Starting 4th Axis Engrave   ***********************************";
constexpr const char *kEndLine = "Ending 4th Axis Engrave   ***********************************";

// Copies the bytes at the offset instead of casting the pointer, so neither alignment nor aliasing
// matters. T must have the exact width of the stored field, which is why switches and counts are
// read as int32_t.
template <typename T>
T cutField(const MillCutParams *p, size_t offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(p) + offset, sizeof v);
  return v;
}

struct Series {
  int on;
  double step;
  int count;
};

// State behind the projector's input callback. The projector is handed its address, so it must
// stay alive until projection is done.
struct TraceSource {
  TracePointIter iter;
};
int nextTracePoint(void *data, Point3 *point) {
  return traceIterNextPointClosed(&static_cast<TraceSource *>(data)->iter, point);
}
int appendToArray(void *data, const ProjPoint *point) {
  return Path4AppendPoint(static_cast<ElemArray *>(data), point);
}

// Modes 1 and 2 add their distance to the radius of the part or the stock; without a usable box
// they add it to the fallback instead. With a fallback of 20, a partDistance of 5 and no part,
// mode 1 gives 25. Mode 3 ignores both radii.
int clearanceRadiusOf(const Stock *stock, const GeomSet *part, int axisFlag, const Point3 &centre,
                      const ClearancePlane *clearance, double fallback, double *out) {
  BBox box{};
  double r = fallback;
  switch (clearance->mode) {
    case 0:
      *out = fallback;
      return ST_OK;
    case 1:
      if (part && geomGetBox(part, &box) == ST_OK && bsIsBoxSet(&box)) Path4GetPartRadius(axisFlag, &centre, &box, &r);
      *out = r + clearance->partDistance;
      return ST_OK;
    case 2:
      if (stock && stockGetBox(stock, &box) == ST_OK && bsIsBoxSet(&box)) Path4GetPartRadius(axisFlag, &centre, &box, &r);
      *out = r + clearance->stockDistance;
      return ST_OK;
    case 3:
      *out = clearance->absolute;
      return ST_OK;
    default:
      return STATUS_ERR(PATH_ST_BAD_CLEARANCE);
  }
}

// The working traces replaced by the runs of each one wrapped onto the part.
int wrapAll(const Point3 &centre, const Point3 &axis, Proj *proj, TraceList *working) {
  // Runs are collected in a separate list, so the caller's list stays whole until every trace has
  // been wrapped. A trace that misses the part entirely adds no run, so the result may hold fewer
  // traces or none.
  TraceList wrapped = nullptr;
  int status = ST_OK;
  for (TraceListNode *node : bslistRecords<TraceListNode>(*working)) {
    ElemArray *points = nullptr;
    status = Path4WrapTrace(&centre, &axis, proj, node->trace, &points);
    if (status == ST_OK) status = Path4SplitAtGaps(points, &wrapped);
    arrayFree(points);
    if (status != ST_OK) break;
  }
  // On failure only the new runs are freed here; the working list still belongs to the caller,
  // which frees it.
  if (status != ST_OK) {
    traceFreeList(&wrapped);
    return status;
  }
  traceFreeList(working);
  *working = wrapped;
  return ST_OK;
}

int engrave(const Stock *stock, const GeomSet *part, Proj *proj, int axisFlag, const Point3 &centre,
            const MillCutParams *cut, const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  const Series first{cutField<int32_t>(cut, 328), cutField<double>(cut, 304), cutField<int32_t>(cut, 320)};
  const Series second{cutField<int32_t>(cut, 344), cutField<double>(cut, 72), cutField<int32_t>(cut, 96)};
  const bool wrap = cutField<int32_t>(cut, 452) != 0 && proj;
  const Point3 axis = Path4AxisDirection(axisFlag);
  const double tolerance = g_toleranceTable.values[7];
  TraceList working = nullptr;
  constexpr int kFlags = TRACE_REGION_OPEN_ALLOWED | TRACE_REGION_NO_SELF_CHECK | TRACE_REGION_KEEP_Z;
  int status = traceListPrepareRegions(kFlags, &tolerance, regions, &working);
  BBox box{};
  double fallback = 0, clearanceRadius = 0;
  // The box is taken before wrapping, so the fallback radius describes the curves as prepared, not
  // as dropped onto the part.
  if (status == ST_OK) status = traceListGetBBox(working, &box);
  if (status == ST_OK) status = Path4GetPartRadius(axisFlag, &centre, &box, &fallback);
  if (status == ST_OK) status = clearanceRadiusOf(stock, part, axisFlag, centre, clearance, fallback, &clearanceRadius);
  if (status == ST_OK && wrap) status = wrapAll(centre, axis, proj, &working);
  ElemArray *pass = nullptr;
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(ProjPoint)), 500, 500, &pass);
  // Shared by all curves, so the rotary link to the next curve can start where the last one ended.
  // Zeroed flags mean no contact, hence no link before the first curve.
  ProjPoint last{};
  for (TraceListNode *node : bslistRecords<TraceListNode>(working)) {
    if (status != ST_OK) break;
    // Set for each curve, not for each pass: a new curve is reached by a rotary link, while deeper
    // passes of the same curve carry on from the point already reached.
    int breakFlag = 1;
    // Runs on through both series and restarts with each curve. A first series of 3 steps of 2 and
    // a second of 2 steps of 0.5 cut at -2, -4, -6, -6.5 and -7.
    double depth = 0;
    auto cutAt = [&](double d, bool reverse) {
      int s = Path4OffsetTraceRadially(node->trace, &centre, &axis, d, pass);
      if (s == ST_OK) s = Path4WritePass(&centre, &axis, clearanceRadius, &last, &breakFlag, pass, list);
      // Turning the trace after writing makes the next, deeper pass begin at the end just reached.
      if (s == ST_OK && reverse) s = ringReverse(node->trace);
      return s;
    };
    for (const Series *series : {&first, &second}) {
      for (int i = 0; series->on && status == ST_OK && i < series->count; ++i) {
        depth -= series->step;
        status = cutAt(depth, true);
      }
    }
    if (status == ST_OK && !first.on && !second.on) status = cutAt(0.0, false);
    if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  }
  arrayFree(pass);
  traceFreeList(&working);
  // The approach goes in front of the first move and the departure after the last, so both wait
  // until all curves are written.
  if (status == ST_OK) status = Path4AddApproach(&centre, &axis, clearanceRadius, list);
  if (status == ST_OK) status = Path4AddDeparture(&centre, &axis, clearanceRadius, list);
  return status;
}

}  // namespace

// Each point is split into its foot F on the axis and a unit radial direction u, then set at
// radius d + depth. The axis must have unit length for s to be a distance. With the centre at the
// origin, axis X, point (5, 0, 10) and depth -2: s = 5, F = (5, 0, 0), d = 10, and the tip is (5,
// 0, 8).
int Path4OffsetTraceRadially(const Trace *trace, const Point3 *centre, const Point3 *axis, double depth,
                             ElemArray *out) {
  if (!trace || !centre || !axis || !out) return STATUS_ERR(ST_BAD_ARGS);
  int status = arrayClearElem(out);
  for (int i = 0; status == ST_OK && i < ringCount(trace); ++i) {
    const auto *tp = static_cast<const TracePoint *>(ringGetAt(trace, i));
    const Point3 P{tp->x, tp->y, tp->z};
    const double s = (P.x - centre->x) * axis->x + (P.y - centre->y) * axis->y + (P.z - centre->z) * axis->z;
    const Point3 F{centre->x + s * axis->x, centre->y + s * axis->y, centre->z + s * axis->z};
    Point3 u{P.x - F.x, P.y - F.y, P.z - F.z};
    const double d = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // A point on the axis has no radial direction; skipping the division avoids dividing by zero.
    if (d > 1e-14) u = Point3{u.x / d, u.y / d, u.z / d};
    ProjPoint p{};
    p.query = P;
    p.direction = u;
    p.tip = Point3{F.x + (d + depth) * u.x, F.y + (d + depth) * u.y, F.z + (d + depth) * u.z};
    p.state = 1;
    // Marking every point as contacted makes Path4WritePass write the whole trace without a break.
    p.flags = PROJ_POINT_CONTACT;
    status = arrayAppendElem(&p, out);
  }
  return status;
}

// On success the caller owns the array in *out and must free it; on a projection failure *out is
// null.
int Path4WrapTrace(const Point3 *centre, const Point3 *axis, Proj *proj, const Trace *trace, ElemArray **out) {
  if (!proj) return STATUS_ERR(ST_BAD_ARGS);
  if (!centre || !axis || !trace || !out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  ElemArray *points = nullptr;
  int status = arrayCreateElem(int(sizeof(ProjPoint)), 500, 500, &points);
  TraceSource source{};
  source.iter.trace = const_cast<Trace *>(trace);
  source.iter.next = static_cast<RingNode *>(trace->used);
  RadialTraceProjector *projector = nullptr;
  if (status == ST_OK)
    status = projCreateRadialTraceProjector(centre, axis, proj, &source, nextTracePoint, points, appendToArray,
                                            &projector);
  if (status == ST_OK) status = projProjectRadialTrace(projector);
  // Freed before the status is looked at, so success and failure both release it while source
  // still exists.
  projFreeRadialTraceProjector(&projector);
  if (status != ST_OK) {
    arrayFree(points);
    return status;
  }
  *out = points;
  return ST_OK;
}

// Appends to *out without clearing it, which lets wrapAll gather the runs of many traces in one
// list. Contacts 1 1 0 1 1 1 0 0 give two traces, of 2 and 3 points.
int Path4SplitAtGaps(const ElemArray *points, TraceList *out) {
  if (!points || !out) return STATUS_ERR(ST_BAD_ARGS);
  Trace *run = nullptr;
  int status = ST_OK;
  auto close = [&]() -> int {
    if (!run) return ST_OK;
    TraceListNode *node = nullptr;
    int s = traceListCreateNode(run, &node);
    if (s != ST_OK) {
      ringFree(&run);
      return s;
    }
    // The node owns the trace from here; a pointer left behind would make the final cleanup free
    // it a second time.
    run = nullptr;
    bslistAppend(node, out);
    return ST_OK;
  };
  for (int i = 0; status == ST_OK && i < points->count; ++i) {
    const ProjPoint &p = static_cast<const ProjPoint *>(points->data)[i];
    if (!(p.flags & PROJ_POINT_CONTACT)) {
      status = close();
      continue;
    }
    // A run is created only at its first contacted point, so leading or repeated gaps leave no
    // empty traces.
    if (!run) status = ringCreate(int(sizeof(TracePoint)), &run);
    TracePoint tp{};
    tp.x = p.tip.x;
    tp.y = p.tip.y;
    tp.z = p.tip.z;
    if (status == ST_OK) status = ringAppend(run, &tp);
  }
  // A run that reaches the last point has no gap after it to close it.
  if (status == ST_OK) status = close();
  if (run) ringFree(&run);
  return status;
}

int Path4Engraving(const Stock *stock, const GeomSet *part, const CurveSet * /*curves*/, Proj *proj,
                   const ToolRef *tool, int axisFlag, const Point3 *centre, const MillCutParams *cut,
                   const MillEngRetParams *engRet, const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  PathDriverFrame frame(kStartLine, kEndLine, list);
  if (!tool || !centre || !cut || !engRet || !clearance || !list || !regions || cutField<int32_t>(cut, 96) < 1) return STATUS_ERR(ST_BAD_ARGS);   // the list is left as it was
  frame.beginBusy();
  return frame.status = engrave(stock, part, proj, axisFlag, *centre, cut, clearance, regions, list);
}
