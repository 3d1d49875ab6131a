#include "turning/TURNCutPattern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bs.h"
#include "core/array.h"
#include "core/bslist.h"
#include "core/status.h"
#include "milling/tah.h"
#include "milling/tahcutpat.h"
#include "trace/trace_arc.h"
#include "trace/trace_inside.h"
#include "trace/trace_intersect.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "machining/ttool.h"
#include "turning/TPath.h"

namespace {

Point3 firstPoint(const Trace *t) {
  const auto *r = static_cast<const TracePoint *>(static_cast<RingNode *>(t->used)->data);
  return {r->x, r->y, r->z};
}

Point3 lastPoint(const Trace *t) {
  const auto *r = static_cast<const TracePoint *>(static_cast<RingNode *>(t->used)->prev->data);
  return {r->x, r->y, r->z};
}

bool hasPoints(const Trace *t) { return t && t->used; }

// When a join may follow a pass: the plain rule, and with an insert also the depth the straight
// move may sink towards the part.
struct JoinRule {
  const Trace *boundary;
  double gap;
  bool insert;
  Point3 normal;    // unit vector from the part towards the approach side
  double sink;      // deepest sink towards the part
};

Point3 approachNormal(int approachType) {
  switch (approachType) {
    case TURN_APPROACH_INNER: return {0.0, -1.0, 0.0};
    case TURN_APPROACH_FACE: return {1.0, 0.0, 0.0};
    default: return {0.0, 1.0, 0.0};
  }
}

double dotXY(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y; }

bool mayJoin(const JoinRule &rule, const Trace *previous, const Trace *next) {
  if (!TraceTurningJoinPasses(rule.boundary, rule.gap, previous, next)) return false;
  if (!rule.insert) return true;
  const Point3 e = lastPoint(previous), s = firstPoint(next);
  const double sink = dotXY({e.x - s.x, e.y - s.y, 0.0}, rule.normal);
  return sink <= rule.sink + 1e-9;
}

// Moves the passes of one group that may follow the pass before them into it.
void joinWithinGroup(const JoinRule &rule, TraceGroup *group) {
  TraceList passes = group->traces;
  group->traces = nullptr;
  TraceListNode *kept = nullptr;
  while (passes) {
    void *item = nullptr;
    bslistPopHead(&passes, &item);
    auto *pass = static_cast<TraceListNode *>(item);
    if (kept && hasPoints(kept->trace) && hasPoints(pass->trace) && mayJoin(rule, kept->trace, pass->trace)) {
      ringMergeInto(&pass->trace, &kept->trace);
      TraceList merged = pass;
      traceFreeList(&merged);
      continue;
    }
    bslistAppend(pass, &group->traces);
    kept = pass;
  }
}

// Offset roughing of a region that lies between the part and the stock: the part side of the
// region (its wall chains) shifted towards the approach side by whole depths of cut, each copy
// carried on along the spindle axis (the face: along the radius) past its ends and cut back to
// the region. Every level is then one depth of cut below the one before it in the approach
// direction, so that no cut is thicker than the depth and nothing thicker is left over the part,
// also beyond the ends of the part; and every level starts and ends on the stock edge, never in
// material.

Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct LevelFrame {
  Point3 approach;   // unit vector from the part towards the approach side
  Point3 along;      // unit vector along which the ends are carried on
  double reach;      // length of the carried-on ends
};

int appendTrace(Trace **trace, TraceList *list) {
  TraceListNode *n = nullptr;
  const int status = traceListCreateNode(*trace, &n);
  if (status != ST_OK) {
    ringFree(trace);
    return status;
  }
  *trace = nullptr;
  n->motionType = 101;
  return bslistAppend(n, list);
}

// The pieces of trace `c` (consumed) inside the closed loop (inside or on it) when `inside` is
// set, else outside it, in the trace's order; touching pieces joined.
int clipByLoop(Trace **c, const Trace *loop, bool inside, TraceList *out) {
  ElemArray *crossings = nullptr;
  int status = arrayCreateElem(int(sizeof(TraceIntersection)), 16, 16, &crossings);
  if (status == ST_OK) status = traceIntersect(*c, const_cast<Trace *>(loop), crossings);
  TraceList pieces = nullptr;
  if (status == ST_OK && arrayCountElem(crossings) > 0) status = traceSplitAtIntersections(crossings, *c, &pieces);
  arrayFree(crossings);
  if (status == ST_OK && !pieces) status = appendTrace(c, &pieces);
  ringFree(c);
  if (status != ST_OK) {
    traceFreeList(&pieces);
    return status;
  }
  while (status == ST_OK && pieces) {
    void *item = nullptr;
    bslistPopHead(&pieces, &item);
    auto *piece = static_cast<TraceListNode *>(item);
    int where = 0;
    double length = 0.0;
    if (hasPoints(piece->trace)) traceGetLength(piece->trace, &length);
    bool keep = false;
    if (length > 1e-6) {
      Point3 m{}, tangent{};
      traceGetEndFrame(2, piece->trace, &m, &tangent);
      if (traceIsPointInside(&m, loop, &where) == ST_OK) keep = inside ? where != 0 : where == 0;
    }
    if (!keep) {
      TraceList single = piece;
      traceFreeList(&single);
      continue;
    }
    piece->motionType = 101;
    auto *last = *out ? static_cast<TraceListNode *>(*out)->prev : nullptr;
    if (last) {
      const Point3 e = lastPoint(last->trace), f = firstPoint(piece->trace);
      if (std::hypot(e.x - f.x, e.y - f.y) <= 1e-9) {
        status = traceJoin(&piece->trace, &last->trace);
        TraceList single = piece;
        traceFreeList(&single);
        continue;
      }
    }
    status = bslistAppend(piece, out);
  }
  traceFreeList(&pieces);
  return status;
}

// The pieces of the wall chain moved by `shift` along the approach vector, with its ends carried
// on, that lie in the region; with `above` only where the region holds no point `above` further
// along the approach vector (where the next level does not reach).
int levelPieces(double tolerance, const Trace *region, const Trace *wall, double shift, double above,
                const LevelFrame &f, TraceList *out) {
  Trace *c = nullptr;
  int status = traceCopy(wall, &c);
  if (status != ST_OK) return status;
  const Point3 move{f.approach.x * shift, f.approach.y * shift, 0.0};
  traceTranslate(c, &move);
  traceSetPointFlags(0, c);
  const Point3 s = firstPoint(c), e = lastPoint(c);
  const double sign = dot(sub(e, s), f.along) >= 0.0 ? 1.0 : -1.0;
  TracePoint head{}, tail{};
  head.x = s.x - sign * f.reach * f.along.x;
  head.y = s.y - sign * f.reach * f.along.y;
  head.z = s.z;
  tail.x = e.x + sign * f.reach * f.along.x;
  tail.y = e.y + sign * f.reach * f.along.y;
  tail.z = e.z;
  if ((status = ringPrepend(c, &head)) != ST_OK || (status = ringAppend(c, &tail)) != ST_OK) {
    ringFree(&c);
    return status;
  }
  TraceList inside = nullptr;
  status = clipByLoop(&c, region, true, &inside);
  if (status != ST_OK || !(above > 0.0)) {
    if (status == ST_OK) *out = inside;
    else traceFreeList(&inside);
    return status;
  }
  Trace *lowered = nullptr;
  status = traceCopy(region, &lowered);
  if (status == ST_OK) {
    const Point3 back{-f.approach.x * above, -f.approach.y * above, 0.0};
    traceTranslate(lowered, &back);
  }
  TraceList kept = nullptr;
  while (status == ST_OK && inside) {
    void *item = nullptr;
    bslistPopHead(&inside, &item);
    auto *piece = static_cast<TraceListNode *>(item);
    Trace *t = piece->trace;
    piece->trace = nullptr;
    TraceList single = piece;
    traceFreeList(&single);
    status = clipByLoop(&t, lowered, false, &kept);
  }
  // A piece that runs straight along the approach vector only follows the next level up a wall.
  const double across = std::fmax(1e-6, tolerance);
  for (int n = bslistCount(kept); status == ST_OK && n > 0; --n) {
    void *item = nullptr;
    bslistPopHead(&kept, &item);
    auto *piece = static_cast<TraceListNode *>(item);
    BBox b;
    bsInitBox(&b);
    traceGetBBox(piece->trace, &b);
    if (std::fabs(f.along.x) * (b.maxX - b.minX) + std::fabs(f.along.y) * (b.maxY - b.minY) <= across) {
      TraceList single = piece;
      traceFreeList(&single);
      continue;
    }
    bslistAppend(piece, &kept);
  }
  ringFree(&lowered);
  traceFreeList(&inside);
  if (status != ST_OK) {
    traceFreeList(&kept);
    return status;
  }
  *out = kept;
  return ST_OK;
}

// Orders the passes of one level along the cut direction and runs each that way.
void orderLevel(bool towardsPlus, const Point3 &along, TraceList *level) {
  std::vector<TraceListNode *> passes;
  while (*level) {
    void *item = nullptr;
    bslistPopHead(level, &item);
    auto *pass = static_cast<TraceListNode *>(item);
    const double a = dot(firstPoint(pass->trace), along), b = dot(lastPoint(pass->trace), along);
    if ((a > b) == towardsPlus && std::fabs(a - b) > 1e-9) ringReverse(pass->trace);
    passes.push_back(pass);
  }
  auto key = [&](const TraceListNode *p) { return dot(firstPoint(p->trace), along); };
  std::stable_sort(passes.begin(), passes.end(), [&](const TraceListNode *p, const TraceListNode *q) {
    return towardsPlus ? key(p) < key(q) - 1e-9 : key(p) > key(q) + 1e-9;
  });
  for (TraceListNode *p : passes) bslistAppend(p, level);
}

int shiftedProfilePasses(double tolerance, const TurnCutParams *cut, double step, double noseRadius, TraceNest *node,
                         TraceList walls) {
  LevelFrame f{};
  switch (cut->approachType) {
    case TURN_APPROACH_OUTER: f.approach = {0, 1, 0}, f.along = {1, 0, 0}; break;
    case TURN_APPROACH_INNER: f.approach = {0, -1, 0}, f.along = {1, 0, 0}; break;
    case TURN_APPROACH_FACE: f.approach = {1, 0, 0}, f.along = {0, 1, 0}; break;
    default: return STATUS_ERR(ST_BAD_ARGS);
  }
  BBox box;
  bsInitBox(&box);
  traceGetBBox(node->trace, &box);
  const double extent = cut->approachType == TURN_APPROACH_FACE ? box.maxX - box.minX : box.maxY - box.minY;
  f.reach = 2.0 * std::hypot(box.maxX - box.minX, box.maxY - box.minY) + 1.0;
  // The last level sits a hair off the wall so that its carried-on ends do not run along the
  // region's own edge.
  const double hair = std::fmin(1e-3, tolerance / 10.0);
  const int most = int(std::ceil(extent / step)) + 2;
  // Level k at k depths of cut from the wall; between two levels, part levels where the stock
  // ends between them, so that the first cut into the stock is never thicker than a depth of cut.
  // The level just below the stock's edge takes the nose radius more than its distance to the
  // edge: the part levels are step / parts apart with parts >= step / (step - nose radius), at
  // least 2 (a half level); a nose of a whole step or more cannot be helped below the first level.
  int parts = 2;
  if (noseRadius > step / 2.0 && noseRadius < step)
    parts = std::min(64, std::max(2, int(std::ceil(step / (step - noseRadius) - 1e-9))));
  const double part = step / parts;
  std::vector<TraceList> levels;
  int status = ST_OK;
  auto build = [&](double shift, double above, TraceList *level) {
    auto *wall = static_cast<TraceListNode *>(walls);
    do {
      TraceList pieces = nullptr;
      if (hasPoints(wall->trace)) status = levelPieces(tolerance, node->trace, wall->trace, shift, above, f, &pieces);
      if (status == ST_OK && pieces) bslistAppendList(pieces, level);
      wall = wall->next;
    } while (status == ST_OK && wall != walls);
  };
  for (int k = 0; k <= most && status == ST_OK; ++k) {
    TraceList level = nullptr;
    build(k ? k * step : hair, 0.0, &level);
    if (status != ST_OK) {
      traceFreeList(&level);
      break;
    }
    if (!level) {
      if (k > 0) break;
      continue;
    }
    levels.push_back(level);
    for (int j = 1; j < parts && status == ST_OK; ++j) {
      TraceList between = nullptr;
      build(k * step + j * part, part, &between);
      if (status != ST_OK) traceFreeList(&between);
      else if (between) levels.push_back(between);
    }
  }
  // Cut from the approach side in: the outermost level first.
  BsList groups = nullptr;
  const int n = int(levels.size());
  for (int i = n - 1; i >= 0; --i) {
    if (status != ST_OK) {
      traceFreeList(&levels[size_t(i)]);
      continue;
    }
    bool plus = cut->cutDirection == 1;
    if (cut->zigZag && (n - 1 - i) % 2 == 1) plus = !plus;
    orderLevel(plus, f.along, &levels[size_t(i)]);
    auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
    if (!group) {
      status = STATUS_ERR(ST_NO_MEMORY);
      traceFreeList(&levels[size_t(i)]);
      continue;
    }
    group->next = group->prev = group;
    group->traces = levels[size_t(i)];
    bslistAppend(group, &groups);
  }
  if (status != ST_OK) {
    traceFreeNestList(&groups);
    return status;
  }
  traceFreeNestList(&node->groups);
  node->groups = groups;
  return ST_OK;
}

}  // namespace

int TURNCutPatternBuild(int oneWay, int code, int unused3, int unused4, int option, int flag, double angle,
                        double step, double further, int unused10, int unused11, TraceNest *node) {
  if (!node) return ST_OK;
  int mapped = code;
  if (code == 0) mapped = flag ? 1 : 0;
  if (code == 1) mapped = flag ? 3 : 2;
  return tahcutpatCutPatternTree(oneWay, mapped, unused3, unused4, option, flag, angle, step, further, unused10,
                                 unused11, node);
}

int TraceTurningGetRoughStep(const TurnCutParams *cut, const Trace *region, double *step) {
  if (!cut || !step) return STATUS_ERR(ST_NULL_REF);
  double value = 0.0;
  if (cut->depthPerCutMode == 1) {
    value = cut->depthPerCut;
  } else {
    if (!region) return STATUS_ERR(ST_NULL_REF);
    if (cut->numberOfPasses < 1) return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    traceGetExtremes(region, &minX, &maxX, &minY, &maxY, nullptr, nullptr);
    const double extent = cut->approachType == TURN_APPROACH_FACE ? maxX - minX : maxY - minY;
    value = extent / cut->numberOfPasses;
  }
  if (!(value > 0.0)) return STATUS_ERR(TURN_ERR_BAD_CUT_DEPTH);
  *step = value;
  return ST_OK;
}

int TraceTurningRoughPassesLinear(const TurnCutParams *cut, const Trace * /*part*/, TraceNest *node) {
  if (!node) return ST_OK;
  if (!cut) return STATUS_ERR(ST_NULL_REF);
  const bool negative = cut->cutDirection == 1;
  double angle = 0.0;
  int code = 0, flag = 0;
  switch (cut->approachType) {
    case TURN_APPROACH_OUTER:
      angle = negative ? 0.0 : M_PI;
      code = negative ? 1 : 0;
      flag = negative ? 0 : 1;
      break;
    case TURN_APPROACH_INNER:
      angle = negative ? 0.0 : M_PI;
      code = negative ? 0 : 1;
      flag = negative ? 1 : 0;
      break;
    case TURN_APPROACH_FACE:
      angle = negative ? M_PI / 2.0 : 3.0 * M_PI / 2.0;
      code = negative ? 0 : 1;
      flag = negative ? 1 : 0;
      break;
    default: return STATUS_ERR(ST_BAD_ARGS);
  }
  double step = 0.0;
  const int status = TraceTurningGetRoughStep(cut, node->trace, &step);
  if (status != ST_OK) return status;
  return TURNCutPatternBuild(cut->zigZag == 0 ? 1 : 0, code, 0, 0, cut->linearPatternOption, flag, angle, step, step,
                             0, 0, node);
}

int TraceTurningRoughPassesOffset(double tolerance, const Trace *part, const TurnCutParams *cut, TraceNest *node) {
  return TraceTurningRoughPassesOffsetForTool(tolerance, part, cut, nullptr, node);
}

int TraceTurningRoughPassesOffsetForTool(double tolerance, const Trace * /*part*/, const TurnCutParams *cut,
                                         const TurnTool *tool, TraceNest *node) {
  if (!node) return ST_OK;
  if (!cut) return STATUS_ERR(ST_NULL_REF);
  TraceList walls = nullptr;
  int whole = 0;
  int status = node->trace ? tahNestLoops(node->trace, &walls, &whole) : ST_OK;
  double step = 0.0;
  if (status == ST_OK) status = TraceTurningGetRoughStep(cut, node->trace, &step);
  if (status == ST_OK && walls && !whole) {
    status = shiftedProfilePasses(tolerance, cut, step, tool ? tool->tipRadius : 0.0, node, walls);
  } else if (status == ST_OK && !walls) {
    // No part side to follow (a containment keeps the cut off the part): the offset levels are
    // straight, which the linear passes build; the facing rings would plunge through the stock.
    status = TraceTurningRoughPassesLinear(cut, nullptr, node);
  } else if (status == ST_OK) {
    // A region the part closes on every side: offsets of the region by the facing passes.
    int flag = 2;
    if (!cut->zigZag) {
      flag = 0;
      const Trace *first = walls ? static_cast<TraceListNode *>(walls)->trace : nullptr;
      if (hasPoints(first)) {
        const Point3 s = firstPoint(first), e = lastPoint(first);
        const bool face = cut->approachType == TURN_APPROACH_FACE;
        const double a = face ? s.y : s.x, b = face ? e.y : e.x;
        if (cut->cutDirection == 0) flag = a < b ? 1 : 0;
        if (cut->cutDirection == 1) flag = a >= b ? 1 : 0;
      }
    }
    status = tahcutpatFacePasses(1, 0, 0, 0, 0, flag, step, tolerance, &tolerance, nullptr, node);
  }
  traceFreeList(&walls);
  return status;
}

int TraceTurningJoinPasses(const Trace *boundary, double gap, const Trace *previous, const Trace *next) {
  if (!hasPoints(previous) || !hasPoints(next) || !boundary) return 0;
  const Point3 e = lastPoint(previous), s = firstPoint(next);
  if (std::hypot(s.x - e.x, s.y - e.y) > gap) return 0;
  Trace *line = nullptr;
  if (traceCreateLineIfApart(&s, &e, &line) != ST_OK) return 0;
  if (line) {
    int crosses = 0;
    const int status = traceIntersects(1e-6, line, const_cast<Trace *>(boundary), &crosses);
    ringFree(&line);
    if (status != ST_OK || crosses) return 0;
  }
  int inside = -1;
  if (traceIsPointInside(&s, boundary, &inside) != ST_OK) return 0;
  return inside == 0 ? 1 : 0;
}

int TraceTurningExtendPasses(const Trace *boundary, double gap, BsList *groups) {
  return TraceTurningExtendPassesForInsert(nullptr, TURN_APPROACH_OUTER, 0.0, boundary, gap, groups);
}

int TraceTurningInsertEdges(const TurnTool *tool, int approachType, Point3 *first, Point3 *second) {
  if (!tool || !first || !second) return 0;
  double included = 0.0;
  switch (tool->insertKind) {
    case TURN_INSERT_DIAMOND:
    case TURN_INSERT_TRIGON:
    case TURN_INSERT_PARALLELOGRAM: included = tool->tipAngle; break;
    case TURN_INSERT_TRIANGULAR: included = 60.0; break;
    case TURN_INSERT_SQUARE:
    case TURN_INSERT_RECTANGULAR: included = 90.0; break;
    default: return 0;   // round, grooving, threading and parting inserts
  }
  const double a = tool->reliefAngle * M_PI / 180.0, b = (tool->reliefAngle + included) * M_PI / 180.0;
  Point3 e1{std::cos(a), std::sin(a), 0.0}, e2{std::cos(b), std::sin(b), 0.0};
  // The outline is placed in the turning plane mirrored as the tool's orientation says.
  const bool flipX = (approachType == TURN_APPROACH_OUTER && tool->orientation == TURN_ORIENT_OD_BACKWARD) ||
                     (approachType == TURN_APPROACH_INNER && tool->orientation == TURN_ORIENT_ID_BACKWARD);
  const bool flipY = approachType == TURN_APPROACH_INNER &&
                     (tool->orientation == TURN_ORIENT_ID_FORWARD || tool->orientation == TURN_ORIENT_ID_BACKWARD);
  for (Point3 *e : {&e1, &e2}) {
    if (flipX) e->x = -e->x;
    if (flipY) e->y = -e->y;
  }
  *first = e1;
  *second = e2;
  return 1;
}

double TraceTurningSinkLimit(const TurnTool *tool, int approachType, double depth) {
  Point3 e1{}, e2{};
  if (!(depth > 0.0)) return 0.0;
  if (!TraceTurningInsertEdges(tool, approachType, &e1, &e2)) return depth;
  const Point3 n = approachNormal(approachType);
  // Sinking by s into a flat floor engages s / sin(b) of an edge at the angle b to the floor.
  const double flattest = std::fmin(std::fabs(dot(e1, n)), std::fabs(dot(e2, n)));
  return depth * flattest;
}

// An edge flatter than this to the floor rubs rather than cuts when it leads (a trailing edge).
constexpr double kLeastLeadAngle = M_PI / 6;

int TraceTurningCutsBothWays(const TurnTool *tool, int approachType, double depth) {
  Point3 e1{}, e2{};
  if (!TraceTurningInsertEdges(tool, approachType, &e1, &e2)) return 1;
  double included = 90.0;
  if (tool->insertKind == TURN_INSERT_DIAMOND || tool->insertKind == TURN_INSERT_TRIGON ||
      tool->insertKind == TURN_INSERT_PARALLELOGRAM)
    included = tool->tipAngle;
  else if (tool->insertKind == TURN_INSERT_TRIANGULAR)
    included = 60.0;
  const double sinIncluded = std::sin(included * M_PI / 180.0);
  if (!(sinIncluded > 1e-9)) return 0;
  // A rhombus of the inscribed circle d has the side d / sin A; an equilateral triangle d x root 3.
  const double side = tool->insertKind == TURN_INSERT_TRIANGULAR ? tool->inscribedCircle * std::sqrt(3.0)
                                                                 : tool->inscribedCircle / sinIncluded;
  const double r = tool->tipRadius;
  const Point3 n = approachNormal(approachType);
  const Point3 axis = approachType == TURN_APPROACH_FACE ? Point3{0.0, 1.0, 0.0} : Point3{1.0, 0.0, 0.0};
  for (const double sign : {1.0, -1.0}) {
    const Point3 m{sign * axis.x, sign * axis.y, 0.0};
    double flattest = M_PI / 2;
    for (const Point3 &e : {e1, e2})
      if (dotXY(e, m) > 1e-9) flattest = std::fmin(flattest, std::atan2(dotXY(e, n), dotXY(e, m)));
    if (flattest < kLeastLeadAngle - 1e-9) return 0;
    if (side * std::sin(flattest) + r * (1.0 - std::cos(flattest)) < depth - 1e-9) return 0;
  }
  return 1;
}

int TraceTurningExtendPassesForInsert(const TurnTool *tool, int approachType, double depth, const Trace *boundary,
                                      double gap, BsList *groups) {
  if (!groups) return STATUS_ERR(ST_NULL_REF);
  if (!*groups) return ST_OK;
  JoinRule rule{boundary, gap, tool != nullptr, approachNormal(approachType),
                tool ? TraceTurningSinkLimit(tool, approachType, depth) : 0.0};
  auto *firstGroup = static_cast<TraceGroup *>(*groups);
  TraceGroup *group = firstGroup;
  do {
    joinWithinGroup(rule, group);
    group = group->next;
  } while (group != firstGroup);
  return ST_OK;
}

int TraceTurningSplitSinkingPasses(const TurnTool *tool, int approachType, double depth, BsList groups) {
  Point3 e1{}, e2{};
  if (!groups || !TraceTurningInsertEdges(tool, approachType, &e1, &e2)) return ST_OK;
  const Point3 n = approachNormal(approachType);
  const double flattest = std::fmin(std::fabs(dotXY(e1, n)), std::fabs(dotXY(e2, n)));
  const double limit = TraceTurningSinkLimit(tool, approachType, depth);
  // A pass that follows the profile sinks no steeper than the flatter edge (the insert
  // adjustment sees to it); half a degree keeps such passes whole.
  const double steepest = std::sin(std::fmin(M_PI / 2.0, std::asin(std::fmin(1.0, flattest)) + M_PI / 360.0));
  for (TraceGroup *group : bslistRecords<TraceGroup>(groups)) {
    TraceList passes = group->traces;
    group->traces = nullptr;
    int status = ST_OK;
    while (passes) {
      void *item = nullptr;
      bslistPopHead(&passes, &item);
      auto *pass = static_cast<TraceListNode *>(item);
      if (status != ST_OK || !hasPoints(pass->trace) || pass->motionType != 101) {
        bslistAppend(pass, &group->traces);
        continue;
      }
      // Walk the segments; the first that sinks too deep and too steep ends this pass.
      RingNode *head = static_cast<RingNode *>(pass->trace->used), *cutAt = nullptr;
      for (RingNode *a = head; a->next != head; a = a->next) {
        const auto *p = static_cast<const TracePoint *>(a->data), *q = static_cast<const TracePoint *>(a->next->data);
        if ((q->flags & TRACE_POINT_ARC) || (p->flags & TRACE_POINT_ARC)) continue;
        const Point3 d{q->x - p->x, q->y - p->y, 0.0};
        const double length = std::hypot(d.x, d.y), sink = -dotXY(d, n);
        if (length > 1e-12 && sink > limit + 1e-9 && sink / length > steepest) {
          cutAt = a;
          break;
        }
      }
      if (!cutAt) {
        bslistAppend(pass, &group->traces);
        continue;
      }
      // The points after the sinking segment become a pass of their own, checked in its turn.
      Trace *rest = nullptr;
      status = ringCreate(int(sizeof(TracePoint)), &rest);
      for (RingNode *b = cutAt->next; status == ST_OK && b != head;) {
        RingNode *following = b->next;
        status = ringAppend(rest, b->data);
        if (status == ST_OK) status = ringReleaseNode(b, pass->trace);
        b = following;
      }
      TraceListNode *node = nullptr;
      if (status == ST_OK) status = traceListCreateNode(rest, &node);
      if (status != ST_OK) {
        ringFree(&rest);
        bslistAppend(pass, &group->traces);
        continue;
      }
      node->motionType = 101;
      bslistAppend(pass, &group->traces);
      bslistInsertHead(node, &passes);
    }
    bslistAppendList(passes, &group->traces);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}
