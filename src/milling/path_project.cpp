// Projection of flat passes onto the part: runs split at the gaps, or gaps bridged.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/bs.h"
#include "core/cv.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/CLSStepper.h"
#include "machining/cls.h"
#include "milling/TPOS.h"
#include "milling/path.h"
#include "milling/path_source.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "trace/trace.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {


// Runs of valid points: a new run at every valid point after an invalid one.
struct Runs {
  // Set while the last point delivered had contact. The next contact point after a gap then starts
  // a trace of its own.
  bool inRun = false;
  TraceList traces = nullptr;
  // Points into traces, which owns the trace, so it must be cleared whenever the list is freed.
  Trace *current = nullptr;
};

// Called by the projector for each projected point. A point without contact is not stored and only
// closes the run, so contact, contact, gap, contact gives two traces, with two points and one.
int collectRuns(void *data, const ProjPoint *point) {
  auto *runs = static_cast<Runs *>(data);
  if (!(point->flags & PROJ_POINT_CONTACT)) {
    runs->inRun = false;
    return ST_OK;
  }
  if (!runs->inRun) {
    Trace *trace = nullptr;
    int status = ringCreate(int(sizeof(TracePoint)), &trace);
    if (status == ST_OK) status = traceListAppendTrace(trace, &runs->traces);
    if (status != ST_OK) {
      // The trace is not owned by the list until the append succeeds, so it is freed here. Either
      // failure is reported as ST_NO_MEMORY.
      ringFree(&trace);
      return STATUS_ERR(ST_NO_MEMORY);
    }
    runs->current = trace;
    runs->inRun = true;
  }
  TracePoint p{};
  p.x = point->tip.x;
  p.y = point->tip.y;
  p.z = point->tip.z;
  p.contact1 = point->contact;
  p.normal = point->normal;
  return ringAppend(runs->current, &p);
}

// The projector is given the address of the local walk, which is gone once this returns. The
// source must therefore be set again before every projection, as is done here.
int projectTrace(const Trace *trace, TraceProjector *projector) {
  const Trace *source = nullptr;
  Trace *chords = nullptr;
  int status = pathPassPoints(trace, &source, &chords);
  if (status != ST_OK) return status;
  PathTraceWalk walk = pathTraceWalkOf(source);
  status = projSetTraceSource(&walk, pathNextTracePoint, projector);
  if (status == ST_OK) status = projProjectTrace(projector);
  // The walk reads the chord copy while projecting, so the copy can be freed only after
  // projProjectTrace has returned.
  ringFree(&chords);
  return status;
}

// Raises points below bottomZ to it and leaves x, y, contact and normal alone. With bottomZ -5, a
// z of -5.2 becomes -5 and a z of -4.9 stays.
void clampRuns(double bottomZ, TraceList runs) {
  auto *head = static_cast<TraceListNode *>(runs);
  if (!head) return;
  const TraceListNode *node = head;
  do {
    if (auto *first = node->trace ? static_cast<RingNode *>(node->trace->used) : nullptr) {
      RingNode *n = first;
      do {
        auto *p = static_cast<TracePoint *>(n->data);
        if (p->z < bottomZ - 1e-14) p->z = bottomZ;
        n = n->next;
      } while (n != first);
    }
    node = node->next;
  } while (node != head);
}

// What one nest walk passes from pass to pass. The pointers are borrowed from
// pathProjectNestPasses, which frees the projector and the runs.
struct NestWalk {
  int bottomLimit;
  double bottomZ;
  double simplifyTolerance;
  double clearanceZ;
  TraceProjector *projector;
  Runs *runs;
  ClsList *list;
  bool wrote = false;
};

// Projects one pass into runs, then simplifies, clamps and writes them. Clamping comes after
// simplifying, so points flattened onto the bottom are not merged. A pass without any contact
// writes nothing and is no error.
int projectPass(NestWalk &w, const Trace *trace) {
  int status = projectTrace(trace, w.projector);
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  if (status == ST_OK) status = traceListSimplify(w.simplifyTolerance, nullptr, nullptr, &w.runs->traces);
  if (status == ST_OK && w.bottomLimit) clampRuns(w.bottomZ, w.runs->traces);
  if (status == ST_OK && w.runs->traces) {
    status = pathoutputWriteTraceList(w.clearanceZ, w.runs->traces, w.list);
    w.wrote = true;
  }
  // The reset also happens after a failure. If inRun stayed set, the next pass would append to a
  // trace that has just been freed.
  traceFreeList(&w.runs->traces);
  w.runs->inRun = false;
  w.runs->current = nullptr;
  return status;
}

int projectNest(NestWalk &w, BsList nest) {
  return pathForEachNestPass(nest, [&w](const Trace *trace) -> int {
    return trace && trace->used ? projectPass(w, trace) : ST_OK;
  });
}

}  // namespace

int pathProjectNestPasses(int bottomLimit, double bottomZ, Proj *proj, double clearanceZ,
                          const ClearancePlane * /*clearance*/, BsList nest, ProjPoint *lastPoint, int *gapState,
                          ClsList *list) {
  // Here lastPoint and gapState may be null, unlike in the ring-based functions below.
  if (!proj || !list) return STATUS_ERR(ST_BAD_ARGS);
  Runs runs;
  TraceProjector *projector = nullptr;
  int status = projCreateTraceProjector(proj, nullptr, nullptr, &runs, collectRuns, &projector);
  if (status != ST_OK) return status;
  // The simplification tolerance is a tenth of the mean of the two part tolerances: 0.03 and 0.05
  // give 0.004.
  NestWalk walk{bottomLimit, bottomZ, 0.1 * (proj->intol + proj->outol) / 2, clearanceZ, projector, &runs, list};
  status = projectNest(walk, nest);
  traceFreeList(&runs.traces);
  projFreeTraceProjector(&projector);
  pathFreePointRing();
  // When nothing was written, lastPoint and gapState keep the caller's values, so the position
  // before this nest still counts.
  if (status == ST_OK && walk.wrote) {
    Point3 end{}, direction{};
    if (lastPoint && clsGetEndDirection(list, nullptr, &end, &direction) == ST_OK) {
      *lastPoint = ProjPoint{};
      lastPoint->tip = end;
      lastPoint->flags = PROJ_POINT_CONTACT;
    }
    if (gapState) *gapState = 1;
  }
  return status;
}

// Thins the ring in place, judging by tip positions alone. K is the last point kept, P the
// candidate and F the point after it. The first and last points are never candidates for removal,
// so the ends of the path stay.
int pathThinProjectedRing(double tolerance, Ring *points) {
  if (!points) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<RingNode *> nodes;
  if (auto *first = static_cast<RingNode *>(points->used)) {
    RingNode *node = first;
    do {
      nodes.push_back(node);
      node = node->next;
    } while (node != first);
  }
  if (nodes.size() < 3) return ST_OK;
  auto tip = [&](size_t i) { return static_cast<const ProjPoint *>(nodes[i]->data)->tip; };
  auto dist = [](const Point3 &a, const Point3 &b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  };
  // Points are only marked here and released after the scan, because the chord test still reads
  // the tips of points already dropped.
  std::vector<char> dropped(nodes.size(), 0);
  size_t K = 0, P = 1, F = 2;
  while (F < nodes.size()) {
    // A candidate within tolerance of either neighbour is dropped without the chord test.
    bool drop = dist(tip(P), tip(K)) <= tolerance || dist(tip(F), tip(P)) <= tolerance;
    if (!drop) {
      drop = true;
      const Point3 a = tip(K), b = tip(F);
      // Every point since K is tested against the chord K to F, the dropped ones too, so small
      // deviations cannot add up along a curve. With tolerance 0.004, (1, 0.003) between (0, 0)
      // and (2, 0) goes. If (3, 1) follows, (2, 0) lies 0.63 off the new chord and stays.
      for (size_t i = K + 1; i < F && drop; ++i) {
        const Point3 q = tip(i);
        Point3 on{};
        double t = 0, d = 0;
        cvClosestPointOnSegment(&q, &a, &b, &on, &t, &d);
        drop = dist(q, on) <= tolerance;
      }
    }
    if (drop) {
      dropped[P] = 1;
      P = F;
    } else {
      K = P;
      P = F;
    }
    ++F;
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!dropped[i]) continue;
    const int status = ringReleaseNode(nodes[i], points);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

// Projects one pass through the ring, bridging gaps instead of splitting at them. The ring is
// emptied on entry because an earlier call that failed can have left points in it. An empty trace
// leaves lastPoint and gapState as they were.
int pathProjectPassTrace(const Trace *trace, TraceProjector *projector, double clearanceZ, ProjPoint *lastPoint,
                         int *gapState, Point3 *direction, Ring *ring, ClsList *list) {
  if (!trace || !projector || !lastPoint || !gapState || !ring || !list) return STATUS_ERR(ST_BAD_ARGS);
  ringReleaseAll(ring);
  if (!trace->used) return ST_OK;
  // The consumer is set on each call, so a projector created with a different one can be used
  // here.
  projector->consumer = pathAppendProjPoint;
  projector->consumerData = ring;
  int status = projectTrace(trace, projector);
  if (status != ST_OK) return status;
  if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
  // Gaps must be filled before thinning: thinning ignores the contact flag and could remove the
  // very points that mark a gap.
  status = pathFillProjectionGaps(ring);
  const Proj *proj = projector->segment ? projector->segment->proj : nullptr;
  // Without a segment the tolerance is 0, and thinning then removes only coincident points and
  // points exactly on a chord.
  const double tolerance = proj ? 0.1 * (proj->intol + proj->outol) / 2 : 0.0;
  if (status == ST_OK) status = pathThinProjectedRing(tolerance, ring);
  *gapState = 1;
  if (status == ST_OK) status = pathoutputWriteProjectedRing(clearanceZ, lastPoint, gapState, direction, ring, list);
  ringReleaseAll(ring);
  return status;
}

// One projector and one point ring serve all traces, while lastPoint and gapState carry the end of
// each pass to the next. A null list gives ST_OK and writes nothing.
int pathProjectTraceList(Proj *proj, double clearanceZ, const ClearancePlane * /*clearance*/, TraceList traces,
                         ProjPoint *lastPoint, int *gapState, ClsList *list) {
  if (!proj || !lastPoint || !gapState || !list) return STATUS_ERR(ST_BAD_ARGS);
  Ring *ring = nullptr;
  int status = pathGetPointRing(&ring);
  if (status != ST_OK) return status;
  TraceProjector *projector = nullptr;
  status = projCreateTraceProjector(proj, nullptr, nullptr, ring, pathAppendProjPoint, &projector);
  if (auto *head = static_cast<TraceListNode *>(traces); status == ST_OK && head) {
    const TraceListNode *node = head;
    do {
      if (node->trace)
        status = pathProjectPassTrace(node->trace, projector, clearanceZ, lastPoint, gapState, nullptr, ring, list);
      if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
      node = node->next;
    } while (status == ST_OK && node != head);
  }
  projFreeTraceProjector(&projector);
  pathFreePointRing();
  return status;
}

namespace {


// Fits the stepper to the callback form that projSetTraceSource takes, with the stepper as the
// opaque data.
int nextStep(void *data, Point3 *point, int *flag) {
  return CLSStepperNext(static_cast<ClsStepper *>(data), point, flag);
}

}  // namespace

// The projector belongs to the caller and is left with the point ring as its consumer. The point
// ring is not freed here either, so both remain in place after the walk.
int pathProjectPassTree(BsList nest, TraceProjector *projector, double clearanceZ, ProjPoint *lastPoint,
                        int *gapState, Point3 *direction, ClsList *list) {
  if (!projector || !lastPoint || !gapState || !list) return STATUS_ERR(ST_BAD_ARGS);
  Ring *ring = nullptr;
  const int status = pathGetPointRing(&ring);
  if (status != ST_OK) return status;
  return pathForEachNestPass(nest, [&](const Trace *trace) -> int {
    if (!trace) return ST_OK;
    const int projected =
        pathProjectPassTrace(trace, projector, clearanceZ, lastPoint, gapState, direction, ring, list);
    if (projected == ST_OK && PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    return projected;
  });
}

int pathProjectOffsetList(Proj *proj, double clearanceZ, BsList groups, ClsList *list) {
  if (!proj || !list) return STATUS_ERR(ST_BAD_ARGS);
  Ring *ring = nullptr;
  int status = pathGetPointRing(&ring);
  if (status != ST_OK) return status;
  TraceProjector *projector = nullptr;
  status = projCreateTraceProjector(proj, nullptr, nullptr, ring, pathAppendProjPoint, &projector);
  // The position and gap state live only for this call but span all groups, so the first pass of a
  // group is linked from the last pass of the group before.
  ProjPoint last{};
  int gapState = 1;
  if (auto *firstGroup = static_cast<TraceGroup *>(groups); status == ST_OK && firstGroup) {
    const TraceGroup *group = firstGroup;
    do {
      if (auto *head = static_cast<TraceListNode *>(group->traces)) {
        const TraceListNode *node = head;
        do {
          if (node->trace)
            status = pathProjectPassTrace(node->trace, projector, clearanceZ, &last, &gapState, nullptr, ring, list);
          if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
          node = node->next;
        } while (status == ST_OK && node != head);
      }
      group = group->next;
    } while (status == ST_OK && group != firstGroup);
  }
  projFreeTraceProjector(&projector);
  pathFreePointRing();
  return status;
}

// Treats the whole source list as one pass: a single projection, gap filling, thinning and write.
int pathProjectClsList(ClsList *source, Proj *proj, double clearanceZ, const ClearancePlane * /*clearance*/,
                       ProjPoint *lastPoint, int *gapState, ClsList *target) {
  if (!source || !proj || !lastPoint || !gapState || !target) return STATUS_ERR(ST_BAD_ARGS);
  Ring *ring = nullptr;
  int status = pathGetPointRing(&ring);
  if (status != ST_OK) return status;
  // The ring is shared and this path does not go through pathProjectPassTrace, so points left by
  // earlier work have to be cleared here.
  ringReleaseAll(ring);
  ClsStepper *stepper = nullptr;
  TraceProjector *projector = nullptr;
  status = CLSStepperCreate(source, &stepper);
  if (status == ST_OK) status = projCreateTraceProjector(proj, nullptr, nullptr, ring, pathAppendProjPoint, &projector);
  if (status == ST_OK) status = projSetTraceSource(stepper, nextStep, projector);
  if (status == ST_OK) status = projProjectTrace(projector);
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  if (status == ST_OK) status = pathFillProjectionGaps(ring);
  if (status == ST_OK) status = pathThinProjectedRing(0.1 * (proj->intol + proj->outol) / 2, ring);
  if (status == ST_OK) {
    *gapState = 1;
    status = pathoutputWriteProjectedRing(clearanceZ, lastPoint, gapState, nullptr, ring, target);
  }
  projFreeTraceProjector(&projector);
  CLSStepperFree(&stepper);
  pathFreePointRing();
  return status;
}
