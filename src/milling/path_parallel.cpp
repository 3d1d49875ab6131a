// Parallel finishing: straight passes in vertical planes at the pattern angle, dropped onto the
// part, over the whole part or over picked regions.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bs.h"
#include "core/cv.h"
#include "core/geom.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/ClsArc.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/TPOS.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"
#include "milling/taftrace.h"
#include "milling/tahcutpat.h"
#include "milling/tahnest.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_region.h"
#include "trace/tracenest.h"

namespace {

// Radians per degree: an angle of 90 becomes about 1.5708 before it goes to cos and sin or to the
// cut pattern.
constexpr double kDegree = 0.017453292519943295;
constexpr const char *kStartLine = "Starting Contour Finish ***********************************";
constexpr const char *kEndLineRegions = "Ending Contour Finish ***********************************";
constexpr const char *kEndLineWhole = "Ending Contour Finish   ***********************************";

ProjPoint *at(ElemArray *a, int i) { return static_cast<ProjPoint *>(a->data) + i; }
// A point without the contact flag marks a gap: it stays in the array and breaks up the pass, so
// code that uses a tip or a contact has to test this first.
bool valid(const ProjPoint &p) { return (p.flags & PROJ_POINT_CONTACT) != 0; }
bool silhouette(const ProjPoint &p) { return valid(p) && TPOSIsSilhouetteContact(&p) != 0; }
// Length in plan only. Height is left out, so a steep wall adds nothing to the distance.
double distXY(const Point3 &a, const Point3 &b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Predicate for the bisection: nonzero when exactly one of the two points is a silhouette contact.
// It does not test the contact flag, so refinePassEnd checks both points before using it.
int silhouetteChanges(void *, const ProjPoint *a, const ProjPoint *b) {
  return (TPOSIsSilhouetteContact(a) != 0) != (TPOSIsSilhouetteContact(b) != 0);
}

// The end point (which 0 the first, 1 the last) moved to where the silhouette contact ends
// between it and its neighbour.
int refinePassEnd(int which, double tolerance, SegmentProjector *projector, ElemArray *points) {
  if (points->count < 2) return ST_OK;
  const int i0 = which == 0 ? 0 : points->count - 1, i1 = which == 0 ? 1 : points->count - 2;
  ProjPoint A = *at(points, i0), B = *at(points, i1);
  if (!valid(A) || !valid(B) || !silhouetteChanges(nullptr, &A, &B)) return ST_OK;
  // Read before the bisection, which gets A and B by address and may overwrite them.
  const bool endOnSilhouette = silhouette(A);
  int found = 0;
  const int status = projBisectToPredicate(tolerance, projector, nullptr, silhouetteChanges, &A, &B, &found);
  if (status != ST_OK || !found) return status;
  // The side off the silhouette becomes the pass end.
  *at(points, i0) = endOnSilhouette ? B : A;
  return ST_OK;
}

// The silhouette walk from one end: the index of the new end, -1 to empty the pass.
int walkFromEnd(int which, double tolerance, ElemArray *points, int *newEnd) {
  const int n = points->count;
  // Maps a step count from the chosen end to an array index, so one loop serves both ends. With n
  // = 5, step 1 is index 1 from the front and index 3 from the back.
  auto idx = [&](int k) { return which == 0 ? k : n - 1 - k; };
  bool flagged = silhouette(*at(points, idx(0)));
  double along = 0;
  for (int k = 1; k < n; ++k) {
    const ProjPoint &p = *at(points, idx(k));
    along += distXY(at(points, idx(k - 1))->query, p.query);
    if (!valid(p)) continue;
    if (silhouette(p)) {
      flagged = true;
      continue;
    }
    if (flagged) {
      *newEnd = idx(k - 1);
      return ST_OK;
    }
    // No silhouette so far and more than the tolerance travelled: the end is a plain one and
    // nothing is trimmed. Below the tolerance the walk goes on, so a short plain stub outside a
    // silhouette stretch is trimmed with it. Running out of points gives -1.
    if (along > tolerance) {
      *newEnd = idx(0);
      return ST_OK;
    }
  }
  *newEnd = -1;
  return ST_OK;
}

}  // namespace

// Packs the start corner and first travel direction into a case from 0 to 3, which parallelPasses
// unpacks. Side 0 starts at the low edge across the passes and side 1 at the high edge. The travel
// direction flips along with the side, so for a given cutMethod the next pass lies on the same
// hand of the first one: right for 0, left for other values, seen from above. Only a cutMethod
// other than 0 and 1 gives passes in both directions.
int pathPassDirection(int patternSide, int cutMethod, int *startCase, int *oneWay) {
  if (!startCase || !oneWay) return STATUS_ERR(ST_BAD_ARGS);
  if (patternSide != 0 && patternSide != 1) return STATUS_ERR(ST_BAD_ARGS);
  if (cutMethod == 0) {
    *startCase = patternSide == 0 ? 0 : 2;
    *oneWay = 1;
  } else {
    *startCase = patternSide == 0 ? 1 : 3;
    *oneWay = cutMethod == 1 ? 1 : 0;
  }
  return ST_OK;
}

// Edits the projected pass in place and may leave it empty, which callers take to mean there is no
// pass here. The steps depend on their order: the outward search in step 3 needs ends with
// contact, and the trim in step 4 also handles any point that step 3 added.
int pathTrimPassEnds(double tolerance, SegmentProjector *projector, ElemArray *points) {
  if (!projector || !points) return STATUS_ERR(ST_BAD_ARGS);
  // 1. Interior points between a gap and the silhouette.
  std::vector<char> drop(points->count, 0);
  for (int i = 1; i + 1 < points->count; ++i) {
    const ProjPoint &p = *at(points, i), &a = *at(points, i - 1), &b = *at(points, i + 1);
    if (!valid(p) || silhouette(p)) continue;
    // Only marked here and cleared in a second loop. Clearing the flag at once would make this
    // point a gap for its right-hand neighbour and could eat further along the pass.
    if ((!valid(a) && silhouette(b)) || (!valid(b) && silhouette(a))) drop[i] = 1;
  }
  for (int i = 0; i < points->count; ++i)
    if (drop[i]) at(points, i)->flags &= ~PROJ_POINT_CONTACT;
  // 2. Invalid ends go.
  int first = 0, last = points->count - 1;
  while (first <= last && !valid(*at(points, first))) ++first;
  while (last >= first && !valid(*at(points, last))) --last;
  // Also taken for an array that came in empty, where last starts at -1.
  if (first > last) return arrayClearElem(points);
  // The tail is cut before the front, because last is an index into the array as it stands before
  // the front removals shift it.
  int status = arrayTruncateElem(points, last + 1);
  for (int i = 0; status == ST_OK && i < first; ++i) status = arrayRemoveElem(points, 0);
  if (status != ST_OK) return status;
  // 3. Ends inside the part reach out to where the part ends.
  for (int which = 0; which < 2 && points->count; ++which) {
    // Worked out anew for each end, since the first round may have inserted a point at the front.
    const int i = which == 0 ? 0 : points->count - 1;
    const ProjPoint end = *at(points, i);
    if (silhouette(end)) continue;
    ProjPoint out{};
    int found = 0;
    status = projFindContactEnd(which, 1e-7, projector, &end, &out, &found);
    if (status != ST_OK) return status;
    // A point found at the same plan position as the end is not added, which avoids a zero-length
    // step there.
    if (found && valid(out) && distXY(out.query, end.query) > 1e-14)
      status = which == 0 ? arrayInsertElem(&out, 0, points) : arrayAppendElem(&out, points);
    if (status != ST_OK) return status;
  }
  // 4. Silhouette points at the ends are trimmed, the ends refined.
  for (int which = 0; which < 2 && points->count; ++which) {
    int newEnd = 0;
    walkFromEnd(which, tolerance, points, &newEnd);
    if (newEnd < 0) return arrayClearElem(points);
    if (which == 0) {
      for (int k = 0; status == ST_OK && k < newEnd; ++k) status = arrayRemoveElem(points, 0);
    } else {
      status = arrayTruncateElem(points, newEnd + 1);
    }
    if (status == ST_OK) status = refinePassEnd(which, tolerance, projector, points);
    if (status != ST_OK) return status;
  }
  // 5. Too short to be a pass.
  if (points->count <= 2) return arrayClearElem(points);
  return ST_OK;
}

// Keeps the tip from going below bottomZ. Crossing points are inserted first and low tips lifted
// afterwards. Lifting first would hide the crossings: with bottomZ 0 and tips at z -1 and 3, the
// path would climb straight from the lifted point to 3 instead of staying flat up to the crossing.
int pathClampPassZ(double bottomZ, ElemArray *points) {
  if (!points) return STATUS_ERR(ST_BAD_ARGS);
  for (int i = 0; i + 1 < points->count; ++i) {
    // Copies, because the insert below shifts the elements behind index i.
    const ProjPoint a = *at(points, i), b = *at(points, i + 1);
    if (!valid(a) || !valid(b)) continue;
    const double da = a.tip.z - bottomZ, db = b.tip.z - bottomZ;
    // Strictly opposite sides only. A tip already on the plane, within 1e-14, serves as the
    // crossing itself.
    if (!((da < -1e-14 && db > 1e-14) || (da > 1e-14 && db < -1e-14))) continue;
    // Share of the way from a to b at which the plane is met. With da = -1 and db = 3 it is -1 /
    // -4 = 0.25.
    const double f = da / (da - db);
    ProjPoint c = a;
    c.query = Point3{a.query.x + f * (b.query.x - a.query.x), a.query.y + f * (b.query.y - a.query.y), a.query.z};
    c.tip = Point3{a.tip.x + f * (b.tip.x - a.tip.x), a.tip.y + f * (b.tip.y - a.tip.y), bottomZ};
    // The new point keeps the contact flag copied from a, so it still counts as part of the pass,
    // but it drops a's entity and contact kind because it lies on the plane and not at a's
    // contact.
    c.entity = nullptr;
    c.contactKind = 0;
    const int status = arrayInsertElem(&c, i + 1, points);
    if (status != ST_OK) return status;
    // Steps over the inserted point, so the next pair starts at b.
    ++i;
  }
  for (int i = 0; i < points->count; ++i) {
    ProjPoint *p = at(points, i);
    if (valid(*p) && p->tip.z < bottomZ - 1e-14) p->tip.z = bottomZ;
  }
  return ST_OK;
}

// Greedy thinning: K is the last point fixed as kept, P the candidate and F the point ahead. P is
// dropped when every point between K and F lies within the tolerance of the segment from K to F.
// For heights 0, 0, 0, 5 at even spacing and a small tolerance, index 1 goes and 0, 2 and 3 stay.
// The first and last points are always kept.
int pathThinPoints(double tolerance, ElemArray *points) {
  if (!points) return STATUS_ERR(ST_BAD_ARGS);
  const int n = points->count;
  if (n < 3) return ST_OK;
  std::vector<char> keep(n, 1);
  auto tip = [&](int i) { return at(points, i)->tip; };
  int K = 0, P = 1;
  for (int F = 2; F < n; ++F) {
    // A gap at K, P or F blocks the drop, so gap points and the contacts bordering them survive
    // and the pass stays split in the same places.
    bool drop = valid(*at(points, K)) && valid(*at(points, P)) && valid(*at(points, F));
    const Point3 a = tip(K), b = tip(F);
    // Tests all the points skipped since K and not just P. Otherwise small deviations could add up
    // along a gentle curve.
    for (int i = K + 1; i < F && drop; ++i) {
      const Point3 q = tip(i);
      Point3 on{};
      double t = 0, d = 0;
      cvClosestPointOnSegment(&q, &a, &b, &on, &t, &d);
      drop = valid(*at(points, i)) &&
             std::sqrt((q.x - on.x) * (q.x - on.x) + (q.y - on.y) * (q.y - on.y) + (q.z - on.z) * (q.z - on.z)) <=
                 tolerance;
    }
    if (drop) {
      keep[P] = 0;
    } else {
      K = P;
    }
    P = F;
  }
  // Closes up the kept points in place. The write index never passes the read index, so no point
  // is overwritten before it is read.
  int w = 0;
  for (int i = 0; i < n; ++i)
    if (keep[i]) {
      if (w != i) *at(points, w) = *at(points, i);
      ++w;
    }
  return arrayTruncateElem(points, w);
}

namespace {

// The tool and part of the projection, the cut fields, the tolerance rule and the clearance.
int prepare(const Stock *stock, Proj *proj, const MillCutParams *cut, const ClearancePlane *clearance,
            PathCutFields *fields, double *t, double *clearanceZ) {
  if (!proj->tool || !proj->part) return STATUS_ERR(ST_BAD_ARGS);
  pathReadCutFields(cut, fields);
  // Fails only when both tolerances are below 1e-6; one usable value is enough. The negated
  // comparison makes a NaN count as too small.
  if (!(fields->intol >= 1e-6) && !(fields->outol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  *t = (fields->intol + fields->outol) / 2;
  const MillTool *tool = proj->tool;
  // A tapered tool is widest at its top, so that radius is the one used for the clearance, less
  // the offset allowance.
  const double effective = (tool->taperAngle > 0 ? tool->topRadius : tool->radius) - tool->offsetAllowance;
  return pathGetClearancePlane(stock, proj->part, effective, nullptr, clearance, clearanceZ);
}

// Closing steps for a list that already holds its passes. Links are written before arc fitting so
// that the fit sees the complete list, and repeated modes are removed last, after the steps that
// may change the records.
int finish(const Stock *stock, Proj *proj, const MillEngRetParams *engRet, double clearanceZ,
           const PathCutFields &fields, ClsList *list) {
  // A list without header records that got no move has nothing to lead into either.
  if (!list->records) return STATUS_ERR(PATH_ST_NO_MOVES);
  int status = pathoutputFinishLinks(stock, proj, engRet, clearanceZ, list);
  if (status == ST_OK && fields.arcFitPlanes != 0) status = ClsArcFitList(fields.arcFitPlanes, fields.arcFitTolerance, list);
  if (status == ST_OK) status = clsRemoveDuplicateModes(list);
  return status;
}

// Output callback for the link projector. Points without contact are skipped with ST_OK, so the
// projection carries on and the link holds no gaps, whereas the pass projector uses
// projAppendPoint.
int appendValid(ElemArray *output, const ProjPoint *point) {
  return valid(*point) ? arrayAppendElem(point, output) : ST_OK;
}

// Owns both projectors, so each early return in parallelPasses releases them.
struct Projectors {
  SegmentProjector *pass = nullptr, *link = nullptr;
  ~Projectors() {
    projFreeSegmentProjector(&pass);
    projFreeSegmentProjector(&link);
  }
};

// Lays straight lines across the turned bounding box and takes each one through projection,
// trimming, the bottom limit, thinning and output. With passes in both directions, a link
// projected onto the part joins the last written point to the start of the next pass.
int parallelPasses(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                   const ClearancePlane *clearance, ClsList *list) {
  PathCutFields fields{};
  double t = 0, clearanceZ = 0;
  int status = prepare(stock, proj, cut, clearance, &fields, &t, &clearanceZ);
  if (status != ST_OK) return status;
  int startCase = 0, oneWay = 1;
  status = pathPassDirection(fields.patternSide, fields.cutMethod, &startCase, &oneWay);
  if (status != ST_OK) return status;

  BBox partBox{};
  status = geomGetBox(proj->part, &partBox);
  if (status != ST_OK) return status;
  if (!bsIsBoxSet(&partBox)) return STATUS_ERR(ST_BAD_ARGS);
  double box[6] = {partBox.minX - 2 * t, partBox.minY - 2 * t, partBox.minZ,
                   partBox.maxX + 2 * t, partBox.maxY + 2 * t, partBox.maxZ};
  double stepover = 0;
  status = pathGetStepover(cut, proj->tool, box, 0, &stepover);
  if (status != ST_OK) return status;
  const MillTool *tool = proj->tool;
  const double reach = std::max(tool->radius, tool->taperAngle > 0 ? tool->topRadius : 0.0);
  // Widened only after the stepover has been worked out, so the tool's reach moves the pass limits
  // but not the box the stepover is based on.
  box[0] -= reach, box[1] -= reach, box[3] += reach, box[4] += reach;

  // Two separate arrays, because a link is projected while the next pass is still waiting in
  // passPoints.
  ElemArray *passPoints = nullptr, *linkPoints = nullptr;
  if ((status = pathGetWorkArray(0, &passPoints)) != ST_OK) return status;
  if ((status = pathGetWorkArray(1, &linkPoints)) != ST_OK) return status;
  Projectors projectors;
  status = projCreateSegmentProjector(proj, passPoints, projAppendPoint, nullptr, &projectors.pass);
  if (status == ST_OK) status = projCreateSegmentProjector(proj, linkPoints, appendValid, nullptr, &projectors.link);
  if (status != ST_OK) return status;

  const double a = fields.angle * kDegree;
  const Point3 U{std::cos(a), std::sin(a), 0}, V{-std::sin(a), std::cos(a), 0};
  // Extents of the box along the passes (u) and across them (v), from its four corners. A 10 by 10
  // box at the origin turned 45 degrees gives u from 0 to 14.14 and v from -7.07 to 7.07.
  double uMin = DBL_MAX, uMax = -DBL_MAX, vMin = DBL_MAX, vMax = -DBL_MAX;
  for (double x : {box[0], box[3]})
    for (double y : {box[1], box[4]}) {
      const double u = x * U.x + y * U.y, v = x * V.x + y * V.y;
      uMin = std::min(uMin, u), uMax = std::max(uMax, u);
      vMin = std::min(vMin, v), vMax = std::max(vMax, v);
    }
  // Unpacks the start case: 0 and 3 start at the high u end and travel back, 0 and 1 start at the
  // low v edge and step upwards.
  const double bu = startCase == 0 || startCase == 3 ? uMax : uMin;
  const double bv = startCase <= 1 ? vMin : vMax;
  const double along = startCase == 0 || startCase == 3 ? -1.0 : 1.0;
  const double step = startCase <= 1 ? 1.0 : -1.0;
  const Point3 B{bu * U.x + bv * V.x, bu * U.y + bv * V.y, 0};
  const double W = vMax - vMin, length = uMax - uMin;
  // Caps the number of passes at about a million. A zero stepover makes the quotient infinite and
  // is refused here too.
  if (!std::isfinite(W) || !std::isfinite(stepover) || W / stepover > 1e6) return STATUS_ERR(PATH_ST_BAD_STEPOVER);

  // Zeroed, so it carries no contact flag and no link is made before the first written pass.
  ProjPoint last{};
  int gapState = 1;
  int written = 0;
  bool previousEmpty = false;
  const double thin = 0.1 * t;
  // The offset grows before it is used, so no pass runs on the starting edge and the last one lies
  // beyond the far edge. With W = 10 and a stepover of 4 the passes are at 4, 8 and 12.
  for (double o = 0; o <= W;) {
    o += stepover;
    const Point3 R{B.x + o * step * V.x, B.y + o * step * V.y, 0};
    const Point3 S{R.x + length * along * U.x, R.y + length * along * U.y, 0};
    // Alternates on passes written, not lines tried, so an empty line does not make two
    // neighbouring passes run the same way.
    const bool forward = oneWay || written % 2 == 0;
    const Point3 from = forward ? R : S, to = forward ? S : R;
    status = projSetSegment(&from, &to, projectors.pass);
    if (status == ST_OK) status = projProjectSegment(projectors.pass);
    if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
    if (status == ST_OK) status = pathTrimPassEnds(thin, projectors.pass, passPoints);
    // Applied before the link is built, so the link aims at the limited height of the first point,
    // and before thinning, which can then reduce the flat stretches.
    if (status == ST_OK && fields.bottomLimit == 1) status = pathClampPassZ(fields.bottomZ, passPoints);
    if (status != ST_OK) return status;
    if (!oneWay && valid(last) && passPoints->count && valid(*at(passPoints, 0))) {
      const ProjPoint first = *at(passPoints, 0);
      status = projSetSegment(&last.tip, &first.tip, projectors.link);
      if (status == ST_OK) status = projProjectSegment(projectors.link);
      // The exact end points are put around the projected ones, so the link meets both passes even
      // if the projection gave no contact there.
      if (status == ST_OK) status = arrayInsertElem(&last, 0, linkPoints);
      if (status == ST_OK) status = arrayAppendElem(&first, linkPoints);
      if (status != ST_OK) return status;
      // The link is left out only when the jump is long and an empty line came just before. With a
      // stepover of 2, a jump of 7 is still linked directly after a written pass, but not across
      // an empty line.
      if (!(distXY(last.tip, first.tip) > 3 * stepover && previousEmpty)) {
        if (fields.bottomLimit == 1) status = pathClampPassZ(fields.bottomZ, linkPoints);
        if (status == ST_OK) status = pathThinPoints(thin, linkPoints);
        gapState = 1;
        if (status == ST_OK)
          status = pathoutputWriteProjectedPass(clearanceZ, &last, &gapState, nullptr, linkPoints, list);
        if (status != ST_OK) return status;
      }
      arrayClearElem(linkPoints);
    }
    if (passPoints->count) {
      status = pathThinPoints(thin, passPoints);
      gapState = 1;
      if (status == ST_OK) status = pathoutputWriteProjectedPass(clearanceZ, &last, &gapState, nullptr, passPoints, list);
      if (status != ST_OK) return status;
      ++written;
      previousEmpty = false;
    } else {
      previousEmpty = true;
    }
  }
  arrayClearElem(passPoints);
  return finish(stock, proj, engRet, clearanceZ, fields, list);
}

// Same settings as the whole-part run, but the passes come from a cut pattern over the nested
// region loops. After the preparation no step returns early: each one runs only while status is
// ST_OK, so the clean-up at the end is reached every time.
int parallelRegions(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                    const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  PathCutFields fields{};
  double t = 0, clearanceZ = 0;
  int status = prepare(stock, proj, cut, clearance, &fields, &t, &clearanceZ);
  if (status != ST_OK) return status;
  int startCase = 0, oneWay = 1;
  status = pathPassDirection(fields.patternSide, fields.cutMethod, &startCase, &oneWay);
  if (status != ST_OK) return status;

  TraceList prepared = nullptr;
  status = traceListPrepareRegions(TRACE_REGION_NO_SELF_CHECK, &t, regions, &prepared);
  if (status == ST_OK) status = traceListLinearize(t, &prepared);
  BBox partBox{};
  if (status == ST_OK) status = geomGetBox(proj->part, &partBox);
  if (status == ST_OK && !bsIsBoxSet(&partBox)) status = STATUS_ERR(ST_BAD_ARGS);
  double stepover = 0;
  if (status == ST_OK) {
    const double box[6] = {partBox.minX + 2 * t, partBox.minY + 2 * t, partBox.minZ,
                           partBox.maxX - 2 * t, partBox.maxY - 2 * t, partBox.maxZ};
    status = pathGetStepover(cut, proj->tool, box, 0, &stepover);
  }
  auto *record = static_cast<PassRecord *>(std::calloc(1, sizeof(PassRecord)));
  if (status == ST_OK && !record) status = STATUS_ERR(ST_NO_MEMORY);
  BsList ring = nullptr;
  // Depends on the allocation and not on status, so the record is also freed when an earlier step
  // failed. It is linked to itself as a ring of one.
  if (record) {
    record->next = record->prev = record;
    record->loops = prepared;
    ring = record;
  }
  // Order matters: the loops are linked into the nest, the nest is built, and only then is the
  // pattern cut into it for projection.
  if (status == ST_OK) status = tahnestLinkLoops(record);
  if (status == ST_OK) status = tracenestBuild(&record->nest);
  if (status == ST_OK)
    status = tahcutpatCutPattern(oneWay, fields.patternSide, 0, 0, 0, fields.cutMethod, fields.angle * kDegree,
                                 stepover, 0, 0, 0, record->nest);
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  ProjPoint last{};
  int gapState = 1;
  if (status == ST_OK)
    status = pathProjectNestPasses(fields.bottomLimit == 1, fields.bottomZ, proj, clearanceZ, clearance, record->nest,
                                   &last, &gapState, list);
  if (status == ST_OK) status = finish(stock, proj, engRet, clearanceZ, fields, list);
  // The record borrows the prepared list, which is freed on its own.
  if (record) record->loops = nullptr;
  taftraceFreePassList(&ring);
  traceFreeList(&prepared);
  return status;
}

}  // namespace

// stock and engRet are not checked here but handed on as they are. The status is stored in the
// frame within the return expression, so it is set before the frame is destroyed.
int pathParallelPasses(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                       const ClearancePlane *clearance, ClsList *list) {
  PathDriverFrame frame(kStartLine, kEndLineWhole, list);
  if (!proj || !cut || !clearance || !list) return frame.status = STATUS_ERR(ST_BAD_ARGS);
  frame.beginBusy();
  return frame.status = parallelPasses(stock, proj, cut, engRet, clearance, list);
}

int pathParallelFinishing(const Stock *stock, Proj *proj, const MillCutParams *cut, const MillEngRetParams *engRet,
                          const ClearancePlane *clearance, TraceList regions, ClsList *list) {
  // Delegates before a frame of its own exists, so a run without regions has just the one frame.
  if (!regions) return pathParallelPasses(stock, proj, cut, engRet, clearance, list);
  PathDriverFrame frame(kStartLine, kEndLineRegions, list);
  if (!proj || !cut || !clearance || !list) return frame.status = STATUS_ERR(ST_BAD_ARGS);
  frame.beginBusy();
  return frame.status = parallelRegions(stock, proj, cut, engRet, clearance, regions, list);
}
