// Fourth-axis parallel finishing and the output routines the fourth-axis drivers share: passes
// written with radial tool axes, rotary links, approach and departure, radial levels.

#include "milling/Path4.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/geom.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "machining/stock.h"
#include "milling/TPOS.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/proj.h"

namespace {

constexpr const char *kStartLine = "Starting 4th Axis Parallel Finish   ***********************************";
constexpr const char *kEndLine = "Ending 4th Axis Parallel Finish   ***********************************";
constexpr double kDegree = 0.017453292519943295;
constexpr double kFullTurn = 6.283185307179596;
constexpr double kZero = 1e-14;

template <typename T>
T cutField(const MillCutParams *p, size_t offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const unsigned char *>(p) + offset, sizeof v);
  return v;
}

Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 mul(const Point3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const Point3 &a) { return std::sqrt(dot(a, a)); }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

ProjPoint *at(ElemArray *a, int i) { return static_cast<ProjPoint *>(a->data) + i; }
const ProjPoint *at(const ElemArray *a, int i) { return static_cast<const ProjPoint *>(a->data) + i; }
bool contacted(const ProjPoint &p) { return (p.flags & PROJ_POINT_CONTACT) != 0; }

// Foot of p on the rotary axis.
Point3 foot(const Point3 &centre, const Point3 &axis, const Point3 &p) {
  // Holds only for an axis of unit length, as the dot product is not divided by it. With the
  // centre at the origin and axis X, the point (5, 3, 4) has the foot (5, 0, 0), so its radius is
  // 5 and its radial direction (0, 0.6, 0.8).
  return add(centre, mul(axis, dot(sub(p, centre), axis)));
}
// Unit direction from the axis through p; +Z for a point on the axis.
Point3 radialOf(const Point3 &centre, const Point3 &axis, const Point3 &p) {
  const Point3 d = sub(p, foot(centre, axis, p));
  const double n = norm(d);
  return n > 1e-6 ? mul(d, 1 / n) : Point3{0, 0, 1};
}
double radiusOf(const Point3 &centre, const Point3 &axis, const Point3 &p) {
  return norm(sub(p, foot(centre, axis, p)));
}

// Frees its array on whichever return is taken. Copying it would free the same array twice, so it
// stays a local.
struct ArrayOwner {
  ElemArray *a = nullptr;
  ~ArrayOwner() { arrayFree(a); }
};

// The parallel finishing block.
struct Fields {
  double intol, outol, allowance;
  int passDirection;   // 0 zigzag, 1 one-way
  int axialDirection;  // 0 from the low end, 1 from the high end
  int pattern;         // 1 rings
  int radialStepMode;
  double radialStep, radialPercent;
  int multipleCuts;
  double startRadius;
  int minimumOn;
  double minimum;
  // Values near minus or plus DBL_MAX mean that the end is not set; parallel then takes the
  // part's.
  double axialLow, axialHigh;
  double startAngle, endAngle;
};

Fields readFields(const MillCutParams *cut) {
  Fields f{};
  f.intol = cutField<double>(cut, 8);
  f.outol = cutField<double>(cut, 16);
  f.allowance = cutField<double>(cut, 24);
  f.passDirection = cutField<int32_t>(cut, 56);
  f.axialDirection = cutField<int32_t>(cut, 60);
  f.pattern = cutField<int32_t>(cut, 280);
  f.radialStepMode = cutField<int32_t>(cut, 300);
  f.radialStep = cutField<double>(cut, 304);
  f.radialPercent = cutField<double>(cut, 312);
  f.multipleCuts = cutField<int32_t>(cut, 328);
  f.startRadius = cutField<double>(cut, 336);
  f.minimumOn = cutField<int32_t>(cut, 344);
  f.minimum = cutField<double>(cut, 352);
  f.axialLow = cutField<double>(cut, 736);
  f.axialHigh = cutField<double>(cut, 744);
  f.startAngle = cutField<double>(cut, 752);
  f.endAngle = cutField<double>(cut, 760);
  return f;
}

double effectiveRadius(const MillTool *tool) {
  return tool->taperAngle > 0.0 && tool->topRadius > 0.0 ? tool->topRadius : tool->radius;
}

// The passes of the driver, links between zigzag passes among them, in cutting order.
struct PassList {
  // Owned here and freed by the destructor, so the list is handed on by reference only.
  std::vector<ElemArray *> passes;
  ~PassList() {
    for (ElemArray *a : passes) arrayFree(a);
  }
  // Takes a deep copy because parallel clears and refills the same two arrays for every pass. The
  // copy enters the list only when complete; a failed one is freed and the list stays as it was.
  int add(const ElemArray *source) {
    ElemArray *copy = nullptr;
    int status = arrayCreateElem(int(sizeof(ProjPoint)), std::max(source->count, 1), 500, &copy);
    for (int i = 0; status == ST_OK && i < source->count; ++i) status = arrayAppendElem(at(source, i), copy);
    if (status != ST_OK) {
      arrayFree(copy);
      return status;
    }
    passes.push_back(copy);
    return ST_OK;
  }
};

// Points of a guide, handed to the radial projector one by one.
struct GuideSource {
  const std::vector<Point3> *points;
  size_t next;
};
int nextGuidePoint(void *data, Point3 *point) {
  auto *s = static_cast<GuideSource *>(data);
  if (s->next >= s->points->size()) return 0;
  *point = (*s->points)[s->next++];
  return 1;
}
int appendToPass(void *data, const ProjPoint *point) { return arrayAppendElem(point, static_cast<ElemArray *>(data)); }

// Trim or minimum radius, then thinning.
int finishPass(const Fields &f, const Point3 &centre, const Point3 &axis, double t, ElemArray *pass) {
  // With a minimum radius the misses are filled in, so such a pass has no gaps; without it the
  // ends are trimmed and inner misses remain to break the cut.
  int status = f.minimumOn ? Path4ApplyMinimumRadius(&centre, &axis, f.minimum, pass) : Path4TrimUncontacted(pass);
  if (status == ST_OK) status = pathThinPoints(t / 2, pass);
  return status;
}

// The levels of the multiple radial cuts from the start radius down to `smallest`: count + 1
// levels, count the steps of at most the radial step.
int radialLevels(const Fields &f, double r, double smallest, std::vector<double> *levels) {
  // Start radius 50, smallest 30 and step 6: L is 20 and steps 3.33, which rounds to 3; 3 * 6
  // misses 20, so count becomes 4 and the levels are 50, 45, 40, 35 and 30.
  const double L = f.startRadius - smallest;
  const double step = f.radialStepMode == 2 ? f.radialPercent * 2 * r * 0.01 : f.radialStep;
  if (!(step > kZero) || !std::isfinite(L / step)) return STATUS_ERR(ST_BAD_ARGS);
  const double steps = L / step;
  if (steps > PATH4_MAX_PASSES) return STATUS_ERR(ST_BAD_ARGS);
  long count = std::lround(steps);
  if (std::abs(double(count) * step - L) > 1e-6) ++count;
  // A start radius equal to the smallest gives L = 0; one step is kept so that the division by
  // count below is defined.
  count = std::max(count, 1L);
  // The last level is smallest itself, free of rounding, so the final cut follows the passes as
  // projected.
  for (long i = 0; i <= count; ++i) levels->push_back(i == count ? smallest : f.startRadius - double(i) * L / count);
  return ST_OK;
}

int writePasses(const Fields &f, double r, const Point3 &centre, const Point3 &axis, double t, double clearanceRadius,
                const PassList &passes, ClsList *list) {
  const bool oneWay = f.passDirection != 0;
  // last and breakFlag run on through all passes and levels. The cleared last has no contact flag,
  // so the first point written gets no rotary link.
  ProjPoint last{};
  int breakFlag = 1;
  double smallest = DBL_MAX;
  for (const ElemArray *p : passes.passes) {
    double m = DBL_MAX;
    Path4GetRadiusRange(&centre, &axis, p, &m);
    smallest = std::min(smallest, m);
  }
  int status = ST_OK;
  // Plain output in three cases: a single cut, no contact anywhere (smallest is still DBL_MAX), or
  // a start radius already below the lowest contact, which leaves nothing to divide into levels.
  if (!f.multipleCuts || smallest == DBL_MAX || f.startRadius < smallest) {
    // For zigzag breakFlag stays 0 between passes, so the passes and the links among them join
    // into one cut unless a miss interrupts it.
    for (const ElemArray *p : passes.passes) {
      // Every one-way pass is reached by a rotary link, never by a move across the part.
      if (oneWay) breakFlag = 1;
      status = Path4WritePass(&centre, &axis, clearanceRadius, &last, &breakFlag, p, list);
      if (status != ST_OK) return status;
    }
    return ST_OK;
  }
  std::vector<double> levels;
  status = radialLevels(f, r, smallest, &levels);
  ArrayOwner clipped;
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(ProjPoint)), 500, 500, &clipped.a);
  for (size_t level = 0; status == ST_OK && level < levels.size(); ++level) {
    status = clsAddMotion(MOTION_ZLEVEL, list);
    // Zigzag takes every second level backwards, in both pass order and point order, so a level
    // begins where the one above it ended.
    const bool reversed = f.passDirection != 1 && level % 2 == 1;
    if (f.passDirection == 1) breakFlag = 1;
    const size_t n = passes.passes.size();
    for (size_t k = 0; status == ST_OK && k < n; ++k) {
      const ElemArray *p = passes.passes[reversed ? n - 1 - k : k];
      status = Path4ClipPassToRadius(t, &centre, &axis, levels[level], p, clipped.a);
      if (status == ST_OK && reversed) status = arrayReverseElem(clipped.a);
      if (status == ST_OK && oneWay) breakFlag = 1;
      if (status == ST_OK) status = Path4WritePass(&centre, &axis, clearanceRadius, &last, &breakFlag, clipped.a, list);
    }
  }
  return status;
}

double clearanceRadiusOf(const Stock *stock, int axisFlag, const Point3 &centre, const ClearancePlane *clearance,
                         double radius, int *status) {
  *status = ST_OK;
  switch (clearance->mode) {
    case 0:
      return radius;
    case 1:
      return radius + clearance->partDistance;
    case 2: {
      // Starts from the radius passed in, so a missing stock, a failed box or a smaller stock
      // never brings the base below it.
      double stockRadius = radius;
      BBox box{};
      if (stock && stockGetBox(stock, &box) == ST_OK && bsIsBoxSet(&box)) {
        double s = 0;
        if (Path4GetPartRadius(axisFlag, &centre, &box, &s) == ST_OK) stockRadius = std::max(stockRadius, s);
      }
      return stockRadius + clearance->stockDistance;
    }
    case 3:
      return clearance->absolute;
    default:
      *status = STATUS_ERR(PATH_ST_BAD_CLEARANCE);
      return 0;
  }
}

// Checks the input, lays a guide round or along the part at radius R and steps it over the range,
// projecting it radially each time. The passes are gathered first and written afterwards, because
// the radial levels need the smallest radius of them all.
int parallel(const Stock *stock, Proj *proj, int axisFlag, const Point3 &centre, const MillCutParams *cut,
             const ClearancePlane *clearance, ClsList *list) {
  if (!proj->tool || !proj->part) return STATUS_ERR(ST_BAD_ARGS);
  const Fields f = readFields(cut);
  // Each test is negated so that NaN counts as too small; one usable tolerance is enough.
  if (!(f.intol >= 1e-6) && !(f.outol >= 1e-6)) return STATUS_ERR(ST_BAD_TOLERANCE);
  const double t = (f.intol + f.outol) / 2;
  const double r = effectiveRadius(proj->tool) - proj->tool->offsetAllowance;
  const Point3 a = Path4AxisDirection(axisFlag);
  const double start = f.startAngle * kDegree, end = f.endAngle * kDegree;
  if (!(start < end)) return STATUS_ERR(PATH4_ST_BAD_ANGLES);
  const double sweep = end - start;
  if (sweep > kFullTurn) return STATUS_ERR(PATH4_ST_BAD_SWEEP);
  if (f.multipleCuts) {
    const double step = f.radialStepMode == 1 ? f.radialStep : f.radialStepMode == 2 ? f.radialPercent : 0;
    if (!(step >= kZero)) return STATUS_ERR(ST_BAD_ARGS);
  }

  BBox box{};
  int status = geomGetBox(proj->part, &box);
  if (status != ST_OK) return status;
  if (!bsIsBoxSet(&box)) return STATUS_ERR(ST_BAD_ARGS);
  // Widening comes before the stepover and the part radius, which both read this box. With
  // tolerances of 0.01 each, an end of the range that is not set lies 0.02 beyond the part.
  const double widen = f.intol + f.outol;
  box.minX -= widen;
  box.minY -= widen;
  box.maxX += widen;
  box.maxY += widen;
  double stepover = 0;
  status = Path4GetStepover(cut, axisFlag, r, &box, &stepover);
  if (status != ST_OK) return status;
  // The ends of the range that are not set are the part's.
  const double partLow = axisFlag ? box.minY : box.minX, partHigh = axisFlag ? box.maxY : box.maxX;
  const double low = f.axialLow <= -DBL_MAX / 2 ? partLow : f.axialLow;
  const double high = f.axialHigh >= DBL_MAX / 2 ? partHigh : f.axialHigh;
  const double axialLength = high - low;
  if (!(axialLength > 0) || !std::isfinite(axialLength)) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
  double R = 0;
  status = Path4GetPartRadius(axisFlag, &centre, &box, &R);
  if (status != ST_OK) return status;

  // Guide frame: X is +Z, Y = a x X; the angle turns X about a.
  const Point3 X{0, 0, 1};
  // For the A axis this gives Y = (0, -1, 0), for the B axis (1, 0, 0): an angle of 90 degrees
  // points to -Y or to +X, a right-handed turn from +Z about the axis.
  const Point3 Y = cross(a, X);
  const double axialStart = f.axialDirection == 0 ? low : high;
  // Slides the centre along the axis to the starting end and keeps its other two coordinates: a
  // centre at 10 with a start at 0 moves by -10.
  const Point3 base = add(centre, mul(a, axialStart - dot(centre, a)));
  auto onCircle = [&](double angle) { return add(base, add(mul(X, R * std::cos(angle)), mul(Y, R * std::sin(angle)))); };

  std::vector<Point3> guide;
  double advanceStep = 0, range = 0;
  Point3 stepVector{0, 0, 0};
  double angularStep = 0;
  if (f.pattern == 1) {
    // Used as the height by which the circle may bulge over a straight guide segment. Tolerances
    // adding up to 0.02 give 0.04; with R = 50, half is about 0.04 rad, so a full turn takes 79
    // segments.
    const double chord = 2 * (f.intol + f.outol);
    // acos needs an argument from -1 to 1, so a tolerance as large as R falls back to quarter-turn
    // segments.
    const double half = chord < R ? std::acos(1 - chord / R) : kFullTurn / 8;
    const int segments = std::max(2, int(std::ceil(sweep / (2 * half))));
    // A full turn reuses its first point as the last, so the ring closes exactly and not just to
    // within the rounding of sin and cos.
    const bool closed = std::abs(sweep - kFullTurn) <= kZero;
    for (int i = 0; i <= segments; ++i)
      guide.push_back(closed && i == segments ? guide.front() : onCircle(start + sweep * i / segments));
    advanceStep = stepover;
    range = axialLength;
    stepVector = mul(a, f.axialDirection == 0 ? stepover : -stepover);
    if (axialLength / stepover > PATH4_MAX_PASSES) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
  } else {
    const Point3 p = onCircle(start);
    guide.push_back(p);
    guide.push_back(add(p, mul(a, f.axialDirection == 0 ? axialLength : -axialLength)));
    // stepover / R is the angle of one step at radius R. With 5 and 50 that is 0.1 rad; a quarter
    // turn holds 15.7 of them, rounded to 16 steps of 0.098 rad, so whole steps fill the sweep.
    const double ratio = sweep / (stepover / R);
    if (!std::isfinite(ratio) || ratio > PATH4_MAX_PASSES) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
    const long n = std::max(1L, std::lround(ratio));
    angularStep = sweep / double(n);
    advanceStep = angularStep;
    range = sweep;
  }

  // With radial levels the first cut can lie outside R, so the links must clear the larger of the
  // two.
  double clearanceRadius = f.multipleCuts ? std::max(R, f.startRadius) : R;
  clearanceRadius = clearanceRadiusOf(stock, axisFlag, centre, clearance, clearanceRadius, &status);
  if (status != ST_OK) return status;

  ArrayOwner pass, link;
  status = arrayCreateElem(int(sizeof(ProjPoint)), 500, 500, &pass.a);
  if (status == ST_OK) status = arrayCreateElem(int(sizeof(ProjPoint)), 25, 25, &link.a);
  if (status != ST_OK) return status;
  GuideSource source{&guide, 0};
  RadialTraceProjector *tracer = nullptr;
  RadialSegmentProjector *linker = nullptr;
  // Both projectors are made once and reused, which is why the loop clears pass.a and link.a and
  // rewinds source instead of making new ones.
  status = projCreateRadialTraceProjector(&centre, &a, proj, &source, nextGuidePoint, pass.a, appendToPass, &tracer);
  if (status == ST_OK) status = projCreateRadialSegmentProjector(&centre, &a, proj, link.a, Path4AppendPoint, &linker);
  PassList passes;
  bool pendingLink = false;
  // Passes lie at 0, one step, two steps and so on up to range: rings over a length of 100 with
  // stepover 30 lie at 0, 30, 60 and 90. The small addition allows for rounding in the sum when a
  // pass falls on the end.
  for (double advanced = 0; status == ST_OK && advanced <= range + 1e-14; advanced += advanceStep) {
    const Point3 guideEnd = guide.back();
    source.next = 0;
    arrayClearElem(pass.a);
    status = projProjectRadialTrace(tracer);
    if (status == ST_OK) status = finishPass(f, centre, a, t, pass.a);
    // The link made in the previous round goes in ahead of the pass it leads to. It is held back
    // until then, so the one made after the last pass is never written.
    if (status == ST_OK && pendingLink && link.a->count) status = passes.add(link.a);
    if (status == ST_OK && pass.a->count) status = passes.add(pass.a);
    pendingLink = false;
    arrayClearElem(link.a);
    if (status != ST_OK) break;
    for (Point3 &p : guide) {
      if (f.pattern == 1) {
        p = add(p, stepVector);
      } else {
        const Point3 arm = sub(p, centre);
        Point3 turned{};
        bsRotatePoint(&arm, &a, angularStep, &turned);
        p = add(centre, turned);
      }
    }
    if (f.passDirection == 0) {
      // Reversed after the move, so the next pass starts on the side where this one ended and
      // front() is already that start.
      std::reverse(guide.begin(), guide.end());
      ProjPoint from{}, to{};
      from.query = guideEnd;
      to.query = guide.front();
      status = projSetRadialSegment(&from.query, &to.query, linker);
      if (status == ST_OK) status = projProjectRadialSegment(linker);
      if (status == ST_OK) status = finishPass(f, centre, a, t, link.a);
      pendingLink = true;
    }
  }
  projFreeRadialTraceProjector(&tracer);
  projFreeRadialSegmentProjector(&linker);
  if (status == ST_OK) status = writePasses(f, r, centre, a, t, clearanceRadius, passes, list);
  if (status == ST_OK) status = Path4AddApproach(&centre, &a, clearanceRadius, list);
  if (status == ST_OK) status = Path4AddDeparture(&centre, &a, clearanceRadius, list);
  return status;
}

}  // namespace

Point3 Path4AxisDirection(int axisFlag) { return axisFlag ? Point3{0, 1, 0} : Point3{1, 0, 0}; }

int Path4GetStepover(const MillCutParams *cut, int axisFlag, double r, const BBox *box, double *out) {
  if (!cut || !box || !out) return STATUS_ERR(ST_BAD_ARGS);
  switch (cutField<int32_t>(cut, 64)) {
    case 0: {
      const int n = cutField<int32_t>(cut, 96);
      if (n < 1) return STATUS_ERR(PATH_ST_BAD_STEPOVER);
      // The tool radius is added at both ends: a width of 100, r = 5 and 12 passes give 110 / 11 =
      // 10.
      const double extent = (axisFlag ? box->maxY - box->minY : box->maxX - box->minX) + 2 * r;
      *out = n == 1 ? extent / 2 : extent / (n - 1);
      break;
    }
    case 1:
      *out = cutField<double>(cut, 72);
      break;
    case 2:
      *out = cutField<double>(cut, 80) > kZero ? cutField<double>(cut, 80) * 2 * r * 0.01 : 0;
      break;
    default:
      return STATUS_ERR(PATH_ST_BAD_STEPOVER);
  }
  // Refuses zero, negative, infinite and NaN steps alike, since parallel divides by the result and
  // advances its loop with it.
  return std::isfinite(*out) && *out > kZero ? ST_OK : STATUS_ERR(PATH_ST_BAD_STEPOVER);
}

int Path4GetPartRadius(int axisFlag, const Point3 *centre, const BBox *box, double *out) {
  if (!centre || !box || !out) return STATUS_ERR(ST_BAD_ARGS);
  // (p, q): Y and Z for the A axis, X and Z for the B axis.
  const double p0 = axisFlag ? box->minX : box->minY, p1 = axisFlag ? box->maxX : box->maxY;
  const double cp = axisFlag ? centre->x : centre->y;
  // Distance from the rotary centre to the middle of the box's section. The circle added to it
  // uses 1.42, just over the square root of 2, times the longer half side, so it holds the
  // corners: half sides 30 and 40 give 56.8 against a half diagonal of 50.
  const double dp = (p0 + p1) / 2 - cp, dq = (box->minZ + box->maxZ) / 2 - centre->z;
  *out = std::hypot(dp, dq) + 1.42 * std::max((p1 - p0) / 2, (box->maxZ - box->minZ) / 2);
  return ST_OK;
}

int Path4GetRadiusRange(const Point3 *centre, const Point3 *axis, const ElemArray *pass, double *minimum) {
  if (!centre || !axis || !pass || !minimum) return STATUS_ERR(ST_BAD_ARGS);
  *minimum = DBL_MAX;
  for (int i = 0; i < pass->count; ++i)
    if (contacted(*at(pass, i))) *minimum = std::min(*minimum, radiusOf(*centre, *axis, at(pass, i)->tip));
  return ST_OK;
}

int Path4ApplyMinimumRadius(const Point3 *centre, const Point3 *axis, double radius, ElemArray *pass) {
  if (!centre || !axis || !pass) return STATUS_ERR(ST_BAD_ARGS);
  for (int i = 0; i < pass->count; ++i) {
    ProjPoint &p = *at(pass, i);
    if (contacted(p)) {
      const Point3 F = foot(*centre, *axis, p.tip);
      const double d = norm(sub(p.tip, F));
      if (d < radius && d > 1e-6) p.tip = add(F, mul(sub(p.tip, F), radius / d));
    } else {
      // A miss is placed from its query point, not its tip, at the minimum radius and marked as
      // contact, so later steps cut straight through the gap.
      const Point3 F = foot(*centre, *axis, p.query);
      p.tip = add(F, mul(p.direction, radius));
      p.flags |= PROJ_POINT_CONTACT;
    }
  }
  return ST_OK;
}

int Path4TrimUncontacted(ElemArray *pass) {
  if (!pass) return STATUS_ERR(ST_BAD_ARGS);
  int first = 0, last = pass->count - 1;
  while (first <= last && !contacted(*at(pass, first))) ++first;
  while (last >= first && !contacted(*at(pass, last))) --last;
  // A pass of misses leaves first past last and ends here too; a remainder of one or two points is
  // dropped as well.
  if (last - first + 1 <= 2) return arrayClearElem(pass);
  // The tail goes first, so the count used in the move below is already the shortened one. With
  // contacts at 2 to 7 of 10 points the pass is cut to 8, shifted by 2 and cut to 6.
  int status = arrayTruncateElem(pass, last + 1);
  if (status == ST_OK && first > 0) {
    std::memmove(pass->data, at(pass, first), sizeof(ProjPoint) * size_t(pass->count - first));
    status = arrayTruncateElem(pass, pass->count - first);
  }
  return status;
}

// Gives the pass as it is cut at one level: contacts deeper than the level are lifted onto it or
// replaced by the crossing, the others stay. out is cleared first, so it must not be the same
// array as pass.
int Path4ClipPassToRadius(double tolerance, const Point3 *centre, const Point3 *axis, double level,
                          const ElemArray *pass, ElemArray *out) {
  if (!centre || !axis || !pass || !out) return STATUS_ERR(ST_BAD_ARGS);
  int status = arrayClearElem(out);
  if (status != ST_OK) return status;
  auto rho = [&](const ProjPoint &p) { return radiusOf(*centre, *axis, p.tip); };
  auto pushOut = [&](ProjPoint p) {
    const Point3 F = foot(*centre, *axis, p.tip);
    const double d = norm(sub(p.tip, F));
    if (d < level) p.tip = add(F, mul(d > 1e-6 ? mul(sub(p.tip, F), 1 / d) : p.direction, level));
    return p;
  };
  bool anyOutside = false, anyInside = false, anyContact = false;
  for (int i = 0; i < pass->count; ++i) {
    const ProjPoint &p = *at(pass, i);
    if (!contacted(p)) continue;
    anyContact = true;
    anyOutside = anyOutside || rho(p) > level;
    anyInside = anyInside || rho(p) < level - kZero;
  }
  if (!anyContact) return ST_OK;
  // Nothing reaches above the level, so the whole pass runs on it. Misses are copied unchanged,
  // which keeps the gaps for Path4WritePass.
  if (!anyOutside && anyInside) {
    for (int i = 0; status == ST_OK && i < pass->count; ++i) {
      const ProjPoint &p = *at(pass, i);
      const ProjPoint q = contacted(p) ? pushOut(p) : p;
      status = arrayAppendElem(&q, out);
    }
    return status == ST_OK ? pathThinPoints(tolerance / 2, out) : status;
  }
  const ProjPoint *previous = nullptr;
  for (int i = 0; status == ST_OK && i < pass->count; ++i) {
    const ProjPoint &p = *at(pass, i);
    if (!contacted(p)) continue;
    if (!previous) {
      const ProjPoint q = pushOut(p);
      status = arrayAppendElem(&q, out);
    } else {
      // The case depends on where this point and the contact before it lie. At level 20, radii 25
      // then 15 give only the crossing at 20; 15 then 25 give the crossing and then the point at
      // 25.
      const bool inPrev = rho(*previous) < level, inThis = rho(p) < level;
      if (!inPrev && (!inThis || rho(p) == level)) {
        status = arrayAppendElem(&p, out);
      } else if (inPrev && inThis) {
        const ProjPoint q = pushOut(p);
        status = arrayAppendElem(&q, out);
      } else {
        double f1 = 0, f2 = 0;
        Point3 c1{}, c2{};
        const int found = projIntersectLineCylinder(&previous->tip, &p.tip, centre, axis, level, &f1, &f2, &c1, &c2);
        for (int k = 0; status == ST_OK && k < found; ++k) {
          const double fk = k == 0 ? f1 : f2;
          // Only crossings between the two points count, with kZero of slack at either end.
          if (fk <= -kZero || fk >= 1 + kZero) continue;
          // Copied from p so that the crossing carries its contact flag; without it Path4WritePass
          // would treat the point as a gap.
          ProjPoint q = p;
          q.tip = k == 0 ? c1 : c2;
          q.direction = radialOf(*centre, *axis, q.tip);
          status = arrayAppendElem(&q, out);
        }
        // The crossing replaces the point; an outside point keeps its place after it.
        if (status == ST_OK && !inThis) status = arrayAppendElem(&p, out);
      }
    }
    previous = &p;
  }
  return status;
}

int Path4WritePass(const Point3 *centre, const Point3 *axis, double clearanceRadius, ProjPoint *last, int *breakFlag,
                   const ElemArray *pass, ClsList *list) {
  if (!centre || !axis || !last || !breakFlag || !pass || !list) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  for (int i = 0; status == ST_OK && i < pass->count; ++i) {
    const ProjPoint &p = *at(pass, i);
    // A miss writes nothing but makes the next contact start with a link, even when that contact
    // comes in a later pass.
    if (!contacted(p)) {
      *breakFlag = 1;
      continue;
    }
    // The very first point has nothing to link from; Path4AddApproach leads to it later.
    if (*breakFlag == 1 && contacted(*last))
      status = Path4AddRotaryLink(centre, axis, clearanceRadius, &last->tip, &p.tip, list);
    // A link ends under the engage feed, so the cutting feed has to be set again before the point.
    if (status == ST_OK && *breakFlag == 1) status = clsAddMotionForFeedKind(FEED_CUT, list);
    const Point3 toolAxis = radialOf(*centre, *axis, p.tip);
    if (status == ST_OK) status = clsAddPointWithAxis(&p.tip, &toolAxis, list);
    *last = p;
    *breakFlag = 0;
  }
  return status;
}

int Path4AddRotaryLink(const Point3 *centre, const Point3 *axis, double clearanceRadius, const Point3 *from,
                       const Point3 *to, ClsList *list) {
  if (!centre || !axis || !from || !to || !list) return STATUS_ERR(ST_BAD_ARGS);
  const Point3 FP = foot(*centre, *axis, *from), FQ = foot(*centre, *axis, *to);
  const Point3 uP = radialOf(*centre, *axis, *from), uQ = radialOf(*centre, *axis, *to);
  if (norm(sub(*from, *to)) <= 1e-6 && std::abs(dot(uP, uQ) - 1) <= kZero) return ST_OK;
  const Point3 Pc = add(FP, mul(uP, clearanceRadius)), Qc = add(FQ, mul(uQ, clearanceRadius));
  int status = clsAddMoveWithAxis(FEED_RETRACT, &Pc, &uP, list);
  // The turn from uP to uQ about the axis, the short way round.
  double angle = std::atan2(dot(cross(uP, uQ), *axis), dot(uP, uQ));
  if (angle < 0) angle += kFullTurn;
  if (angle > kFullTurn / 2) angle -= kFullTurn;
  const Point3 travel = sub(FQ, FP);
  // Turn and axial travel advance by the same fraction, so the points lie on a helix at the
  // clearance radius. For a turn of 90 degrees and a travel of 20, the first point has turned 9
  // degrees and moved 2.
  for (int i = 1; status == ST_OK && i <= 8; ++i) {
    Point3 u{};
    bsRotatePoint(&uP, axis, angle * i / 10, &u);
    const Point3 p = add(add(FP, mul(travel, i / 10.0)), mul(u, clearanceRadius));
    status = i == 1 ? clsAddMoveWithAxis(FEED_TRANSFER, &p, &u, list) : clsAddPointWithAxis(&p, &u, list);
  }
  if (status == ST_OK) status = clsAddPointWithAxis(&Qc, &uQ, list);
  if (status == ST_OK) status = clsAddMoveWithAxis(FEED_ENGAGE, to, &uQ, list);
  return status;
}

int Path4AddApproach(const Point3 *centre, const Point3 *axis, double clearanceRadius, ClsList *list) {
  if (!centre || !axis || !list) return STATUS_ERR(ST_BAD_ARGS);
  void *payload = nullptr;
  Point3 first{}, direction{};
  const int found = clsGetStartDirection(list, &payload, &first, &direction);
  if (found != ST_OK) return found;
  const Point3 u = radialOf(*centre, *axis, first);
  const Point3 above = add(foot(*centre, *axis, first), mul(u, clearanceRadius));
  ClsRecord *cur = clsFindMotionStart(list);
  auto *head = static_cast<ClsRecord *>(list->records);
  const bool atFront = cur == nullptr;
  // With no motion record to insert behind, the last record of the ring is taken: behind the tail
  // is also before the head, and moving records to the new entry puts it in front.
  if (atFront) cur = head->prev;
  int status = clsInsertMoveWithAxis(FEED_ENGAGE, &above, &u, list, &cur);
  if (status == ST_OK && atFront) list->records = cur;
  // Repeats the first point with its radial axis right after the point above it, so the engage
  // move runs straight down to where the cut starts.
  if (status == ST_OK) status = clsInsertPointWithAxis(&first, &u, list, &cur);
  return status;
}

int Path4AddDeparture(const Point3 *centre, const Point3 *axis, double clearanceRadius, ClsList *list) {
  if (!centre || !axis || !list) return STATUS_ERR(ST_BAD_ARGS);
  void *payload = nullptr;
  Point3 lastPoint{}, direction{};
  const int found = clsGetEndDirection(list, &payload, &lastPoint, &direction);
  if (found != ST_OK) return found;
  const Point3 u = radialOf(*centre, *axis, lastPoint);
  const Point3 above = add(foot(*centre, *axis, lastPoint), mul(u, clearanceRadius));
  return clsAddMoveWithAxis(FEED_RETRACT, &above, &u, list);
}

// Callback for the segment projector; it takes the array first and the point second, the reverse
// of arrayAppendElem.
int Path4AppendPoint(ElemArray *output, const ProjPoint *point) {
  if (!output || !point) return STATUS_ERR(ST_BAD_ARGS);
  return arrayAppendElem(point, output);
}

int Path4ParallelFinishing(const Stock *stock, Proj *proj, int axisFlag, const Point3 *centre,
                           const MillCutParams *cut, const MillEngRetParams *engRet, const ClearancePlane *clearance,
                           TraceList /*regions*/, ClsList *list) {
  PathDriverFrame frame(kStartLine, kEndLine, list);
  if (!proj || !centre || !cut || !engRet || !clearance || !list) return STATUS_ERR(ST_BAD_ARGS);   // the list is left as it was
  frame.beginBusy();
  return frame.status = parallel(stock, proj, axisFlag, *centre, cut, clearance, list);
}
