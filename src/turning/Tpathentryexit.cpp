/*
 * Adds straight entry and exit lines to the pass lists of a node and corrects them against the
 * part and stock outlines. TpathentryexitAddAll splits the groups into single passes where needed
 * and then builds each line from the end point and tangent of the entry it attaches to, so the
 * order of the moves matters. The other three public functions flatten the closed loops to
 * polygons and work on the group lists in place: one shortens or drops moves, two put an engage
 * before groups that still begin with a cut. Run those two after TpathentryexitAddAll, whose
 * regrouping would otherwise part their engage from its pass.
 */
#include "turning/Tpathentryexit.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "core/bs.h"
#include "core/bslist.h"
#include "core/status.h"
#include "trace/trace_measure.h"
#include "trace/trace_transform.h"
#include "core/ring.h"

namespace {

enum class Move { Approach, Engage, Retract, Depart };

// The result points into engRet and is not owned. Null stands for an approach type without a
// block, which addMove turns into ST_BAD_ARGS.
const EntryExitMoves *movesOf(int approachType, const TurnEngRetParams *engRet) {
  switch (approachType) {
    case TURN_APPROACH_OUTER: return &engRet->outerMoves;
    case TURN_APPROACH_INNER: return &engRet->innerMoves;
    case TURN_APPROACH_FACE: return &engRet->faceMoves;
    default: return nullptr;
  }
}

const EntryExitMove &moveOf(const EntryExitMoves &moves, Move which) {
  switch (which) {
    case Move::Approach: return moves.approach;
    case Move::Engage: return moves.engage;
    case Move::Retract: return moves.retract;
    case Move::Depart: return moves.depart;
  }
  // Reached only by a value outside the enum, since all four moves return above.
  return moves.approach;
}

// Decides three things in addMove: which end of the list the move attaches to, which end of that
// entry supplies point and tangent, and which way the line runs.
bool isEntry(Move which) { return which == Move::Approach || which == Move::Engage; }

int32_t codeOf(Move which) {
  switch (which) {
    case Move::Approach: return TPATH_CODE_APPROACH;
    case Move::Engage: return TPATH_CODE_ENGAGE;
    case Move::Retract: return TPATH_CODE_RETRACT;
    case Move::Depart: return TPATH_CODE_DEPART;
  }
  return TPATH_CODE_CUT;
}

// Builds one move and hooks it to the outermost entry on its side. A second call on the same side
// therefore starts from the move added before, which is how an approach chains to an engage.
int addMove(Move which, int approachType, const TurnEngRetParams *engRet, TraceGroup *group) {
  // Tested before engRet, so an empty group succeeds even when the parameters are null.
  if (!group || !group->traces) return ST_OK;
  if (!engRet) return STATUS_ERR(ST_NULL_REF);
  const EntryExitMoves *moves = movesOf(approachType, engRet);
  if (!moves) return STATUS_ERR(ST_BAD_ARGS);

  auto *first = static_cast<TraceListNode *>(group->traces);
  // The list is circular, so the entry before the first is the last one.
  TraceListNode *from = isEntry(which) ? first : first->prev;
  if (!from->trace || !from->trace->used || from->motionType == TPATH_CODE_TRANSITION) return ST_OK;

  const EntryExitMove &move = moveOf(*moves, which);
  Point3 p{}, t{};
  traceGetEndFrame(isEntry(which) ? 0 : 1, from->trace, &p, &t);
  Point3 d{};
  switch (move.kind) {
    // Both cases lead away from the pass: an entry backs off against the tangent at the start, an
    // exit carries on along the tangent at the end.
    case 0: d = isEntry(which) ? Point3{-t.x, -t.y, -t.z} : t; break;
    // The normal is not reversed for entries, so it lies on the same side of the travel direction
    // at both ends. A pass running towards -x, tangent (-1, 0), gives (0, 1).
    case 1: d = {t.y, -t.x, 0.0}; break;
    case 2: {
      const double a = move.angle * M_PI / 180.0;
      d = {std::cos(a), std::sin(a), 0.0};
      break;
    }
    default: return ST_OK;
  }
  const double norm = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A direction of practically no length is left undivided; the length test below then drops the
  // move.
  if (norm > 1e-6) d = {d.x / norm, d.y / norm, d.z / norm};
  const Point3 f{p.x + move.length * d.x, p.y + move.length * d.y, p.z + move.length * d.z};
  // A move of no length would only stand in the way of the next move's tangent.
  if (std::hypot(f.x - p.x, f.y - p.y, f.z - p.z) < 1e-6) return ST_OK;

  TraceList line = nullptr;
  // The line is directed as the tool travels: an entry ends on p and an exit starts there, so the
  // tangent read for a chained move is also a travel direction.
  const int status = isEntry(which) ? traceListCreateLine(&f, &p, &line, nullptr)
                                    : traceListCreateLine(&p, &f, &line, nullptr);
  if (status != ST_OK) {
    traceFreeList(&line);
    return status;
  }
  auto *entry = static_cast<TraceListNode *>(line);
  entry->motionType = codeOf(which);
  // The new line becomes the first or last entry, and the next call on this side picks it up as
  // its starting point.
  if (isEntry(which))
    bslistInsertHead(entry, &group->traces);
  else
    bslistAppend(entry, &group->traces);
  return ST_OK;
}

// Every pass into a group of its own, in order. On failure the pass that found no group and all
// later ones stay in their old groups behind the new groups.
int regroup(TraceNest *node) {
  // The node's list is detached first, so new groups can be appended to the node while the old
  // ones are emptied one by one.
  BsList old = node->groups;
  node->groups = nullptr;
  while (old) {
    void *item = nullptr;
    bslistPopHead(&old, &item);
    auto *group = static_cast<TraceGroup *>(item);
    while (group->traces) {
      void *pass = nullptr;
      bslistPopHead(&group->traces, &pass);
      // Zeroed memory gives the new group an empty pass list, ready for the append below.
      auto *single = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
      if (!single) {
        // Pass and group go back to the front of the lists they were popped from, so no pass is
        // lost and the order is unchanged.
        bslistInsertHead(pass, &group->traces);
        bslistInsertHead(group, &old);
        bslistAppendList(old, &node->groups);
        return STATUS_ERR(ST_NO_MEMORY);
      }
      bslistAppend(pass, &single->traces);
      bslistAppend(single, &node->groups);
    }
    // Only the emptied group record is released here; its passes already belong to the new groups.
    traceFreeRegionRecord(&group);
  }
  return ST_OK;
}

}  // namespace

int TpathentryexitAddEngage(int /*operationType*/, int approachType, const TurnEngRetParams *engRet,
                            TraceGroup *group) {
  return addMove(Move::Engage, approachType, engRet, group);
}

int TpathentryexitAddApproach(int /*operationType*/, int approachType, const TurnEngRetParams *engRet,
                              TraceGroup *group) {
  return addMove(Move::Approach, approachType, engRet, group);
}

int TpathentryexitAddRetract(int /*operationType*/, int approachType, const TurnEngRetParams *engRet,
                             TraceGroup *group) {
  return addMove(Move::Retract, approachType, engRet, group);
}

int TpathentryexitAddDepart(int /*operationType*/, int approachType, const TurnEngRetParams *engRet,
                            TraceGroup *group) {
  return addMove(Move::Depart, approachType, engRet, group);
}

int TpathentryexitAddAll(int operationType, int approachType, const TurnEngRetParams *engRet, TraceNest *node) {
  if (!node || !node->groups) return ST_OK;
  // Groove roughing keeps its groups whole, so such a group gets one set of moves: entries before
  // its first pass and exits after its last.
  if (operationType != TPATH_DRIVER_GROOVE_ROUGHING) {
    const int status = regroup(node);
    if (status != ST_OK) return status;
  }
  auto *first = static_cast<TraceGroup *>(node->groups);
  TraceGroup *group = first;
  do {
    if (group->traces) {
      // The engage must precede the approach and the retract the depart, because each later move
      // starts from the free end of the earlier one. If an engage adds nothing, the approach
      // attaches straight to the pass.
      int status = TpathentryexitAddEngage(operationType, approachType, engRet, group);
      if (status == ST_OK) status = TpathentryexitAddApproach(operationType, approachType, engRet, group);
      if (status == ST_OK) status = TpathentryexitAddRetract(operationType, approachType, engRet, group);
      if (status == ST_OK) status = TpathentryexitAddDepart(operationType, approachType, engRet, group);
      if (status != ST_OK) return status;
    }
    group = group->next;
  } while (group != first);
  return ST_OK;
}

namespace {

// A point or direction in the XY plane; the polygon tests ignore z.
struct V2 {
  double x, y;
};

// A closed trace as a polygon of its points (arcs in chords within the tolerance).
int polygonOf(const Trace *trace, double tolerance, std::vector<V2> *out) {
  out->clear();
  Trace *flat = nullptr;
  const int status = traceLinearize(tolerance, trace, &flat);
  if (status != ST_OK) return status;
  if (RingNode *head = flat ? static_cast<RingNode *>(flat->used) : nullptr) {
    RingNode *n = head;
    do {
      const auto *p = static_cast<const TracePoint *>(n->data);
      out->push_back({p->x, p->y});
      n = n->next;
    } while (n != head);
  }
  ringFree(&flat);
  // The polygon helpers join the last point to the first themselves, so a repeated closing point
  // would only add an edge of no length.
  if (out->size() > 1 && out->front().x == out->back().x && out->front().y == out->back().y) out->pop_back();
  return ST_OK;
}

// Even-odd test with a ray towards +x. For a square from (0, 0) to (10, 10) and the point (5, 5),
// only the edge at x = 10 lies to the right, so one toggle gives inside.
bool insidePolygon(const std::vector<V2> &poly, V2 p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const V2 &a = poly[i], &b = poly[j];
    // The strict comparison on both ends counts a vertex at the ray's height consistently and
    // skips horizontal edges, which also keeps the divisor from being zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Distance to the outline, not to the area: a point deep inside gives a positive value too, so
// callers combine it with insidePolygon.
double distanceToPolygon(const std::vector<V2> &poly, V2 p) {
  double best = std::numeric_limits<double>::max();
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const V2 &a = poly[j], &b = poly[i];
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    // Clamping keeps the foot point on the edge; beyond an end, the distance is taken to that
    // vertex.
    t = std::fmax(0.0, std::fmin(1.0, t));
    best = std::fmin(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
  }
  return best;
}

// The smallest parameter in [0, 1] at which the segment from p to q meets the polygon's outline;
// 2 when it does not.
double firstCrossing(const std::vector<V2> &poly, V2 p, V2 q) {
  double best = 2.0;
  const double rx = q.x - p.x, ry = q.y - p.y;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const V2 &a = poly[j], &b = poly[i];
    const double sx = b.x - a.x, sy = b.y - a.y;
    // Solves p + t r = a + u s by cross products. From (0, 0) to (10, 0) against the edge (4, -1)
    // to (4, 1), den is 20, t is 8 / 20 = 0.4 and u is 10 / 20 = 0.5, so the crossing lies at x =
    // 4.
    const double den = rx * sy - ry * sx;
    // A parallel edge, even one lying on the segment, yields no crossing of its own; the edges
    // next to it can still report one.
    if (std::fabs(den) < 1e-300) continue;
    const double t = ((a.x - p.x) * sy - (a.y - p.y) * sx) / den;
    const double u = ((a.x - p.x) * ry - (a.y - p.y) * rx) / den;
    if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0) best = std::fmin(best, t);
  }
  return best;
}

TracePoint *pointRec(RingNode *n) { return static_cast<TracePoint *>(n->data); }
TracePoint *headPoint(const Trace *t) { return pointRec(static_cast<RingNode *>(t->used)); }
TracePoint *tailPoint(const Trace *t) { return pointRec(static_cast<RingNode *>(t->used)->prev); }

// Accepts only two-point traces with the given code, the form addMove produces; moves of another
// shape are left alone by keepMovesOut.
bool isLine(const TraceListNode *n, int32_t code) {
  return n && n->motionType == code && n->trace && ringCount(n->trace) == 2;
}

// Shortens the move so that its free end (`tail` end when `freeAtTail`) stops before the polygon;
// returns false when less than `tolerance` of it is left.
bool fitMove(const std::vector<V2> &poly, double tolerance, Trace *move, bool freeAtTail, int *changed) {
  // The end on the pass or on the neighbouring move must stay put, so only the other end is ever
  // moved.
  TracePoint *fixed = freeAtTail ? headPoint(move) : tailPoint(move);
  TracePoint *loose = freeAtTail ? tailPoint(move) : headPoint(move);
  const V2 p{fixed->x, fixed->y}, q{loose->x, loose->y};
  const double length = std::hypot(q.x - p.x, q.y - p.y);
  if (length < 1e-12) return true;
  double t = firstCrossing(poly, p, q);
  // No crossing and a free end outside means the whole move is clear. The inside test is needed
  // because a move lying wholly inside does not cross the outline either.
  if (t > 1.0 && !insidePolygon(poly, q)) return true;
  // The move lies wholly inside, so nothing of it can be kept.
  if (t > 1.0) t = 0.0;
  // Stop a tolerance short of the part.
  const double keep = std::fmax(0.0, t * length - tolerance);
  // Counted before the length test, so a move that the caller then takes out is already included.
  ++*changed;
  if (keep < tolerance) return false;
  loose->x = p.x + (q.x - p.x) * keep / length;
  loose->y = p.y + (q.y - p.y) * keep / length;
  return true;
}

void dropEntry(TraceListNode *entry, TraceList *list) {
  // Unlinked first, because traceFreeList frees a whole list and would otherwise take the rest of
  // the group with it.
  bslistUnlink(entry, list);
  TraceList single = entry;
  traceFreeList(&single);
}

// The entry moves of one group (approach, engage) or its exit moves (retract, depart).
void keepMovesOut(const std::vector<V2> &poly, double tolerance, TraceGroup *group, bool entry, int *changed) {
  // Read before anything is dropped; dropping an entry can change the head of group->traces, so
  // this pointer is used only to find the moves.
  auto *first = static_cast<TraceListNode *>(group->traces);
  const int32_t nearCode = entry ? TPATH_CODE_ENGAGE : TPATH_CODE_RETRACT;
  const int32_t farCode = entry ? TPATH_CODE_APPROACH : TPATH_CODE_DEPART;
  // The move next to the pass and the one chained to it.
  TraceListNode *nearMove = nullptr, *farMove = nullptr;
  if (entry) {
    // In a list of one entry, next is the entry itself, and it cannot match both codes, so a lone
    // move is never taken for a pair.
    if (isLine(first, farCode) && isLine(first->next, nearCode)) farMove = first, nearMove = first->next;
    else if (isLine(first, nearCode)) nearMove = first;
    else if (isLine(first, farCode)) nearMove = first;   // an approach straight onto the pass
  } else {
    TraceListNode *last = first->prev;
    if (isLine(last, farCode) && isLine(last->prev, nearCode)) farMove = last, nearMove = last->prev;
    else if (isLine(last, nearCode) || isLine(last, farCode)) nearMove = last;
  }
  if (!nearMove) return;
  // An entry move runs from its free end onto the pass (free at the head); an exit move from the
  // pass to its free end (free at the tail).
  TracePoint *joint = entry ? headPoint(nearMove->trace) : tailPoint(nearMove->trace);
  // The joint's old position is saved because fitMove overwrites it in place, and the difference
  // is what the chained move must follow.
  const V2 before{joint->x, joint->y};
  if (!fitMove(poly, tolerance, nearMove->trace, !entry, changed)) {
    // The far move has not been through fitMove, so it is counted here; the near one was counted
    // there.
    if (farMove) dropEntry(farMove, &group->traces), ++*changed;
    dropEntry(nearMove, &group->traces);
    return;
  }
  if (!farMove) return;
  // The chained move follows the shortened one and is checked in its turn.
  const double dx = joint->x - before.x, dy = joint->y - before.y;
  // Both ends shift alike, so the far move keeps its length and direction. If an engage's free end
  // goes from (10, 5) to (10, 2.9), both approach points drop by 2.1 and the two lines still meet.
  for (TracePoint *p : {headPoint(farMove->trace), tailPoint(farMove->trace)}) p->x += dx, p->y += dy;
  // Dropping only the far move leaves the near one as the group's outermost move; fitMove has
  // already counted it.
  if (!fitMove(poly, tolerance, farMove->trace, !entry, changed)) dropEntry(farMove, &group->traces);
}

}  // namespace

int TpathentryexitKeepOutOfPart(const Trace *boundary, double tolerance, TraceNest *node, int *changed) {
  int count = 0;
  if (changed) *changed = 0;
  if (!boundary || !node || !node->groups) return ST_OK;
  std::vector<V2> poly;
  try {
    // The floor of 1e-6 keeps a zero or negative tolerance from reaching the linearization; the
    // fitting below still uses the value as given.
    const int status = polygonOf(boundary, std::fmax(tolerance, 1e-6), &poly);
    if (status != ST_OK) return status;
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  if (poly.size() < 3) return ST_OK;
  for (TraceGroup *group : bslistRecords<TraceGroup>(node->groups)) {
    if (!group->traces) continue;
    keepMovesOut(poly, tolerance, group, true, &count);
    // Tested again because the entry side may have removed the last entries of the group.
    if (group->traces) keepMovesOut(poly, tolerance, group, false, &count);
  }
  if (changed) *changed = count;
  return ST_OK;
}

int TpathentryexitEngageFromOutside(const Trace *stock, const Trace *boundary, double noseRadius, double depth,
                                    double tolerance, TraceNest *node, int *added) {
  if (added) *added = 0;
  if (!stock || !node || !node->groups) return ST_OK;
  std::vector<V2> material, part;
  try {
    int status = polygonOf(stock, std::fmax(tolerance, 1e-6), &material);
    if (status == ST_OK && boundary) status = polygonOf(boundary, std::fmax(tolerance, 1e-6), &part);
    if (status != ST_OK) return status;
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  if (material.size() < 3) return ST_OK;
  // The nose counts as in the stock only when it overlaps by more than the tolerance. With a
  // radius of 0.8 and a tolerance of 0.01, a centre 0.795 outside the outline is already clear.
  const double clear = noseRadius - tolerance;
  // The chuck holds the bar at its end near the axis' origin: never start from beyond it.
  double chuckEnd = std::numeric_limits<double>::max();
  for (const V2 &p : material) chuckEnd = std::fmin(chuckEnd, p.x);
  auto inMaterial = [&](V2 c) { return insidePolygon(material, c) || distanceToPolygon(material, c) < clear; };
  // A radius of 0.8 and a depth of 2 give a reach of 3.6 and, with a tolerance of 0.01, a step of
  // 0.01, since 3.6 / 400 = 0.009 is smaller. The division limits the search to about 400 samples
  // per group.
  const double reach = 2.0 * noseRadius + std::fmax(depth, 0.0);
  const double step = std::fmax(tolerance, reach / 400.0);
  int count = 0;
  for (TraceGroup *group : bslistRecords<TraceGroup>(node->groups)) {
    auto *first = static_cast<TraceListNode *>(group->traces);
    // A group whose first entry is already an approach or engage is skipped, so existing entry
    // moves are never doubled.
    if (!first || first->motionType != TPATH_CODE_CUT || !first->trace || !first->trace->used) continue;
    Point3 p{}, t{};
    traceGetEndFrame(0, first->trace, &p, &t);
    const double norm = std::hypot(t.x, t.y);
    if (norm < 1e-12 || !inMaterial({p.x, p.y})) continue;
    // Straight back along the start tangent, so the engage runs into the pass without a change of
    // direction.
    const V2 back{-t.x / norm, -t.y / norm};
    for (double l = step; l <= reach + 1e-12; l += step) {
      const V2 f{p.x + l * back.x, p.y + l * back.y};
      // With the stock's smallest x at 0, a radius of 0.8 and a tolerance of 0.01, start points
      // below x = 0.79 are refused.
      if (f.x < chuckEnd + noseRadius - tolerance) break;
      if (inMaterial(f)) continue;
      // Going further back cannot help once the line crosses the part, because a longer line
      // contains the same crossing.
      if (part.size() >= 3 && (insidePolygon(part, f) || firstCrossing(part, {p.x, p.y}, f) <= 1.0)) break;
      // Clear of the stock with a tolerance to spare, so the link's plunge ends in air.
      const double l2 = l + tolerance;
      const Point3 from{p.x + l2 * back.x, p.y + l2 * back.y, p.z};
      TraceList line = nullptr;
      const int status = traceListCreateLine(&from, &p, &line, nullptr);
      if (status != ST_OK) {
        traceFreeList(&line);
        return status;
      }
      static_cast<TraceListNode *>(line)->motionType = TPATH_CODE_ENGAGE;
      // The line now belongs to the group, and its code makes a later ramp search pass this group
      // over.
      bslistInsertHead(line, &group->traces);
      ++count;
      break;
    }
  }
  if (added) *added = count;
  return ST_OK;
}

int TpathentryexitRampOntoPasses(const Trace *stock, const Trace *boundary, int approachType, double noseRadius,
                                 double depth, double rampAngle, double tolerance, TraceNest *node, int *added) {
  if (added) *added = 0;
  if (!stock || !node || !node->groups) return ST_OK;
  // Unit direction in which the ramp gains height, by approach type: +y outer, -y inner, +x face.
  V2 away{};
  switch (approachType) {
    case TURN_APPROACH_OUTER: away = {0.0, 1.0}; break;
    case TURN_APPROACH_INNER: away = {0.0, -1.0}; break;
    case TURN_APPROACH_FACE: away = {1.0, 0.0}; break;
    default: return STATUS_ERR(ST_BAD_ARGS);
  }
  // The angle test also keeps the sine used as a divisor below well above zero. Written as negated
  // comparisons, it rejects a NaN angle or depth too.
  if (!(rampAngle > 1e-6 && rampAngle < M_PI / 2 - 1e-6) || !(depth > 0.0)) return ST_OK;
  std::vector<V2> material, part;
  try {
    int status = polygonOf(stock, std::fmax(tolerance, 1e-6), &material);
    if (status == ST_OK && boundary) status = polygonOf(boundary, std::fmax(tolerance, 1e-6), &part);
    if (status != ST_OK) return status;
  } catch (const std::bad_alloc &) {
    return STATUS_ERR(ST_NO_MEMORY);
  }
  if (material.size() < 3) return ST_OK;
  const double clear = noseRadius - tolerance;
  double chuckEnd = std::numeric_limits<double>::max();
  for (const V2 &p : material) chuckEnd = std::fmin(chuckEnd, p.x);
  auto inMaterial = [&](V2 c) { return insidePolygon(material, c) || distanceToPolygon(material, c) < clear; };
  // Into the part by more than the tolerance (a ramp may run along the boundary).
  auto inPart = [&](V2 c) {
    // An outline of fewer than three points encloses nothing, so without a boundary the ramp is
    // not limited by the part.
    return part.size() >= 3 && insidePolygon(part, c) && distanceToPolygon(part, c) > tolerance;
  };
  const double rise = std::sin(rampAngle), run = std::cos(rampAngle);
  // The ramp length that climbs exactly one depth: 30 degrees and a depth of 2 give 2 / 0.5 = 4.
  const double longest = depth / rise;
  // A flat edge makes a long ramp: at most a thousand samples along it.
  const double step = std::fmax(std::fmax(tolerance, 1e-3), longest / 1000.0);
  int count = 0;
  for (TraceGroup *group : bslistRecords<TraceGroup>(node->groups)) {
    auto *first = static_cast<TraceListNode *>(group->traces);
    if (!first || first->motionType != TPATH_CODE_CUT || !first->trace || !first->trace->used) continue;
    Point3 p{}, t{};
    traceGetEndFrame(0, first->trace, &p, &t);
    if (!inMaterial({p.x, p.y})) continue;
    // Back against the cut direction, along the axis (or the radius for a face).
    const double along = approachType == TURN_APPROACH_FACE ? t.y : t.x;
    // A pass that starts square to the feed axis has no backward direction along it, so no ramp is
    // made.
    if (std::fabs(along) < 1e-9) continue;
    const V2 back = approachType == TURN_APPROACH_FACE ? V2{0.0, along > 0 ? -1.0 : 1.0}
                                                       : V2{along > 0 ? -1.0 : 1.0, 0.0};
    // back and away are perpendicular unit vectors, so d has unit length and l is the true ramp
    // length. An outer pass cutting towards -x at 30 degrees gets d = (0.866, 0.5), rising towards
    // +x.
    const V2 d{back.x * run + away.x * rise, back.y * run + away.y * rise};
    // Stays negative when the search stops at the chuck or the part, which leaves the group
    // unchanged.
    double top = -1.0;
    for (double l = step;; l += step) {
      const bool last = l >= longest;
      // The final sample is pulled back onto the exact full length, so the height of one depth is
      // tested even when the step does not divide it evenly.
      if (last) l = longest;
      const V2 f{p.x + l * d.x, p.y + l * d.y};
      // Tested before the stock, so a point that clears the material but lies in the part or too
      // near the chuck is never accepted.
      if (f.x < chuckEnd + noseRadius - tolerance || inPart(f)) break;
      if (!inMaterial(f)) {
        // The spare tolerance is capped so that the ramp never climbs more than one depth.
        top = std::fmin(l + tolerance, longest);   // clear of the stock, a tolerance to spare
        break;
      }
      // Still in the stock outline at full height: the ramp is accepted here, because the outline
      // does not show what the level above has already removed.
      if (last) {
        top = l;   // the level cut before
        break;
      }
    }
    if (top <= 0.0) continue;
    const Point3 from{p.x + top * d.x, p.y + top * d.y, p.z};
    TraceList line = nullptr;
    const int status = traceListCreateLine(&from, &p, &line, nullptr);
    if (status != ST_OK) {
      traceFreeList(&line);
      return status;
    }
    static_cast<TraceListNode *>(line)->motionType = TPATH_CODE_ENGAGE;
    bslistInsertHead(line, &group->traces);
    ++count;
  }
  if (added) *added = count;
  return ST_OK;
}
