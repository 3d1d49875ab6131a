// Valley passes across contact traces, and strokes across curves.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "milling/TAFScan.h"
#include "milling/TPOS.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "simulation/gbufftrace.h"
#include "trace/trace_arc.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"

namespace {

constexpr double kTiny = 1e-14;

Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double norm(const Point3 &a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
double distXY(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }
Point3 lerp(const Point3 &a, const Point3 &b, double f) {
  return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
}
Point3 at(const TracePoint *p) { return {p->x, p->y, p->z}; }
TracePoint *pointOf(RingNode *n) { return static_cast<TracePoint *>(n->data); }

TracePoint passPoint(const Point3 &p) {
  TracePoint q{};
  q.x = p.x;
  q.y = p.y;
  q.z = p.z;
  return q;
}

// Position along the samples: index of the pair's first sample and the fraction to the next.
struct Position {
  int index;
  double fraction;
  double value() const { return index + fraction; }
};

Point3 tipAt(const ProjPoint *s, int count, Position p) {
  if (p.index >= count - 1) return s[count - 1].tip;
  return lerp(s[p.index].tip, s[p.index + 1].tip, p.fraction);
}

// Where the samples pass P in XY: the sample within 1e-14, or the first pair on either side of P
// along the line. The nearest sample when none brackets it.
Position positionOf(const ProjPoint *s, int count, const Point3 &P) {
  const Point3 d = sub(s[count - 1].query, s[0].query);
  const double l = std::hypot(d.x, d.y);
  auto along = [&](const Point3 &q) { return l > kTiny ? ((q.x - s[0].query.x) * d.x + (q.y - s[0].query.y) * d.y) / l : 0.0; };
  const double target = along(P);
  for (int i = 0; i < count; ++i) {
    if (distXY(s[i].query, P) <= kTiny) return {i, 0.0};
    if (i + 1 < count) {
      const double a = along(s[i].query), b = along(s[i + 1].query);
      if ((a - target) * (b - target) <= 0.0 && std::fabs(b - a) > kTiny) return {i, (target - a) / (b - a)};
    }
  }
  return target <= 0.0 ? Position{0, 0.0} : Position{count - 1, 0.0};
}

// The first place from the start (forward) or the end (backward) where the tip height reaches z.
bool heightCrossing(const ProjPoint *s, int count, double z, bool forward, Position *out) {
  for (int k = 0; k < count; ++k) {
    const int i = forward ? k : count - 1 - k;
    if (std::fabs(s[i].tip.z - z) <= kTiny) {
      *out = {i, 0.0};
      return true;
    }
    const int j = forward ? i + 1 : i - 1;
    if (j < 0 || j >= count) break;
    const double a = s[i].tip.z - z, b = s[j].tip.z - z;
    if (a * b < 0.0) {
      const double f = a / (a - b);
      *out = forward ? Position{i, f} : Position{j, 1.0 - f};
      return true;
    }
  }
  return false;
}

// The pass end at P: the tip at P's place, or the height crossing of P.z when the tip there is
// far above or below P and the crossing lies near P or P is below the tip.
Position passEnd(const ProjPoint *s, int count, double t, const Point3 &P, bool forward, Point3 *point) {
  const Position at = positionOf(s, count, P);
  const Point3 S = tipAt(s, count, at);
  *point = S;
  if (std::fabs(S.z - P.z) <= 3.0 * t) return at;
  Position h{};
  if (!heightCrossing(s, count, P.z, forward, &h)) return at;
  const Point3 H = tipAt(s, count, h);
  if (distXY(H, P) <= 5.0 * t || P.z < S.z) {
    *point = H;
    return h;
  }
  return at;
}

// Probe context of the valley links: the projector and the height sought.
struct LinkContext {
  SegmentProjector *projector;
  double tolerance;
  double heights[2];
  Point3 reference;
  Point3 found;
  int inserts;
};

int linkProbe(void *data, const Point3 *right, const Point3 *left, const Point3 *) {
  auto *c = static_cast<LinkContext *>(data);
  Point3 found{};
  if (!TAFScanFindLevelPoint(c->projector, 0.5 * (c->heights[0] + c->heights[1]), right, left, &found)) return 0;
  c->found = found;
  c->reference = found;
  return 1;
}

int linkInsert(void *data, Trace *loop, const Point3 *, RingNode *node) {
  auto *c = static_cast<LinkContext *>(data);
  if (c->inserts >= 64) return 0;
  if (distXY(c->found, at(pointOf(node))) <= 1e-9 || distXY(c->found, at(pointOf(node->next))) <= 1e-9) return 0;
  ++c->inserts;
  return taftraceInsertPoint(loop, node, &c->found);
}

int linkGouge(void *data, const TracePoint *start, const TracePoint *end, int *flag) {
  auto *c = static_cast<LinkContext *>(data);
  return taftraceMarkGouge(c->projector, c->tolerance, start, end, flag);
}

int appendPass(Trace **pass, TraceGroup *group) {
  TraceListNode *node = nullptr;
  int status = traceListCreateNode(*pass, &node);
  if (status != ST_OK) return status;
  *pass = nullptr;
  return bslistAppend(node, &group->traces);
}

// The valley passes of one contact trace into the group.
int valleyGroup(const Trace *valley, int zigzag, double a, double spacing, double t, Proj *proj,
                SegmentProjector *projector, ElemArray *samples, TraceGroup *group) {
  RingNode *cursor = nullptr;
  TracePoint point{};
  int count = 0;
  while (taftraceNextPointAt(valley, spacing, &cursor, &point)) {
    Point3 P1{}, P2{};
    int status = TPOSGetContactOffset(proj->tool, &point.contact1, &point.normal, &P1);
    if (status == ST_OK) status = TPOSGetContactOffset(proj->tool, &point.contact2, &point.normal2, &P2);
    if (status != ST_OK) return status;
    Point3 from = point.contact1, to = point.contact2;
    const double l = distXY(P1, P2);
    if (l > kTiny) {
      const Point3 u{(P2.x - P1.x) / l, (P2.y - P1.y) / l, 0.0};
      from = {P1.x - a * u.x, P1.y - a * u.y, P1.z};
      to = {P2.x + a * u.x, P2.y + a * u.y, P2.z};
    }
    if (distXY(from, to) <= kTiny) continue;
    if ((status = projSetSegment(&from, &to, projector)) != ST_OK) return status;
    if ((status = projProjectSegment(projector)) != ST_OK) return status;
    Trace *pass = nullptr;
    status = taftraceCrossPass(t, &P1, &P2, samples, &pass);
    if (status == ST_BAD_ARGS && !pass) continue;   // the cross segment missed the part
    if (status != ST_OK) return status;
    if (zigzag && (count % 2) == 1) ringReverse(pass);
    if (zigzag && count > 0) {
      auto *lastNode = static_cast<TraceListNode *>(group->traces)->prev;
      Trace *previous = lastNode->trace;
      const TracePoint end = *pointOf(static_cast<RingNode *>(previous->used)->prev);
      const TracePoint start = *pointOf(static_cast<RingNode *>(pass->used));
      Trace *link = nullptr;
      status = ringCreate(int(sizeof(TracePoint)), &link);
      if (status == ST_OK) status = ringAppend(link, &end);
      if (status == ST_OK) status = ringAppend(link, &start);
      LinkContext context{projector, t, {end.z, start.z}, Point3{}, Point3{}, 0};
      if (status == ST_OK) {
        const int result = gbufftraceCheckSegments(a, 2.0 * a, &context, linkProbe, &context, linkInsert, &context,
                                                   linkGouge, &context.reference, link);
        if (result < 0) status = result;
      }
      if (status == ST_OK) traceRampZ(end.z, start.z, link);   // -3 for a link without XY length: left as is
      if (status == ST_OK) {
        bool first = true;
        bslistForEach<RingNode>(link->used, [&](RingNode *n) {
          if (status != ST_OK) return;
          TracePoint p = *pointOf(n);
          p.flags = 8;
          if (!first) status = ringAppend(previous, &p);
          first = false;
        });
      }
      ringFree(&link);
      if (status != ST_OK) {
        ringFree(&pass);
        return status;
      }
    }
    if ((status = appendPass(&pass, group)) != ST_OK) {
      ringFree(&pass);
      return status;
    }
    ++count;
  }
  return ST_OK;
}

}  // namespace

int taftraceNextPointAt(const Trace *trace, double distance, RingNode **cursor, TracePoint *point) {
  if (!trace || !trace->used || !cursor || !point) return 0;
  auto *first = static_cast<RingNode *>(trace->used);
  RingNode *last = first->prev;
  if (!*cursor) {
    *cursor = first;
    *point = *pointOf(first);
    return 1;
  }
  if (!(distance > kTiny)) return 0;   // a step that never advances
  RingNode *a = *cursor;
  if (a == last) return 0;
  Point3 here = at(point);
  double left = distance;
  for (;;) {
    RingNode *b = a->next;
    const Point3 A = at(pointOf(a)), B = at(pointOf(b));
    const double rest = norm(sub(B, here));
    if (rest >= left && rest > kTiny) {
      const double segment = norm(sub(B, A));
      const double f = segment > kTiny ? std::min(1.0, norm(sub(here, A)) / segment + left / segment) : 1.0;
      const TracePoint &pa = *pointOf(a), &pb = *pointOf(b);
      TracePoint out = pa;
      const Point3 tip = lerp(A, B, f);
      out.x = tip.x;
      out.y = tip.y;
      out.z = tip.z;
      out.contact1 = lerp(pa.contact1, pb.contact1, f);
      out.contact2 = lerp(pa.contact2, pb.contact2, f);
      *point = out;
      *cursor = f >= 1.0 ? b : a;   // a point on the segment's end continues from there
      return 1;
    }
    left -= rest;
    here = B;
    a = b;
    if (a == last) {
      *point = *pointOf(last);
      *cursor = last;
      return 1;
    }
  }
}

int taftraceCrossPass(double t, const Point3 *P1, const Point3 *P2, ElemArray *samples, Trace **out) {
  if (!P1 || !P2 || !samples || !out || samples->count < 1) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  auto *s = static_cast<ProjPoint *>(samples->data);
  const int n = samples->count;
  int firstContact = -1;
  for (int i = 0; i < n && firstContact < 0; ++i)
    if (s[i].flags & PROJ_POINT_CONTACT) firstContact = i;
  if (firstContact < 0) return STATUS_ERR(ST_BAD_ARGS);
  double height = s[firstContact].tip.z;
  for (int i = 0; i < n; ++i) {
    if (s[i].flags & PROJ_POINT_CONTACT) {
      height = s[i].tip.z;
      continue;
    }
    s[i].tip = {s[i].query.x, s[i].query.y, height};
    s[i].flags |= PROJ_POINT_CONTACT;
  }
  Point3 start{}, end{};
  const Position from = passEnd(s, n, t, *P1, true, &start);
  const Position to = passEnd(s, n, t, *P2, false, &end);
  Trace *pass = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &pass);
  TracePoint p = passPoint(start);
  if (status == ST_OK) status = ringAppend(pass, &p);
  for (int i = 0; i < n && status == ST_OK; ++i) {
    if (double(i) <= from.value() || double(i) > to.value()) continue;
    p = passPoint(s[i].tip);
    status = ringAppend(pass, &p);
  }
  p = passPoint(end);
  if (status == ST_OK) status = ringAppend(pass, &p);
  if (status != ST_OK) {
    ringFree(&pass);
    return status;
  }
  *out = pass;
  return ST_OK;
}

int TAFScanFindLevelPoint(SegmentProjector *projector, double h, const Point3 *start, const Point3 *end,
                          Point3 *out) {
  if (!projector || !start || !end || !out) return 0;
  const Point3 a{start->x, start->y, 0.0}, b{end->x, end->y, 0.0};
  if (projSetSegment(&a, &b, projector) != ST_OK || projProjectSegment(projector) != ST_OK) return 0;
  const auto *s = static_cast<const ProjPoint *>(projector->output->data);
  for (int i = 0; i + 1 < projector->output->count; ++i) {
    const ProjPoint &p = s[i], &q = s[i + 1];
    if (!(p.flags & PROJ_POINT_CONTACT) || !(q.flags & PROJ_POINT_CONTACT)) continue;
    const ProjPoint *chosen = nullptr;
    if (std::fabs(p.tip.z - h) <= kTiny) chosen = &p;
    else if (std::fabs(q.tip.z - h) <= kTiny) chosen = &q;
    else if ((p.tip.z - h) * (q.tip.z - h) < 0.0) chosen = p.tip.z < q.tip.z ? &p : &q;
    if (chosen) {
      *out = {chosen->tip.x, chosen->tip.y, h};
      return 1;
    }
  }
  return 0;
}

int taftraceInsertPoint(Trace *trace, RingNode *node, const Point3 *point) {
  if (!trace || !node || !point) return STATUS_ERR(ST_BAD_ARGS);
  const TracePoint p = passPoint(*point);
  return ringInsertAfter(node, trace, &p);
}

int taftraceMarkGouge(SegmentProjector *projector, double t, const TracePoint *start, const TracePoint *end,
                      int *flag) {
  if (!projector || !start || !end || !flag) return STATUS_ERR(ST_BAD_ARGS);
  *flag = 0;
  const Point3 A = at(start), B = at(end);
  const double l = distXY(A, B);
  if (l <= t) return ST_OK;
  int status = projSetSegment(&A, &B, projector);
  if (status == ST_OK) status = projProjectSegment(projector);
  if (status != ST_OK) return status;
  const auto *s = static_cast<const ProjPoint *>(projector->output->data);
  for (int i = 0; i < projector->output->count; ++i) {
    if (!(s[i].flags & PROJ_POINT_CONTACT)) continue;
    const double f = std::clamp(distXY(s[i].query, A) / l, 0.0, 1.0);
    if (s[i].tip.z > A.z + f * (B.z - A.z) + 2.0 * t) {
      *flag = 1;
      return ST_OK;
    }
  }
  return ST_OK;
}

int taftraceValleyPasses(const MillTool * /*reference*/, int zigzag, double a, int /*unused1*/, int /*unused2*/,
                         TraceList valleys, Proj *proj, ElemArray *samples, double spacing, BsList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  *out = nullptr;
  if (!valleys) return ST_OK;
  if (!proj || !proj->tool || !samples || !(spacing > kTiny) || !(a >= 0.0)) return STATUS_ERR(ST_BAD_ARGS);
  const double t = 0.5 * (proj->intol + proj->outol);
  SegmentProjector *projector = nullptr;
  int status = projCreateSegmentProjector(proj, samples, nullptr, nullptr, &projector);
  BsList groups = nullptr;
  std::vector<TraceListNode *> nodes;
  bslistForEach<TraceListNode>(valleys, [&](TraceListNode *node) { nodes.push_back(node); });
  for (TraceListNode *node : nodes) {
    if (status != ST_OK) break;
    if (!node->trace || !node->trace->used) continue;
    auto *group = bslistNewRecord<TraceGroup>();
    if (!group) {
      status = STATUS_ERR(ST_NO_MEMORY);
      break;
    }
    status = valleyGroup(node->trace, zigzag, a, spacing, t, proj, projector, samples, group);
    bslistAppend(group, &groups);
  }
  projFreeSegmentProjector(&projector);
  if (status != ST_OK) {
    traceFreeNestList(&groups);
    return status;
  }
  *out = groups;
  return ST_OK;
}

int taftraceCurveStrokes(int zigzag, int side, int bothSides, double w, double spacing, TraceList curves,
                         TraceList *out) {
  if (!out) return STATUS_ERR(ST_BAD_ARGS);
  if (!curves) return ST_OK;
  if (!(spacing > kTiny) || !(w >= 0.0)) return STATUS_ERR(ST_BAD_ARGS);
  double tolerance = 0.0;
  bsGetTolerance(7, &tolerance);
  TraceList made = nullptr;
  int status = ST_OK;
  bslistForEach<TraceListNode>(curves, [&](TraceListNode *node) {
    if (status != ST_OK || !node->trace || !node->trace->used) return;
    Trace *curve = nullptr;
    if ((status = traceLinearize(tolerance, node->trace, &curve)) != ST_OK) return;
    Trace *combined = nullptr;
    int count = 0;
    RingNode *cursor = nullptr;
    TracePoint walked = *pointOf(static_cast<RingNode *>(curve->used));
    bool more = true;
    for (bool firstPoint = true; more && status == ST_OK; firstPoint = false) {
      if (!firstPoint) more = traceWalkDistance(curve, spacing, &cursor, &walked) == 1;
      if (!more) break;
      RingNode *segStart = cursor ? cursor : static_cast<RingNode *>(curve->used);
      const Point3 P = at(&walked);
      // The direction of the segment the point lies on (at the curve's end: the last segment).
      RingNode *lastOfCurve = static_cast<RingNode *>(curve->used)->prev;
      if (segStart == lastOfCurve && segStart != segStart->prev) segStart = segStart->prev;
      RingNode *segEnd = segStart->next;
      Point3 v{};
      if (segEnd != segStart) {
        const Point3 a = at(pointOf(segStart)), b = at(pointOf(segEnd));
        const double l = distXY(a, b);
        if (l > kTiny) v = {(b.x - a.x) / l, (b.y - a.y) / l, 0.0};
      }
      Point3 nrm{-v.y, v.x, 0.0};
      if (side == 0) nrm = {-nrm.x, -nrm.y, 0.0};
      const Point3 far{P.x + w * nrm.x, P.y + w * nrm.y, P.z};
      const Point3 near = bothSides ? Point3{P.x - w * nrm.x, P.y - w * nrm.y, P.z} : P;
      TracePoint a = passPoint(far), b = passPoint(near);
      if (zigzag && (count % 2) == 1) std::swap(a, b);
      if (zigzag) {
        if (!combined) status = ringCreate(int(sizeof(TracePoint)), &combined);
        if (status == ST_OK) status = ringAppend(combined, &a);
        if (status == ST_OK) status = ringAppend(combined, &b);
      } else {
        Trace *stroke = nullptr;
        status = ringCreate(int(sizeof(TracePoint)), &stroke);
        if (status == ST_OK) status = ringAppend(stroke, &a);
        if (status == ST_OK) status = ringAppend(stroke, &b);
        if (status == ST_OK) status = traceListAppendTrace(stroke, &made);
        else ringFree(&stroke);
      }
      ++count;
      if (cursor == lastOfCurve) break;
    }
    if (status == ST_OK && combined) status = traceListAppendTrace(combined, &made);
    else ringFree(&combined);
    ringFree(&curve);
  });
  if (status != ST_OK) {
    traceFreeList(&made);
    return status;
  }
  if (made) bslistAppendList(made, out);
  return ST_OK;
}
