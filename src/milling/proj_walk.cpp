// Projecting segments and traces onto the part: the adaptive walk, vertically and radially.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/GRID.h"
#include "core/cv.h"
#include "core/darray.h"
#include "core/geom.h"
#include "core/mesh.h"
#include "core/rapid/rapid.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "milling/TPOS_cutter.h"
#include "milling/proj.h"

namespace {

constexpr int kOffsetKinds = GRID_TRIANGLE_OFFSETS | GRID_EDGE_OFFSETS | GRID_VERTEX_OFFSETS;
constexpr int kArrayStart = 500;

bool contacted(const ProjPoint &p) { return (p.flags & PROJ_POINT_CONTACT) != 0; }
double distXY(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }
double dist3(const Point3 &a, const Point3 &b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// What the walk needs of a projector: its ends, stack, output and the two hooks.
struct Walk {
  // start and end are read only for their query. walkSegment copies them and drops the copies, so
  // the caller's points stay as they were.
  const ProjPoint *start, *end;
  // Last-in, first-out list of points already dropped but not yet output. The top is the one
  // nearest to the current point along the segment.
  ElemArray *stack;
  ElemArray *output;
  ProjAppendFn append;
  // Has to be above zero, since nextStep with a zero step would return the current position again
  // and again.
  double step;   // the tool radius
  void *projector;
  // A drop hook must clear PROJ_POINT_CONTACT itself before it looks for a contact. The walk hands
  // it midpoints copied from a neighbour, which still carry that neighbour's flag, state and
  // normal.
  ProjDropFn drop;
  // Reports through split and keep. The walk looks at split first, so keep has an effect only when
  // split is 0.
  ProjRefineFn refine;
};

int pushPoint(ElemArray *stack, const ProjPoint &p) { return arrayAppendElem(&p, stack); }
// Returns false on an empty stack and leaves *p alone, which walkSegment takes as the signal to
// compute a fresh step.
bool popPoint(ElemArray *stack, ProjPoint *p) {
  if (stack->count == 0) return false;
  std::memcpy(p, static_cast<char *>(stack->data) + (stack->count - 1) * sizeof(ProjPoint), sizeof(ProjPoint));
  arrayTruncateElem(stack, stack->count - 1);
  return true;
}

// Recognises the two sides that locateDiscontinuity marked earlier, in either order. The distance
// test stops the high side of one step from pairing with the low side of another step further
// along.
bool locatedPair(const ProjPoint &a, const ProjPoint &b, double tol) {
  const bool states = (a.state == PROJ_STATE_STEP_LOW && b.state == PROJ_STATE_STEP_HIGH) ||
                      (a.state == PROJ_STATE_STEP_HIGH && b.state == PROJ_STATE_STEP_LOW);
  return states && contacted(a) && contacted(b) && distXY(a.query, b.query) < tol;
}

// kPairFound means left and right were just bracketed and still have to go through the stack.
// kLocatedPair means the two points given are such a bracket already, so both the search and the
// refinement between them are skipped.
enum { kNoPair = 0, kPairFound = 1, kLocatedPair = 2 };

// Bisects between two contacted points while the contact jumps; the located sides in left/right.
int locateDiscontinuity(const Walk &w, double tol, const ProjPoint &Q, const ProjPoint &X, ProjPoint *left,
                        ProjPoint *right, int *result) {
  *result = kNoPair;
  // Without this check the two sides of a known jump would be bisected again each time they came
  // off the stack, and the walk would never get past them.
  if (locatedPair(Q, X, tol)) {
    *result = kLocatedPair;
    return ST_OK;
  }
  if (!projIsDiscontinuity(&X, &Q)) return ST_OK;
  *left = Q;
  *right = X;
  // The gap halves on each pass and is tested after the drop. From a gap of 5 with tol 0.01 it is
  // 5/512 = 0.0098 on the tenth pass, which ends the search. If 30 passes are not enough, the
  // result stays kNoPair and the ordinary refinement takes over.
  for (int i = 0; i < 30; ++i) {
    ProjPoint mid = *left;
    projInterpolate(left, right, 0.5, &mid);
    int status = w.drop(w.projector, &mid);
    if (status != ST_OK) return status;
    // A midpoint without contact means there is a gap between the two points rather than a jump,
    // so the case is left to the refine hook.
    if (!contacted(mid)) return ST_OK;
    if (distXY(left->query, right->query) < tol) {
      // These states are what locatedPair looks for later. Dropping the points again would reset
      // them to PROJ_STATE_DROPPED, which is why the walk never drops a point it has popped.
      left->state = PROJ_STATE_STEP_LOW;
      right->state = PROJ_STATE_STEP_HIGH;
      left->flags |= PROJ_POINT_CONTACT;
      right->flags |= PROJ_POINT_CONTACT;
      *result = kPairFound;
      return ST_OK;
    }
    // c tells of a jump in the left half, d of one in the right half. The half that jumps is kept.
    const int c = projIsDiscontinuity(&mid, left), d = projIsDiscontinuity(right, &mid);
    if (c && d) {
      // Both halves jump, and only one can be followed. If the middle normal is closer to the left
      // one, the larger change lies on the right, so left moves up to mid; otherwise right moves
      // down.
      if (dot(left->normal, mid.normal) >= dot(right->normal, mid.normal)) *left = mid;
      else *right = mid;
    } else if (c) {
      *right = mid;
    } else if (d) {
      *left = mid;
    } else {
      // Neither half jumps by itself, so the change is spread over the interval and counts as no
      // discontinuity.
      return ST_OK;
    }
  }
  return ST_OK;
}

// The next point one step further along the segment; false when the walk is at the end.
bool nextStep(const Walk &w, double length, const Point3 &direction, const ProjPoint &current, ProjPoint *next) {
  // The distance already covered is measured from the segment start rather than added up, so
  // rounding does not build up over many steps.
  const double done = dist3(current.query, w.start->query);
  const double s = done + w.step;
  *next = ProjPoint{};
  // The last step is cut short to land on the end. With length 12 and step 5 the queries are 5, 10
  // and 12.
  if (s >= length - 1e-14) {
    // The measured distance can differ from length by rounding, so equal coordinates also count as
    // arrival. That works because the end query is copied unchanged when it is handed out.
    if (std::fabs(done - length) <= 1e-14 ||
        (current.query.x == w.end->query.x && current.query.y == w.end->query.y))
      return false;
    next->query = w.end->query;
    return true;
  }
  next->query = Point3{w.start->query.x + s * direction.x, w.start->query.y + s * direction.y, w.start->query.z};
  return true;
}

// Appends the dropped start, then takes the next point from the stack, or from nextStep when the
// stack is empty. Each interval from current to next is either accepted, which outputs next and
// makes it current, or divided, which pushes its parts and leaves current where it is. Output thus
// comes in order along the segment. The output array is not cleared here, but the stack is, so
// leftovers of a failed walk do no harm.
int walkSegment(const Walk &w, double tol) {
  arrayClearElem(w.stack);
  ProjPoint current = *w.start;
  current.flags &= ~PROJ_POINT_CONTACT;
  int status = w.drop(w.projector, &current);
  if (status == ST_OK) status = w.append(w.output, &current);
  if (status != ST_OK) return status;
  const double length = distXY(w.start->query, w.end->query);
  // The segment is too short in XY to give a direction, so only its two ends are dropped and
  // output.
  if (length < 1e-6) {
    ProjPoint last = *w.end;
    last.flags &= ~PROJ_POINT_CONTACT;
    if ((status = w.drop(w.projector, &last)) != ST_OK) return status;
    return w.append(w.output, &last);
  }
  const Point3 direction{(w.end->query.x - w.start->query.x) / length, (w.end->query.y - w.start->query.y) / length,
                         0.0};
  Walk walk = w;
  // Capping the step at half the length guarantees a point between the ends. A tool of radius 5 on
  // a segment of length 8 gets step 4 and queries at 4 and 8.
  walk.step = std::min(w.step, 0.5 * length);
  for (;;) {
    ProjPoint next;
    if (!popPoint(w.stack, &next)) {
      if (!nextStep(walk, length, direction, current, &next)) break;
      if ((status = w.drop(w.projector, &next)) != ST_OK) return status;
    }
    // When neither end touches the part, next is accepted without looking in between, so free
    // stretches are crossed at full step.
    if (contacted(current) || contacted(next)) {
      int located = kNoPair;
      ProjPoint left{}, right{};
      if (contacted(current) && contacted(next) &&
          (status = locateDiscontinuity(w, tol, current, next, &left, &right, &located)) != ST_OK)
        return status;
      if (located == kPairFound) {
        // next goes in first so that it comes out last: left, right, next. If right already lies
        // within 1e-6 of next it takes its place, which avoids two nearly equal points.
        if (distXY(next.query, right.query) > 1e-6 && (status = pushPoint(w.stack, next)) != ST_OK) return status;
        if ((status = pushPoint(w.stack, right)) != ST_OK || (status = pushPoint(w.stack, left)) != ST_OK)
          return status;
        continue;
      }
      // The bracket of a located jump must not be refined, because the jump between its sides
      // never becomes smooth however finely it is divided.
      if (located == kNoPair) {
        ProjPoint mid = next;
        projInterpolate(&current, &next, 0.5, &mid);
        if ((status = w.drop(w.projector, &mid)) != ST_OK) return status;
        int split = 0, keep = 0;
        if ((status = w.refine(w.projector, tol, &current, &mid, &next, 0.5, &split, &keep)) != ST_OK) return status;
        if (split) {
          // mid is pushed last, so it becomes the next point to examine against the unchanged
          // current, and the far half waits below it. Both carry their drop result with them.
          if ((status = pushPoint(w.stack, next)) != ST_OK || (status = pushPoint(w.stack, mid)) != ST_OK)
            return status;
          continue;
        }
        // The interval is fine enough, but the hook wants its midpoint output too. It has to go in
        // before next to keep the order.
        if (keep && (status = w.append(w.output, &mid)) != ST_OK) return status;
      }
    }
    if ((status = w.append(w.output, &next)) != ST_OK) return status;
    current = next;
  }
  return ST_OK;
}

int dropVertical(void *projector, ProjPoint *point) {
  return projDropAtPoint(static_cast<SegmentProjector *>(projector), point);
}
int refineVertical(void *projector, double tol, const ProjPoint *P, const ProjPoint *M, const ProjPoint *N, double b,
                   int *split, int *keep) {
  return projNeedsRefinement(static_cast<SegmentProjector *>(projector), tol, P, M, N, b, split, keep);
}
int dropRadial(void *projector, ProjPoint *point) {
  return projDropRadial(static_cast<RadialSegmentProjector *>(projector), point);
}
int refineRadial(void *projector, double tol, const ProjPoint *P, const ProjPoint *M, const ProjPoint *N, double b,
                 int *split, int *keep) {
  return projNeedsRadialRefinement(static_cast<RadialSegmentProjector *>(projector), tol, P, M, N, b, split, keep);
}

// The two tolerances are merged into one value for the walk: 0.02 and 0.04 give 0.03.
double meanTolerance(const Proj *proj) { return 0.5 * (proj->intol + proj->outol); }

// Does no bounds check; i must be below the array's count. The stride is sizeof(ProjPoint), which
// is why the create functions insist on that element size.
ProjPoint *pointAt(ElemArray *a, int i) { return reinterpret_cast<ProjPoint *>(static_cast<char *>(a->data) + i * sizeof(ProjPoint)); }

}  // namespace

// Used wherever the caller passes no append hook. An append hook must return ST_OK, as any other
// value ends the walk and is returned to the caller.
int projAppendPoint(ElemArray *output, const ProjPoint *point) {
  if (output == nullptr || point == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  return arrayAppendElem(point, output);
}

void projClearPoints(ElemArray *output) {
  if (output != nullptr) arrayClearElem(output);
}

// Sets only the query position. Contact, normal, tip and flags in out keep their old values until
// the point is dropped.
void projInterpolate(const ProjPoint *a, const ProjPoint *b, double f, ProjPoint *out) {
  // An f outside 0 to 1 leaves out untouched, with a hair of slack for rounding. Writing the test
  // negated makes it reject NaN as well.
  if (!(f > -1e-14 && f < 1.0 + 1e-14)) return;
  out->query = Point3{a->query.x + f * (b->query.x - a->query.x), a->query.y + f * (b->query.y - a->query.y),
                      a->query.z + f * (b->query.z - a->query.z)};
}

// Decides whether the contact moved smoothly between two dropped points. Swapping A and B gives
// the same answer, since both wv and the roles of the normals turn round. Both points should be in
// contact, as their normals and contacts are used unchecked.
int projIsDiscontinuity(const ProjPoint *A, const ProjPoint *B) {
  const Point3 &nA = A->normal, &nB = B->normal;
  // Normals within about 18 degrees of each other count as smooth, except when both point straight
  // up at different heights: that is a step between two level areas, for example contacts at z 0
  // and z 2.
  if (dot(nA, nB) > 0.95)
    return nA.z > 0.999999 && nB.z > 0.999999 && std::fabs(A->contact.z - B->contact.z) > 0.001 ? 1 : 0;
  Point3 wv{A->contact.x - B->contact.x, A->contact.y - B->contact.y, A->contact.z - B->contact.z};
  const double len = std::sqrt(dot(wv, wv));
  // Coincident contacts have no direction; the zero vector avoids a division by zero, fails both
  // tests below and gives 1.
  wv = len < 1e-14 ? Point3{0, 0, 0} : Point3{wv.x / len, wv.y / len, wv.z / len};
  // Normals that lean away from each other mean rolling over a convex shape, which is smooth. With
  // wv = (1,0,0), normals (0.6,0,0.8) for A and (-0.6,0,0.8) for B give 0.6 and -0.6, so 0.
  // Exchanged, they lean together and give 1.
  return dot(nA, wv) >= 1e-14 && dot(nB, wv) <= -1e-14 ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Vertical projection.

int projCreateSegmentProjector(Proj *proj, ElemArray *output, ProjAppendFn append, ProjClearFn clear,
                               SegmentProjector **out) {
  if (out != nullptr) *out = nullptr;
  if (proj == nullptr || proj->part == nullptr || proj->tool == nullptr || proj->grid == nullptr ||
      output == nullptr || out == nullptr || output->elemSize != static_cast<int>(sizeof(ProjPoint)))
    return STATUS_ERR(ST_BAD_ARGS);
  // Zeroed memory matters: a null segments pointer tells projSetSegment that nothing has been
  // built yet, and the failure path below can see which arrays were not created.
  auto *p = static_cast<SegmentProjector *>(std::calloc(1, sizeof(SegmentProjector)));
  if (p == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  // proj and output are borrowed. They must outlive the projector, and projFreeSegmentProjector
  // leaves them alone.
  p->proj = proj;
  p->output = output;
  p->append = append != nullptr ? append : projAppendPoint;
  // May stay null; projSetSegment then empties the output with projClearPoints.
  p->clear = clear;
  if (arrayCreateElem(sizeof(ProjPoint), 64, 64, &p->stack) != ST_OK ||
      arrayCreateElem(sizeof(GridHit), kArrayStart, kArrayStart, &p->entities) != ST_OK ||
      arrayCreateElem(sizeof(OffsetCrossing), kArrayStart, kArrayStart, &p->crossings) != ST_OK) {
    projFreeSegmentProjector(&p);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  *out = p;
  return ST_OK;
}

void projFreeSegmentProjector(SegmentProjector **projector) {
  if (projector == nullptr || *projector == nullptr) return;
  SegmentProjector *p = *projector;
  arrayFree(p->stack);
  arrayFree(p->entities);
  arrayFree(p->crossings);
  TPOSFreeTipSegments(&p->segments);
  std::free(p);
  *projector = nullptr;
}

// Prepares the projector for one segment and must succeed before projProjectSegment. It also
// empties the output, so results of the previous segment have to be used before this call.
int projSetSegment(const Point3 *start, const Point3 *end, SegmentProjector *projector) {
  if (start == nullptr || end == nullptr || projector == nullptr || projector->proj == nullptr ||
      projector->proj->grid == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  SegmentProjector *p = projector;
  // Vertical projection ignores the height of the input, so both ends are flattened to z 0.
  // Callers that need the original height bring it back afterwards with projLiftToLine.
  const Point3 a{start->x, start->y, 0.0}, b{end->x, end->y, 0.0};
  const double length = distXY(a, b);
  const double cell = p->proj->grid->cellSize;
  int status = ST_OK;
  if (p->segments == nullptr) {
    double spacing = 0.1 * cell;
    // Limits the number of pieces to about 150. With a cell of 2 the spacing is 0.2 up to length
    // 30; a segment of length 60 gets 0.4 instead.
    if (length > 150.0 * spacing) spacing = length / 150.0;
    status = TPOSCreateTipSegments(&a, &b, spacing, &p->segments);
    p->segmentsLength = length;
  } else if (length > p->segmentsLength + 1e-14) {
    TPOSFreeTipSegments(&p->segments);
    status = TPOSCreateTipSegments(&a, &b, cell, &p->segments);
    p->segmentsLength = length;
  } else {
    TPOSResetTipSegments(p->segments);
  }
  if (status != ST_OK) return status;
  arrayClearElem(p->crossings);
  arrayClearElem(p->entities);
  p->start = ProjPoint{};
  p->end = ProjPoint{};
  p->start.query = a;
  p->end.query = b;
  p->length = length;
  // Below this length the plain difference is stored, since dividing by a length near zero would
  // give a meaningless direction.
  p->direction = length > 1e-14 ? Point3{(b.x - a.x) / length, (b.y - a.y) / length, 0.0}
                                : Point3{b.x - a.x, b.y - a.y, 0.0};
  if (p->clear != nullptr) p->clear(p->output);
  else projClearPoints(p->output);
  return ST_OK;
}

// Runs three stages that feed each other: nearby offset entities from the grid, their crossings
// with the move, and the tip segments filled from those crossings. The first failure stops the
// chain. projDropAtPoint passes these tip segments to the drop, so this has to run first.
int projCollectSegmentEntities(SegmentProjector *projector) {
  if (projector == nullptr || projector->proj == nullptr || projector->segments == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  SegmentProjector *p = projector;
  int status = GRIDCollectInRange(kOffsetKinds, &p->start.query, &p->end.query, p->proj->grid, p->entities);
  if (status == ST_OK)
    status = TPOSIntersectMoveWithOffsets(&p->start.query, &p->end.query, p->proj->tool, p->entities, p->crossings);
  if (status == ST_OK) status = TPOSFillTipSegments(&p->start.query, &p->end.query, p->crossings, p->segments);
  return status;
}

int projProjectSegment(SegmentProjector *projector) {
  // This call also checks the projector for null, so it must stay ahead of the first use of
  // projector below.
  int status = projCollectSegmentEntities(projector);
  if (status != ST_OK) return status;
  const Walk w{&projector->start, &projector->end, projector->stack, projector->output, projector->append,
               projector->proj->tool->radius, projector, dropVertical, refineVertical};
  return walkSegment(w, meanTolerance(projector->proj));
}

// Entry to the walk for callers with their own projector type. If drop is null, projector must be
// a SegmentProjector, because dropVertical casts it to one. The stack's contents are discarded and
// new points are added behind those already in output.
int projWalkSegment(double tolerance, const MillTool *tool, ElemArray *stack, void *projector, ProjDropFn drop,
                    ProjRefineFn refine, const ProjPoint *start, const ProjPoint *end, ElemArray *output,
                    ProjAppendFn append) {
  if (tool == nullptr || stack == nullptr || projector == nullptr || start == nullptr || end == nullptr ||
      output == nullptr || stack->elemSize != static_cast<int>(sizeof(ProjPoint)))
    return STATUS_ERR(ST_BAD_ARGS);
  const Walk w{start, end, stack, output, append != nullptr ? append : projAppendPoint, tool->radius, projector,
               drop != nullptr ? drop : dropVertical, refine != nullptr ? refine : refineVertical};
  return walkSegment(w, tolerance);
}

int projDropAtPoint(SegmentProjector *projector, ProjPoint *point) {
  if (projector == nullptr || projector->proj == nullptr || point == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  // Clears the result of any earlier drop, so that a point which finds no contact this time is not
  // taken for a contacted one.
  point->state = PROJ_STATE_DROPPED;
  point->flags &= ~PROJ_POINT_CONTACT;
  return TPOSDropTool(projector->proj->tool, point, projector->proj->part, nullptr, projector->segments, point);
}

// Judges the interval P to N by its dropped midpoint M, where b is M's fraction of the way. Split
// asks for both halves to be examined again.
int projNeedsRefinement(SegmentProjector * /*projector*/, double tol, const ProjPoint *P, const ProjPoint *M,
                        const ProjPoint *N, double b, int *split, int *keep) {
  if (P == nullptr || M == nullptr || N == nullptr || split == nullptr || keep == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  *split = 0;
  *keep = 0;
  const bool cp = contacted(*P), cm = contacted(*M), cn = contacted(*N);
  if (!cp && !cm && !cn) return ST_OK;
  const double t = distXY(P->query, M->query), r = distXY(M->query, N->query);
  // Halves shorter than a tenth of the tolerance are never divided further, which ends the
  // splitting at the edge of a contact area. With tol 0.01 the limit is 0.001.
  if (t < 0.1 * tol || r < 0.1 * tol) return ST_OK;
  if (!cp || !cm || !cn) {
    if (t + r > tol * tol) *split = 1;
    else if (cm) *keep = 1;
    return ST_OK;
  }
  // The path through all three tips is no longer than the tolerance, so nothing inside it can
  // matter.
  if (tol >= dist3(P->tip, M->tip) + dist3(N->tip, M->tip)) return ST_OK;
  // Compares the middle tip with the straight line between the outer tips. For heights 0 and 2
  // with b 0.5 the line is at 1, so a middle tip at 1.03 is refined when tol is 0.02.
  bool refine = std::fabs(M->tip.z - ((1.0 - b) * P->tip.z + b * N->tip.z)) > tol;
  if (!refine) {
    Point3 foot;
    double along = 0.0, distance = 0.0;
    // The tips can lie on a line while the contact wanders over the tool, so the middle contact is
    // also measured against the line joining the outer contacts, at twice the tolerance.
    cvClosestPointOnSegment(&M->contact, &N->contact, &P->contact, &foot, &along, &distance);
    refine = distance > 2.0 * tol;
  }
  // A cosine of 0.95 is about 18 degrees: a stronger turn of the normal over either half calls for
  // more points.
  if (!refine) refine = std::fabs(dot(M->normal, P->normal)) < 0.95 || std::fabs(dot(N->normal, M->normal)) < 0.95;
  if (refine) *split = *keep = 1;
  return ST_OK;
}

// Raises tips that lie below the line from A to B and never lowers one. With A at z 0, B at z 10
// and 20 between them in XY, a tip 5 from A is lifted to at least 2.5. Fewer than two points, or a
// line without XY length, are left unchanged.
void projLiftToLine(const Point3 *A, const Point3 *B, ElemArray *points) {
  if (A == nullptr || B == nullptr || points == nullptr || points->count < 2) return;
  const double span = distXY(*A, *B);
  if (span <= 1e-14) return;
  for (int i = 0; i < points->count; ++i) {
    ProjPoint *p = pointAt(points, i);
    const double z = A->z + (B->z - A->z) * distXY(p->tip, *A) / span;
    if (z > p->tip.z) p->tip.z = z;
  }
}

// Narrows A and B around the place where predicate holds between neighbours. Both should be
// dropped already, because predicate is given them as they are, and tol must be above zero for the
// loop to end. A and B are changed even when found stays 0, and a pair that starts closer than tol
// is reported as found without asking predicate.
int projBisectToPredicate(double tol, SegmentProjector *projector, void *data,
                          int (*predicate)(void *, const ProjPoint *, const ProjPoint *), ProjPoint *A, ProjPoint *B,
                          int *found) {
  if (found != nullptr) *found = 0;
  if (projector == nullptr || predicate == nullptr || A == nullptr || B == nullptr || found == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  while (distXY(A->query, B->query) >= tol) {
    ProjPoint mid = *A;
    projInterpolate(A, B, 0.5, &mid);
    const int status = projDropAtPoint(projector, &mid);
    if (status != ST_OK) return status;
    // Losing contact, or predicate failing for both halves, ends the search with ST_OK and found
    // 0. Callers must check found as well as the status.
    if (!contacted(mid)) return ST_OK;
    if (predicate(data, A, &mid)) *B = mid;
    else if (predicate(data, B, &mid)) *A = mid;
    else return ST_OK;
  }
  *found = 1;
  return ST_OK;
}

// Looks for the edge of the contact area between a contacted point and the segment's start (which
// 0) or end (any other value). out is the last position still in contact, within tol of one that
// is not. tol must be above zero.
int projFindContactEnd(int which, double tol, SegmentProjector *projector, const ProjPoint *contactedPoint,
                       ProjPoint *out, int *found) {
  if (found != nullptr) *found = 0;
  if (projector == nullptr || contactedPoint == nullptr || out == nullptr || found == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  *out = *contactedPoint;
  ProjPoint miss = which == 0 ? projector->start : projector->end;
  if (distXY(miss.query, contactedPoint->query) < tol) return ST_OK;
  int status = projDropAtPoint(projector, &miss);
  // If the segment end is in contact too, there is no edge to bracket: found stays 0 and out keeps
  // the given point.
  if (status != ST_OK || contacted(miss)) return status;
  ProjPoint hit = *contactedPoint;
  // hit always has contact and miss never does, so an edge stays between them. From a gap of 8
  // with tol 0.01 this takes ten drops, down to 8/1024 = 0.0078.
  while (distXY(hit.query, miss.query) >= tol) {
    ProjPoint mid = hit;
    projInterpolate(&hit, &miss, 0.5, &mid);
    if ((status = projDropAtPoint(projector, &mid)) != ST_OK) return status;
    if (contacted(mid)) hit = mid;
    else miss = mid;
  }
  *out = hit;
  *found = 1;
  return ST_OK;
}

int projCreateTraceProjector(Proj *proj, void *sourceData, ProjPointSource source, void *consumerData,
                             ProjConsumer consumer, TraceProjector **out) {
  if (out != nullptr) *out = nullptr;
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  auto *p = static_cast<TraceProjector *>(std::calloc(1, sizeof(TraceProjector)));
  if (p == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int status = arrayCreateElem(sizeof(ProjPoint), kArrayStart, kArrayStart, &p->output);
  // The segment projector writes into this object's own output array. Its checks on proj also
  // serve for this function.
  if (status == ST_OK) status = projCreateSegmentProjector(proj, p->output, nullptr, nullptr, &p->segment);
  if (status != ST_OK) {
    projFreeTraceProjector(&p);
    return status;
  }
  p->source = source;
  p->sourceData = sourceData;
  p->consumer = consumer;
  p->consumerData = consumerData;
  *out = p;
  return ST_OK;
}

// The inner projector goes first because it refers to output; the array is released after it.
void projFreeTraceProjector(TraceProjector **projector) {
  if (projector == nullptr || *projector == nullptr) return;
  projFreeSegmentProjector(&(*projector)->segment);
  arrayFree((*projector)->output);
  std::free(*projector);
  *projector = nullptr;
}

int projSetTraceSource(void *sourceData, ProjPointSource source, TraceProjector *projector) {
  if (projector == nullptr || projector->segment == nullptr || projector->segment->proj == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  projector->source = source;
  projector->sourceData = sourceData;
  return ST_OK;
}

// Projects a polyline drawn from source, one segment at a time, and passes each segment's points
// to the consumer before the next is started. A corner shared by two segments is delivered by
// both. Without a consumer, output ends up holding only the last segment projected.
int projProjectTrace(TraceProjector *projector) {
  if (projector == nullptr || projector->segment == nullptr || projector->source == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  Point3 previous{};
  int previousFlag = 0;
  if (projector->source(projector->sourceData, &previous, &previousFlag) == 0) return ST_OK;
  for (;;) {
    // Starting from the previous values means a source that returns 0 without writing a point
    // yields a zero-length segment, which is skipped.
    Point3 next = previous;
    int flag = previousFlag;
    // A 0 here still lets the point just delivered be projected; the loop ends only after it. For
    // the very first point, 0 means an empty trace.
    const int more = projector->source(projector->sourceData, &next, &flag);
    // Moves with no XY travel, such as pure height changes, produce no points, but previous still
    // advances so the next segment starts at the new height.
    if (distXY(previous, next) > 1e-6) {
      projClearPoints(projector->output);
      int status = projSetSegment(&previous, &next, projector->segment);
      if (status == ST_OK) status = projProjectSegment(projector->segment);
      if (status != ST_OK) return status;
      // The heights dropped by projSetSegment come back here: if both ends carry the flag, the
      // path is kept from going below the original line.
      if (previousFlag && flag) projLiftToLine(&previous, &next, projector->output);
      for (int i = 0; i < projector->output->count; ++i) {
        if (projector->consumer == nullptr) break;
        if ((status = projector->consumer(projector->consumerData, pointAt(projector->output, i))) != ST_OK)
          return status;
      }
    }
    previous = next;
    previousFlag = flag;
    if (more == 0) break;
  }
  return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Radial projection.

int projCreateRadialSegmentProjector(const Point3 *axisPoint, const Point3 *axisDirection, Proj *proj,
                                     ElemArray *output, ProjAppendFn append, RadialSegmentProjector **out) {
  if (out != nullptr) *out = nullptr;
  if (axisPoint == nullptr || axisDirection == nullptr || proj == nullptr || proj->part == nullptr ||
      proj->tool == nullptr || (proj->grid == nullptr && proj->model == nullptr) || output == nullptr ||
      out == nullptr || output->elemSize != static_cast<int>(sizeof(ProjPoint)))
    return STATUS_ERR(ST_BAD_ARGS);
  const double len = std::sqrt(dot(*axisDirection, *axisDirection));
  // A zero axis has no direction to project towards, so it is refused before the division.
  if (len <= 1e-14) return STATUS_ERR(ST_BAD_ARGS);
  auto *p = static_cast<RadialSegmentProjector *>(std::calloc(1, sizeof(RadialSegmentProjector)));
  if (p == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  p->axisPoint = *axisPoint;
  // Stored at unit length, so (0,0,5) becomes (0,0,1). projDropRadial and the refinement step one
  // unit along it to get a second point on the axis.
  p->axisDirection = Point3{axisDirection->x / len, axisDirection->y / len, axisDirection->z / len};
  p->proj = proj;
  p->output = output;
  p->append = append != nullptr ? append : projAppendPoint;
  if (arrayCreateElem(sizeof(ProjPoint), 64, 64, &p->stack) != ST_OK ||
      arrayCreatePtr(100, 100, &p->triangles) != ST_OK) {
    projFreeRadialSegmentProjector(&p);
    return STATUS_ERR(ST_NO_MEMORY);
  }
  *out = p;
  return ST_OK;
}

void projFreeRadialSegmentProjector(RadialSegmentProjector **projector) {
  if (projector == nullptr || *projector == nullptr) return;
  arrayFree((*projector)->stack);
  arrayFree((*projector)->triangles);
  std::free(*projector);
  *projector = nullptr;
}

// Unlike projSetSegment, this keeps the z of both ends and does not clear the output, which lets
// projProjectRadialTrace gather a whole trace in one array.
int projSetRadialSegment(const Point3 *start, const Point3 *end, RadialSegmentProjector *projector) {
  if (start == nullptr || end == nullptr || projector == nullptr || projector->proj == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  projector->start = ProjPoint{};
  projector->end = ProjPoint{};
  projector->start.query = *start;
  projector->end.query = *end;
  return ST_OK;
}

int projProjectRadialSegment(RadialSegmentProjector *projector) {
  if (projector == nullptr || projector->proj == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  const Walk w{&projector->start, &projector->end, projector->stack, projector->output, projector->append,
               projector->proj->tool->radius, projector, dropRadial, refineRadial};
  return walkSegment(w, meanTolerance(projector->proj));
}

// Intersects an infinite line with a sphere and returns the number of hits; on 0 the outputs are
// not written. direction need not be unit length, and t counts multiples of it. From (-5,0,0)
// along (1,0,0) with radius 3 at the origin, D is 25 - 16 = 9, giving t1 = 8 and t2 = 2.
int projIntersectLineSphere(const Point3 *point, const Point3 *direction, const Point3 *centre, double radius,
                            double *t1, double *t2, Point3 *p1, Point3 *p2) {
  const double c = dot(*direction, *direction);
  if (c <= 0.0) return 0;
  const Point3 d{point->x - centre->x, point->y - centre->y, point->z - centre->z};
  const double e = dot(d, *direction);
  const double D = e * e - c * (dot(d, d) - radius * radius);
  double a, b;
  int count;
  // A nearly zero D is a tangent line: both outputs get the same point, and no root is taken of a
  // slightly negative number.
  if (std::fabs(D) <= 1e-14) {
    a = b = -e / c;
    count = 1;
  } else if (D < 0.0) {
    return 0;
  } else {
    a = (std::sqrt(D) - e) / c;
    b = (-std::sqrt(D) - e) / c;
    count = 2;
  }
  if (t1 != nullptr) *t1 = a;
  if (t2 != nullptr) *t2 = b;
  if (p1 != nullptr) *p1 = Point3{point->x + a * direction->x, point->y + a * direction->y, point->z + a * direction->z};
  if (p2 != nullptr) *p2 = Point3{point->x + b * direction->x, point->y + b * direction->y, point->z + b * direction->z};
  return count;
}

// Intersects the infinite line through A and B with an endless cylinder. The results are fractions
// of AB in rising order and are not limited to 0 to 1, so a caller interested in the segment alone
// must check them.
int projIntersectLineCylinder(const Point3 *A, const Point3 *B, const Point3 *linePoint, const Point3 *lineDirection,
                              double radius, double *f1, double *f2, Point3 *p1, Point3 *p2) {
  const Point3 ab{B->x - A->x, B->y - A->y, B->z - A->z};
  const double len = std::sqrt(dot(ab, ab));
  const double dl = std::sqrt(dot(*lineDirection, *lineDirection));
  if (len < 1e-14 || dl <= 0.0) return 0;
  const Point3 u{lineDirection->x / dl, lineDirection->y / dl, lineDirection->z / dl};
  auto perp = [&](const Point3 &v) {
    const double s = dot(v, u);
    return Point3{v.x - s * u.x, v.y - s * u.y, v.z - s * u.z};
  };
  // Removing the part along the axis turns the task into a line against a circle.
  const Point3 w0 = perp(Point3{A->x - linePoint->x, A->y - linePoint->y, A->z - linePoint->z});
  const Point3 v = perp(ab);
  auto emit = [&](double a, double b) {
    if (f1 != nullptr) *f1 = a;
    if (f2 != nullptr) *f2 = b;
    if (p1 != nullptr) *p1 = Point3{A->x + a * ab.x, A->y + a * ab.y, A->z + a * ab.z};
    if (p2 != nullptr) *p2 = Point3{A->x + b * ab.x, A->y + b * ab.y, A->z + b * ab.z};
  };
  const Point3 unitAB{ab.x / len, ab.y / len, ab.z / len};
  const Point3 cr{unitAB.y * u.z - unitAB.z * u.y, unitAB.z * u.x - unitAB.x * u.z, unitAB.x * u.y - unitAB.y * u.x};
  // A line parallel to the axis has no separate crossings. The outputs are set to A and B in any
  // case, and the return value is 1 only if the line runs on the surface.
  if (std::sqrt(dot(cr, cr)) <= 1e-14) {
    emit(0.0, 1.0);
    return std::fabs(std::sqrt(dot(w0, w0)) - radius) <= 1e-14 ? 1 : 0;
  }
  const double a = dot(v, v), b = 2.0 * dot(w0, v), c = dot(w0, w0) - radius * radius;
  // For A (-10,0,0), B (10,0,0), the z axis and radius 5: a = 400, b = -400, c = 75, D = 40000.
  // The fractions are 0.25 and 0.75, which is x = -5 and 5.
  const double D = b * b - 4.0 * a * c;
  if (D < 0.0) return 0;
  const double s = std::sqrt(D);
  const double r1 = (-b - s) / (2.0 * a), r2 = (-b + s) / (2.0 * a);
  emit(std::min(r1, r2), std::max(r1, r2));
  return D == 0.0 ? 1 : 2;
}

// Drops the tool along the line from the axis through the query, towards the axis. Candidate
// triangles come from a box swept along that line. ST_OK with the contact flag clear means that
// nothing was hit.
int projDropRadial(RadialSegmentProjector *projector, ProjPoint *point) {
  if (projector == nullptr || point == nullptr || projector->proj == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  Proj *proj = projector->proj;
  if (proj->model == nullptr || proj->model->model == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  point->state = PROJ_STATE_DROPPED;
  point->flags &= ~PROJ_POINT_CONTACT;
  const Point3 &Q = point->query;
  const Point3 &a = projector->axisPoint, &ad = projector->axisDirection;
  const Point3 a2{a.x + ad.x, a.y + ad.y, a.z + ad.z};
  Point3 F;
  double t = 0.0, d = 0.0;
  cvProjectOnLine(&Q, &a, &a2, &F, &t, &d);
  const Point3 fq{Q.x - F.x, Q.y - F.y, Q.z - F.z};
  const double fl = std::sqrt(dot(fq, fq));
  // A query on the axis has no outward direction of its own, so straight up is taken.
  const Point3 u = fl <= 1e-6 ? Point3{0.0, 0.0, 1.0} : Point3{fq.x / fl, fq.y / fl, fq.z / fl};
  // Kept in the point because projNeedsRadialRefinement compares the directions of neighbouring
  // points.
  point->direction = u;
  Point3 centre;
  double Rs = 0.0;
  if (geomGetBoundingSphere(proj->part, &centre, &Rs) != ST_OK) return ST_OK;
  double t1, t2;
  Point3 P1, P2;
  // The line misses the sphere round the part, so there can be no contact and the costlier box
  // query is skipped.
  if (projIntersectLineSphere(&Q, &u, &centre, Rs, &t1, &t2, &P1, &P2) == 0) return ST_OK;
  if (t2 > t1) P1 = P2;
  // The swept box: from outside the part down to the far side of its sphere, one tool wide.
  const double R = tpos::cutterOf(proj->tool).effectiveRadius();
  // The box starts at P1, where the line leaves the sphere, and is 2 * depth long. With R 5 and Rs
  // 50 that is 110, more than the longest way through the sphere, 100.
  const double depth = R + Rs;
  Point3 b{u.y * ad.z - u.z * ad.y, u.z * ad.x - u.x * ad.z, u.x * ad.y - u.y * ad.x};
  const double bl = std::sqrt(dot(b, b));
  if (bl <= 1e-14) return ST_OK;   // the ray runs along the axis
  b = Point3{b.x / bl, b.y / bl, b.z / bl};
  const double axisA[3] = {ad.x, ad.y, ad.z}, axisB[3] = {b.x, b.y, b.z};
  const double boxCentre[3] = {P1.x - depth * u.x, P1.y - depth * u.y, P1.z - depth * u.z};
  const double size[3] = {2.0 * R, 2.0 * R, 2.0 * depth};
  RapidModel *box = nullptr;
  int status = rapidCreateBoxModel(axisA, axisB, boxCentre, size, &box);
  if (status != ST_OK) return status;
  status = rapidCollectContacts(proj->model->model, box, proj->model->hits, nullptr);
  // Freed before the status is checked, so a failed query does not leak the box.
  rapidFreeModel(&box);
  if (status != ST_OK) return status;
  // The list belongs to the projector and is refilled on each drop, so its contents hold for the
  // latest point only.
  arrayClearPtr(projector->triangles);
  for (int i = 0; i < proj->model->hits->count; ++i)
    if ((status = arrayAppendPtr(darrayGetPtr(proj->model->hits, i), projector->triangles)) != ST_OK) return status;
  return TPOSDropAlongAxis(point, &u, &F, proj->tool, proj->part, projector->triangles, point);
}

// Follows the same pattern as projNeedsRefinement, but measures straightness as distance from the
// axis instead of height.
int projNeedsRadialRefinement(RadialSegmentProjector *projector, double tol, const ProjPoint *P, const ProjPoint *M,
                              const ProjPoint *N, double b, int *split, int *keep) {
  if (projector == nullptr || P == nullptr || M == nullptr || N == nullptr || split == nullptr || keep == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  *split = 0;
  *keep = 0;
  const bool cp = contacted(*P), cm = contacted(*M), cn = contacted(*N);
  if (!cp && !cm && !cn) return ST_OK;
  const double t = distXY(P->query, M->query), r = distXY(M->query, N->query);
  if (t < 0.1 * tol || r < 0.1 * tol) return ST_OK;
  if (!cp || !cm || !cn) {
    if (t + r > tol * tol) *split = 1;
    else if (cm) *keep = 1;
    return ST_OK;
  }
  if (tol >= dist3(M->tip, P->tip) + dist3(N->tip, M->tip)) return ST_OK;
  // A cosine of 0.8 is about 37 degrees. If the drop direction turns more than that in either
  // half, comparing distances from the axis says too little and the interval is split at once.
  if (std::fabs(dot(M->direction, P->direction)) >= 0.8 && std::fabs(dot(M->direction, N->direction)) >= 0.8) {
    const Point3 &a = projector->axisPoint, a2{a.x + projector->axisDirection.x, a.y + projector->axisDirection.y,
                                               a.z + projector->axisDirection.z};
    // Distance of a point from the axis.
    auto rho = [&](const Point3 &p) {
      Point3 foot;
      double s = 0.0, d = 0.0;
      cvProjectOnLine(&p, &a, &a2, &foot, &s, &d);
      return d;
    };
    // With outer tips at 20 and 22 from the axis and b 0.5, 21 is expected. A middle tip at 21.03
    // passes when tol is 0.02, as up to 0.04 is allowed. Tips and contacts must both pass to avoid
    // a split.
    const bool tips = std::fabs(rho(M->tip) - ((1.0 - b) * rho(P->tip) + b * rho(N->tip))) <= 2.0 * tol;
    const bool contacts =
        std::fabs(rho(M->contact) - ((1.0 - b) * rho(P->contact) + b * rho(N->contact))) <= 2.0 * tol;
    if (tips && contacts) return ST_OK;
  }
  *split = *keep = 1;
  return ST_OK;
}

int projCreateRadialTraceProjector(const Point3 *axisPoint, const Point3 *axisDirection, Proj *proj,
                                   void *sourceData, ProjRadialSource source, void *consumerData,
                                   ProjConsumer consumer, RadialTraceProjector **out) {
  if (out != nullptr) *out = nullptr;
  if (out == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  auto *p = static_cast<RadialTraceProjector *>(std::calloc(1, sizeof(RadialTraceProjector)));
  if (p == nullptr) return STATUS_ERR(ST_NO_MEMORY);
  int status = arrayCreateElem(sizeof(ProjPoint), kArrayStart, kArrayStart, &p->output);
  if (status == ST_OK)
    status = projCreateRadialSegmentProjector(axisPoint, axisDirection, proj, p->output, nullptr, &p->segment);
  if (status != ST_OK) {
    projFreeRadialTraceProjector(&p);
    return status;
  }
  p->source = source;
  p->sourceData = sourceData;
  p->consumer = consumer;
  p->consumerData = consumerData;
  *out = p;
  return ST_OK;
}

void projFreeRadialTraceProjector(RadialTraceProjector **projector) {
  if (projector == nullptr || *projector == nullptr) return;
  projFreeRadialSegmentProjector(&(*projector)->segment);
  arrayFree((*projector)->output);
  std::free(*projector);
  *projector = nullptr;
}

// Can be called between runs to feed another trace through the same projector, with axis and
// consumer unchanged.
int projSetRadialTraceSource(void *sourceData, ProjRadialSource source, RadialTraceProjector *projector) {
  if (projector == nullptr || projector->segment == nullptr) return STATUS_ERR(ST_BAD_ARGS);
  projector->source = source;
  projector->sourceData = sourceData;
  return ST_OK;
}

// Collects the points of all segments first and calls the consumer only at the end, so an abort or
// an error while projecting delivers nothing.
int projProjectRadialTrace(RadialTraceProjector *projector) {
  if (projector == nullptr || projector->segment == nullptr || projector->source == nullptr)
    return STATUS_ERR(ST_BAD_ARGS);
  projClearPoints(projector->output);
  Point3 previous{};
  if (projector->source(projector->sourceData, &previous) == 0) return ST_OK;
  for (;;) {
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    Point3 next{};
    // Here 0 means that no point was delivered, so next is dropped. This differs from
    // projProjectTrace, which still uses the point that comes with a 0.
    if (projector->source(projector->sourceData, &next) == 0) break;
    // A repeated point is passed over and previous stays, so the next segment starts from the last
    // point used.
    if (dist3(previous, next) > 1e-14) {
      int status = projSetRadialSegment(&previous, &next, projector->segment);
      if (status == ST_OK) status = projProjectRadialSegment(projector->segment);
      if (status != ST_OK) return status;
      previous = next;
    }
  }
  for (int i = 0; i < projector->output->count && projector->consumer != nullptr; ++i) {
    const int status = projector->consumer(projector->consumerData, pointAt(projector->output, i));
    if (status != ST_OK) return status;
  }
  return ST_OK;
}
