// The steep cut and insert adjustment as they were before the walk went on from each cut: every
// round redoes the whole outline. Kept only to compare the outlines of the faster routine with.

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bslist.h"
#include "core/cv.h"
#include "core/status.h"
#include "machining/ttool.h"
#include "trace/trace_arc.h"
#include "trace/trace_distance.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracegraph.h"
#include "turning/TPath.h"
#include "turning/TURNCutPattern.h"
#include "turning/TraceTurning.h"
#include "turning/TraceTurning_adjust_reference.h"

namespace adjustref {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Degrees: far below any angle a profile means, far above the rounding of an angle taken from
// points a few hundred units from the origin.
constexpr double kAngleTolerance = 1e-7;

TracePoint *rec(RingNode *node) { return static_cast<TracePoint *>(node->data); }
RingNode *firstNode(const Trace *t) { return t ? static_cast<RingNode *>(t->used) : nullptr; }

int orientationOf(const Trace *t) {
  int o = 0;
  traceGetOrientation(t, &o);
  return o;
}

enum class Variant { Split0, Split1, Mono0, Mono1, Raise, SteepCW, SteepCCW };

bool walksClockwise(Variant v) { return v == Variant::Split0 || v == Variant::Mono0 || v == Variant::SteepCW; }

// The polyline through the points as a one-trace list.
int polylineList(const std::vector<Point3> &points, TraceList *out) {
  *out = nullptr;
  if (points.size() < 2) return ST_OK;
  int status = traceListCreateLine(&points[0], &points[1], out, nullptr);
  for (size_t i = 2; status == ST_OK && i < points.size(); ++i) {
    TracePoint p{};
    p.x = points[i].x;
    p.y = points[i].y;
    p.z = points[i].z;
    status = ringAppend(static_cast<TraceListNode *>(*out)->trace, &p);
  }
  if (status != ST_OK) traceFreeList(out);
  return status;
}

struct SearchState {
  double top = 0.0;          // the raise variant's box top
  double insertAngle = 0.0;  // degrees
  Point3 *lastCut = nullptr;
  int *cutFlag = nullptr;
};

// Outcome of the candidate search on one walk copy.
struct Candidate {
  int index = -1;
  Point3 p{};
};

Candidate findTurn(Variant v, const std::vector<Point3> &pts, int start, const SearchState &st, double tol7) {
  Candidate found;
  const int n = int(pts.size());
  const bool closed = n >= 2 && pts[0].x == pts[n - 1].x && pts[0].y == pts[n - 1].y;
  const int last = closed ? n - 2 : n - 1;
  for (int i = 1; i <= last; ++i) {
    if (i <= start) continue;
    const Point3 &P = pts[size_t(i)];
    const Point3 &A = pts[size_t(i - 1)];
    Point3 B;
    if (i + 1 < n)
      B = pts[size_t(i + 1)];
    else if (closed)
      B = pts[1];
    else
      continue;
    bool turn = false;
    switch (v) {
      case Variant::Split0:
      case Variant::Split1:
      case Variant::Raise: {
        int dir = 0;
        bsTurnDirection2D(&A, &P, &B, &dir);
        const bool sameX = std::fabs(A.x - P.x) <= 1e-6;
        if (v == Variant::Split1)
          turn = B.x > P.x + 1e-6 && (A.x > P.x + 1e-6 || sameX) && dir == 1;
        else
          turn = B.x < P.x - 1e-6 && (A.x < P.x - 1e-6 || sameX) && dir == (v == Variant::Split0 ? -1 : 1);
        break;
      }
      case Variant::Mono0:
      case Variant::Mono1: {
        int side = 0;
        cvOrientation2D(&A, &P, &B, &side);
        const bool sameY = std::fabs(A.y - P.y) <= 1e-6;
        if (v == Variant::Mono0)
          turn = B.y > P.y + 1e-6 && (A.y > P.y + 1e-6 || sameY) && side == -1;
        else
          turn = B.y < P.y - 1e-6 && (A.y < P.y - 1e-6 || sameY) && side == 1;
        break;
      }
      case Variant::SteepCW:
      case Variant::SteepCCW: {
        const double lin = std::hypot(P.x - A.x, P.y - A.y), lout = std::hypot(B.x - P.x, B.y - P.y);
        if (lin < 1e-6 || lout < 1e-6) break;
        const Point3 din{(P.x - A.x) / lin, (P.y - A.y) / lin, 0.0};
        const Point3 dout{(B.x - P.x) / lout, (B.y - P.y) / lout, 0.0};
        if (std::fabs(din.x * dout.x + din.y * dout.y - 1.0) <= 1e-6) break;
        const Point3 xAxis{1.0, 0.0, 0.0};
        double phi = 0.0;
        bsAngleBetweenVectors2D(&xAxis, &dout, nullptr, nullptr, &phi);
        // A closing line drawn at the limit angle must not count as steeper than the limit when
        // its angle, taken back from long coordinates, comes out a rounding off.
        if (v == Variant::SteepCW) {
          const double limit = 360.0 - st.insertAngle;
          turn = phi >= 269.0 - kAngleTolerance && phi < limit - kAngleTolerance;
        } else {
          const double limit = 180.0 + st.insertAngle;
          turn = phi >= 180.0 + tol7 && phi > limit + kAngleTolerance;
        }
        if (turn && st.cutFlag && *st.cutFlag && st.lastCut &&
            std::hypot(st.lastCut->x - P.x, st.lastCut->y - P.y) <= tol7)
          turn = false;
        break;
      }
    }
    if (turn) {
      found.index = i;
      found.p = P;
      return found;
    }
  }
  return found;
}

// The work copy (re-seamed at the origin, walking the variant's way) and its walk copy points.
// `own` is a loop of the previous round that becomes the work copy itself instead of a copy.
int prepareCopies(Variant v, double tol7, const Trace *profile, Trace *own, Trace **work,
                  std::vector<Point3> *pts, Trace **walkOut) {
  *work = nullptr;
  *walkOut = nullptr;
  Trace *w = own;
  int status = own ? ST_OK : traceCopy(profile, &w);
  if (status != ST_OK) return status;
  const Point3 origin{0.0, 0.0, 0.0};
  traceSetStartAtPoint(&origin, w);
  const int o = orientationOf(w);
  const int wanted = walksClockwise(v) ? -1 : 1;
  if (o == -wanted) ringReverse(w);
  Trace *walk = nullptr;
  status = traceHasArcs(w) ? traceLinearize(tol7, w, &walk) : traceCopy(w, &walk);
  if (status == ST_OK) status = traceRemoveZeroSegments(&walk);
  if (status == ST_OK && walk) status = traceSimplify(1e-6, nullptr, nullptr, walk);
  if (status != ST_OK) {
    ringFree(&walk);
    ringFree(&w);
    return status;
  }
  pts->clear();
  if (RingNode *first = firstNode(walk)) {
    RingNode *n = first;
    do {
      pts->push_back({rec(n)->x, rec(n)->y, rec(n)->z});
      n = n->next;
    } while (n != first);
  }
  *work = w;
  *walkOut = walk;
  return ST_OK;
}

// The raise closes only the shadow of the turn point: the line straight out from Q to where it
// first meets the outline again, above the recess behind the turn (a little beyond, so that the
// split finds the crossing on an arc too). Running on to the axis at the chuck, as a line to the
// box top would, makes the whole bore from there to the turn point part. A line that meets
// nothing below the box top closes nothing.
int raiseLine(double top, double tol7, const Point3 &Q, const Trace *walk, TraceList *out, bool *stop) {
  double hit = top;
  if (RingNode *first = firstNode(walk)) {
    RingNode *n = first;
    do {
      const TracePoint *a = rec(n), *b = rec(n->next);
      if (n->next != first || a->x != b->x || a->y != b->y) {
        if ((a->x - Q.x) * (b->x - Q.x) <= 0.0 && a->x != b->x) {
          const double y = a->y + (Q.x - a->x) * (b->y - a->y) / (b->x - a->x);
          if (y > Q.y + 1e-6 && y < hit) hit = y;
        }
      }
      n = n->next;
    } while (n != first);
  }
  if (!(hit < top)) {
    *stop = true;
    return ST_OK;
  }
  return polylineList({Q, {Q.x, std::fmin(top, hit + 2.0 * tol7), 0.0}}, out);
}

// The closing polyline from Q for the variant, as a list; an empty list with *stop set means the
// search ends here and the work copy is the result.
int closingPolyline(Variant v, const SearchState &st, double tol7, const Point3 &Q, const Trace *work,
                    const Trace *walk, TraceList *out, bool *stop) {
  *out = nullptr;
  *stop = false;
  const Point3 origin{0.0, 0.0, 0.0};
  switch (v) {
    case Variant::Split0:
    case Variant::Split1:
      if (std::fabs(Q.y) < 1e-6 || std::fabs(Q.x) <= 1e-6) {
        *stop = true;
        return ST_OK;
      }
      return polylineList({Q, {Q.x, 0.0, 0.0}, origin}, out);
    case Variant::Mono0:
    case Variant::Mono1: {
      if (std::fabs(Q.x) < 1e-6) {
        *stop = true;
        return ST_OK;
      }
      const Point3 onAxis{0.0, Q.y, 0.0};
      int inside = 0;
      traceIsPointInside(&onAxis, work, &inside);
      std::vector<Point3> points{Q, onAxis};
      if (inside == 0) points.push_back(origin);
      int status = polylineList(points, out);
      if (status == ST_OK) status = TraceTurningRemoveInside(walk, out);
      if (status != ST_OK) traceFreeList(out);
      return status;
    }
    case Variant::Raise:
      if (std::fabs(Q.y - st.top) < 1e-6 || std::fabs(Q.x) <= 1e-6) {
        *stop = true;
        return ST_OK;
      }
      return raiseLine(st.top, tol7, Q, walk, out, stop);
    case Variant::SteepCW: {
      const double limit = (360.0 - st.insertAngle) * kPi / 180.0;
      const Point3 u{std::cos(limit), std::sin(limit), 0.0};
      const double s = std::fabs((Q.y + u.y) - Q.y);
      if (s <= 1e-6) {
        *stop = true;
        return ST_OK;
      }
      const Point3 e{Q.x + (Q.y / s) * u.x, Q.y + (Q.y / s) * u.y, 0.0};
      return polylineList({Q, e, origin}, out);
    }
    case Variant::SteepCCW: {
      const double r2 = Q.x * Q.x + Q.y * Q.y;
      if (r2 < 1e-6) {
        *stop = true;
        return ST_OK;
      }
      const double r = std::sqrt(r2);
      const double limit = (180.0 + st.insertAngle) * kPi / 180.0;
      const Point3 e{Q.x + r * std::cos(limit), Q.y + r * std::sin(limit), 0.0};
      Trace *line = nullptr;
      int status = traceCreateLineIfApart(&Q, &e, &line);
      if (status != ST_OK) return status;
      if (!line || TraceTurningPreparePart(&line) != ST_OK || !line) {
        ringFree(&line);
        *stop = true;
        return ST_OK;
      }
      double length = 0.0;
      traceGetLength(line, &length);
      if (length < tol7) {
        ringFree(&line);
        *stop = true;
        return ST_OK;
      }
      const TracePoint *end = rec(firstNode(line)->prev);
      if (std::fabs(end->x) <= 1e-6 && end->y > 1e-6) {
        const TracePoint corner{};
        if ((status = ringAppend(line, &corner)) != ST_OK) {
          ringFree(&line);
          return status;
        }
      }
      TraceListNode *node = nullptr;
      if ((status = traceListCreateNode(line, &node)) != ST_OK) {
        ringFree(&line);
        return status;
      }
      bslistAppend(node, out);
      return ST_OK;
    }
  }
  return ST_OK;
}

// One cut-and-close search: walks from `start`, cuts at the first turn point and repeats on the
// closed result until no turn point is left.
int cutAndClose(Variant v, SearchState st, int start, const Trace *profile, Trace **result) {
  if (!result) return STATUS_ERR(ST_BAD_ARGS);
  *result = nullptr;
  if (!profile) return STATUS_ERR(ST_NULL_REF);
  double tol7 = 0.0;
  bsGetTolerance(7, &tol7);
  if (!(tol7 >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);

  const int chainFlag = walksClockwise(v) ? 1 : 0;
  Trace *owned = nullptr;   // the loop of the previous round
  const Trace *current = profile;
  std::vector<Point3> pts;
  // Each round moves the search past one more point; the cap only guards against a loop that
  // keeps growing as fast as it is walked.
  const long cap = 16L * (ringCount(profile) + 16);
  for (long round = 0;; ++round) {
    Trace *work = nullptr, *walk = nullptr;
    // The previous round's loop becomes this round's work copy; only its closure is still asked.
    const bool currentClosed = traceIsClosed(current);
    Trace *own = owned;
    owned = nullptr;
    current = nullptr;
    int status = ST_OK;
    try {
      status = prepareCopies(v, tol7, profile, own, &work, &pts, &walk);
    } catch (...) {
      status = STATUS_ERR(ST_NO_MEMORY);
    }
    if (status != ST_OK) return status;   // the copies, `own` included, are freed on failure
    if (round > cap) {
      ringFree(&work);
      ringFree(&walk);
      ringFree(&owned);
      return STATUS_ERR(ST_FAILURE);
    }
    const Candidate turn = findTurn(v, pts, start, st, tol7);
    if (turn.index < 0) {
      ringFree(&walk);
      ringFree(&owned);
      *result = work;
      return ST_OK;
    }
    Point3 Q{};
    double distance = 1e10, param = 0.0;
    RingNode *segment = nullptr;
    status = traceGetClosestPointXY(&turn.p, work, &Q, &distance, &param, nullptr, nullptr, &segment, nullptr);
    TraceList list = nullptr;
    bool stop = false;
    if (status == ST_OK) status = closingPolyline(v, st, tol7, Q, work, walk, &list, &stop);
    ringFree(&walk);
    if (status == ST_OK && stop) {
      traceFreeList(&list);
      ringFree(&owned);
      *result = work;
      return ST_OK;
    }
    // A cut only ever adds the region behind the turn point: the outline's area cannot shrink.
    double before = 0.0;
    const bool measured = status == ST_OK && traceGetArea(work, &before) == ST_OK;
    if (status == ST_OK && segment) status = traceSplitAtPoint(work, segment, &Q, param, &list);
    ringFree(&work);
    if (status == ST_OK && bslistCount(list) > 1) status = traceListSplitAtIntersections(&list);
    if (status == ST_OK) status = traceListRemoveDegenerate(&list);
    if (status == ST_OK) status = tracegraphChainList(1e-6, chainFlag, &list);
    Trace *loop = nullptr;
    if (status == ST_OK) {
      traceListCloseWithin(1e-4, list);
      if (!list)
        status = STATUS_ERR(ST_FAILURE);
      else
        status = traceListTakeLargest(&list, &loop);
    }
    traceFreeList(&list);
    if (status == ST_OK && !currentClosed) status = STATUS_ERR(ST_FAILURE);
    // A chaining that lost most of the outline (a long closing line met at a grazing angle) is
    // a failure, not a smaller part.
    double after = 0.0;
    if (status == ST_OK && measured && traceGetArea(loop, &after) == ST_OK &&
        std::fabs(after) < 0.5 * std::fabs(before))
      status = STATUS_ERR(ST_FAILURE);
    if (status != ST_OK) {
      ringFree(&loop);
      ringFree(&owned);
      return status;
    }
    if (v == Variant::Raise && orientationOf(loop) == -1) ringReverse(loop);
    if (v == Variant::SteepCW || v == Variant::SteepCCW) {
      if (st.lastCut) *st.lastCut = turn.p;
      if (st.cutFlag) *st.cutFlag = 1;
    }
    start = turn.index;
    owned = loop;
    current = owned;
  }
}

// Gives the trace the orientation o (unless 0), simplifies it within 1e-6 and stores it in place
// of the caller's profile.
int storeAdjusted(int o, Trace *adjusted, Trace **profile) {
  const int now = orientationOf(adjusted);
  if (o != 0 && now != 0 && now != o) ringReverse(adjusted);
  const int status = traceSimplify(1e-6, nullptr, nullptr, adjusted);
  if (status != ST_OK) {
    ringFree(&adjusted);
    return status;
  }
  ringFree(profile);
  *profile = adjusted;
  return ST_OK;
}

}  // namespace

int SteepCutCW(double insertAngle, int start, Point3 *lastCut, int *cutFlag, const Trace *profile, Trace **result) {
  SearchState st;
  st.insertAngle = insertAngle;
  st.lastCut = lastCut;
  st.cutFlag = cutFlag;
  return cutAndClose(Variant::SteepCW, st, start, profile, result);
}

int SteepCutCCW(double insertAngle, int start, Point3 *lastCut, int *cutFlag, const Trace *profile, Trace **result) {
  SearchState st;
  st.insertAngle = insertAngle;
  st.lastCut = lastCut;
  st.cutFlag = cutFlag;
  return cutAndClose(Variant::SteepCCW, st, start, profile, result);
}

int AdjustForInsertSide(int side, int start, double insertAngle, Trace **profile) {
  if (!profile) return STATUS_ERR(ST_NULL_REF);
  if (!*profile) return ST_OK;
  const int o = orientationOf(*profile);
  Point3 lastCut{0.0, 0.0, 0.0};
  int cutFlag = 0;
  Trace *adjusted = nullptr;
  int status = ST_OK;
  if (side == 1)
    status = SteepCutCW(insertAngle, start, &lastCut, &cutFlag, *profile, &adjusted);
  else if (side == 0)
    status = SteepCutCCW(insertAngle, start, &lastCut, &cutFlag, *profile, &adjusted);
  if (status == ST_OK && !adjusted) status = STATUS_ERR(ST_FAILURE);
  if (status != ST_OK) {
    ringFree(&adjusted);
    return status;
  }
  return storeAdjusted(o, adjusted, profile);
}

int AdjustForInsert(const TurnTool *tool, Trace **profile) {
  if (!tool || !profile) return STATUS_ERR(ST_BAD_ARGS);
  if (!*profile) return ST_OK;
  const double angle = tool->reliefAngle;
  if (std::fabs(angle) <= 1e-6) return ST_OK;
  if (tool->orientation != 0 && tool->orientation != 1) return ST_OK;
  const int side = tool->orientation == 0 ? 0 : 1;
  int status = AdjustForInsertSide(side, 0, angle, profile);
  Point3 e1{}, e2{};
  if (status != ST_OK || !TraceTurningInsertEdges(tool, TURN_APPROACH_OUTER, &e1, &e2)) return status;
  const double other = std::atan2(e2.y, side == 0 ? -e2.x : e2.x) * 180.0 / kPi;
  if (other > 1e-6 && other < 90.0 - 1e-6) status = AdjustForInsertSide(1 - side, 0, other, profile);
  return status;
}

}  // namespace adjustref
