/*
 * Turns region contours into machining passes that follow them, then into ordered groups of
 * motions. TraceProfileBuildPasses offsets each contour by the tool radius plus allowance and
 * trims passes of different regions where they cross. TraceProfileBuildRegionPasses grows further
 * levels below a pass, calling itself for each new child. TraceProfileOrientTree then moves the
 * passes out of the tree into the region's groups, and TraceProfileAddEntryExit adds lead moves to
 * those groups, so it has to run last. The state they share is the TraceNest node: its sub-tree
 * holds first passes, its children deeper passes, its groups the final motions.
 */
#include "trace/TraceProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/array.h"
#include "core/bs.h"
#include "core/bslist.h"
#include "core/ring.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "machining/mop.h"
#include "trace/TRACERound.h"
#include "trace/TraceArcFit.h"
#include "trace/TraceOffset.h"
#include "trace/TraceUncut_rest.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_distance.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

constexpr double kZero = 1e-14;
// Lengths, radii, offsets and angles in degrees that are no larger than this are treated as zero,
// and the move or offset they describe is skipped.
constexpr double kTiny = 1e-6;
constexpr double kDegree = 0.017453292519943295;
constexpr double kRoundUnused = 135.0;

// Byte offsets of the entry and exit settings in the engage/retract block image.
enum : size_t {
  // There is a single extension kind at offset 40, and it governs both the entry and the exit
  // extension. The last field read starts at 136 and is a double, so the block has to span at
  // least 144 bytes.
  ENTRY_KIND = 4,
  ENTRY_LINE_LENGTH = 16,
  ENTRY_LINE_ANGLE = 24,
  ENTRY_ARC_RADIUS = 32,
  EXTENSION_KIND = 40,
  ENTRY_EXTENSION_LENGTH = 48,
  ENTRY_EXTENSION_ANGLE = 64,
  EXIT_KIND = 72,
  EXIT_LINE_LENGTH = 88,
  EXIT_LINE_ANGLE = 96,
  EXIT_ARC_RADIUS = 104,
  EXIT_EXTENSION_LENGTH = 120,
  EXIT_EXTENSION_ANGLE = 136,
};

// Any kind other than these two makes addEntry and addExit return without a move, and without an
// extension either.
enum : int { KIND_LINE = 4, KIND_ARC = 5, EXTENSION_LINES = 3 };

// Typed copy of the settings, so that the geometry code below never deals with byte offsets.
// Angles are in degrees.
struct EntryExit {
  int entryKind;
  double entryLength, entryAngle, entryRadius;
  int extensionKind;
  double entryExtensionAngle, entryExtensionLength;
  int exitKind;
  double exitLength, exitAngle, exitRadius;
  double exitExtensionAngle, exitExtensionLength;
};

// Copies the bytes instead of casting the pointer, which keeps the read valid under the C++
// aliasing and alignment rules. Nothing checks the offset, so use it only with the constants above
// and a non-null block.
template <typename T>
T field(const MillEngRetParams *params, size_t offset) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const unsigned char *>(params) + offset, sizeof(T));
  return value;
}

EntryExit readEntryExit(const MillEngRetParams *p) {
  EntryExit e{};
  e.entryKind = field<int32_t>(p, ENTRY_KIND);
  e.entryLength = field<double>(p, ENTRY_LINE_LENGTH);
  e.entryAngle = field<double>(p, ENTRY_LINE_ANGLE);
  e.entryRadius = field<double>(p, ENTRY_ARC_RADIUS);
  e.extensionKind = field<int32_t>(p, EXTENSION_KIND);
  e.entryExtensionAngle = field<double>(p, ENTRY_EXTENSION_ANGLE);
  e.entryExtensionLength = field<double>(p, ENTRY_EXTENSION_LENGTH);
  e.exitKind = field<int32_t>(p, EXIT_KIND);
  e.exitLength = field<double>(p, EXIT_LINE_LENGTH);
  e.exitAngle = field<double>(p, EXIT_LINE_ANGLE);
  e.exitRadius = field<double>(p, EXIT_ARC_RADIUS);
  e.exitExtensionAngle = field<double>(p, EXIT_EXTENSION_ANGLE);
  e.exitExtensionLength = field<double>(p, EXIT_EXTENSION_LENGTH);
  return e;
}

// The points form a ring, so the result's prev is the last point of the trace; lastEnd relies on
// that. The result is null for a null or empty trace.
RingNode *firstNode(const Trace *t) { return t ? static_cast<RingNode *>(t->used) : nullptr; }
const TracePoint *rec(const RingNode *n) { return static_cast<const TracePoint *>(n->data); }

// The records come back in a vector, a snapshot of the list, so callers may unlink and free nodes
// while looping over it.
std::vector<TraceListNode *> nodesOf(TraceList list) { return bslistRecords<TraceListNode>(list); }

// Cutting radius of the tool at the height of the contour's start above the level.
int radiusAt(const MillTool *tool, const Trace *contour, double level, double *radius) {
  *radius = 0.0;
  // An empty contour yields radius 0 with ST_OK, not an error. For a start at z 10 and a level of
  // 4, the profile is read at height 6.
  const RingNode *first = firstNode(contour);
  if (!first) return ST_OK;
  return MTOOLGetProfileAtHeight(tool, rec(first)->z - level, radius);
}

// Moves the traces of *list into new nest nodes at the end of *nest; the list ends empty.
int moveIntoNest(TraceList *list, BsList *nest) {
  void *item = nullptr;
  int status = ST_OK;
  // The loop goes on after a failed allocation, so the remaining traces are freed instead of
  // leaking. A moved trace is nulled in its list node first, which leaves the ringFree below
  // nothing to release.
  while (*list && bslistPopHead(list, &item) == ST_OK && item) {
    auto *ln = static_cast<TraceListNode *>(item);
    if (ln->trace && status == ST_OK) {
      auto *node = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
      if (node) {
        node->trace = ln->trace;
        ln->trace = nullptr;
        bslistAppend(node, nest);
      } else {
        status = STATUS_ERR(ST_NO_MEMORY);
      }
    }
    ringFree(&ln->trace);
    std::free(ln);
  }
  *list = nullptr;
  return status;
}

// Moves the traces of the top level of a pass tree into *list and frees the tree.
int moveOutOfNest(BsList *nest, TraceList *list) {
  int status = ST_OK;
  // Taken traces are nulled in the tree so that freeing it does not free them as well. Traces of
  // deeper levels are not collected and go with the tree.
  for (TraceNest *node : bslistRecords<TraceNest>(*nest)) {
    if (node->trace && status == ST_OK) {
      status = traceListAppendTrace(node->trace, list);
      node->trace = nullptr;
    }
  }
  const int freed = traceFreeTree(nest);
  return status != ST_OK ? status : freed;
}

// Simplifies a pass and drops its zero-length segments; *trace may end null.
int tidyPass(double tolerance, Trace **trace) {
  int status = traceSimplify(tolerance, nullptr, nullptr, *trace);
  if (status == ST_OK) status = traceRemoveZeroSegments(trace);
  return status;
}

void dropEmptyNodes(TraceList *list) {
  // tidyPass can leave a node with a null trace; removing such nodes here lets later steps read
  // each trace without a check.
  for (TraceListNode *n : nodesOf(*list)) {
    if (n->trace) continue;
    bslistUnlink(n, list);
    std::free(n);
  }
}

// Rounds the corners of every pass in place (a closed pass never comes back open).
int roundList(const double *cornerRadius, double tolerance, ElemArray *array, TraceList list) {
  // A null corner radius means no rounding and is not an error.
  if (!cornerRadius || !list) return ST_OK;
  return TRACERoundList(tolerance, *cornerRadius, kRoundUnused, array, list);
}

// Keeps the pieces that clear the contour of every region (but `skip`) by that region's radius
// less the tolerance; the others are freed.
int keepClearPieces(const MillTool *tool, double level, double tolerance, double ownRadius, BsList regions,
                    const TraceNest *skip, TraceList *pieces) {
  for (TraceListNode *piece : nodesOf(*pieces)) {
    bool keep = piece->trace != nullptr;
    for (TraceNest *region : bslistRecords<TraceNest>(regions)) {
      if (!keep) break;
      if (region == skip || !region->trace) continue;
      // With a region to skip, the caller's own radius is used against all the other contours.
      // With none, each region's radius is looked up at the level, and the node's own region is
      // tested too.
      double r = ownRadius;
      if (!skip) {
        const int status = radiusAt(tool, region->trace, level, &r);
        if (status != ST_OK) return status;
      }
      int flag = 0;
      const int status = TraceOffsetClearsPolyline(r, tolerance, region->trace, piece->trace, &flag);
      if (status != ST_OK) return status;
      if (flag != 1) keep = false;
    }
    if (!keep) {
      bslistUnlink(piece, pieces);
      ringFree(&piece->trace);
      std::free(piece);
    }
  }
  return ST_OK;
}

// Rest loops of the area between the inner boundary and the outer pass become rest passes of
// the node.
int addRestBetween(const TraceProfileStep &step, Trace *outer, Trace *inner, TraceNest *node) {
  TraceList islands = nullptr, loops = nullptr;
  // The inner boundary is copied because the island list is freed below, while callers pass the
  // same inner trace for several outer passes. A null inner means the whole area inside the outer
  // trace is examined.
  int status = inner ? traceListAppendCopy(inner, &islands) : ST_OK;
  if (status == ST_OK) status = TraceUncutOffsetRegion(step.restDistance, step.simplifyLimit, outer, islands, &loops);
  for (TraceListNode *n : nodesOf(loops))
    if (status == ST_OK && n->trace) status = TraceUncutAddRestPass(1, step.restDistance, &n->trace, node);
  // Runs on failure as well, and releases whatever loops were not handed to the node.
  traceFreeList(&loops);
  traceFreeList(&islands);
  return status;
}

}  // namespace

// Works in two phases: all regions get their untrimmed passes first, then passes are cut against
// each other, since a crossing can only be found once both regions have theirs. Passing null for
// intersections makes the function use an array of its own; a caller's array is overwritten with
// the crossings found.
int TraceProfileBuildPasses(const MillTool *tool, double level, int side, double tolerance, double simplifyTolerance,
                            double stockAllowance, const double *cornerRadius, ElemArray *intersections,
                            double *outOffset, BsList regions) {
  if (!regions) return STATUS_ERR(ST_BAD_ARGS);
  ElemArray *roundArray = nullptr, *ownArray = nullptr;
  int status = ST_OK;
  if (cornerRadius) status = arrayCreateElem(int(sizeof(TraceIntersection)), 25, 25, &roundArray);
  if (status == ST_OK && !intersections) {
    status = arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &ownArray);
    intersections = ownArray;
  }
  const std::vector<TraceNest *> nodes = bslistRecords<TraceNest>(regions);
  for (TraceNest *w : nodes) {
    if (status != ST_OK) break;
    if (!w->trace) continue;
    double r = 0.0;
    if ((status = radiusAt(tool, w->trace, level, &r)) != ST_OK) break;
    // Written once per region that has a contour, so the caller ends up with the value of the last
    // one. A radius of 3 and an allowance of 0.5 give 3.5.
    if (outOffset) *outOffset = r + stockAllowance;
    Trace *clean = nullptr;
    if ((status = TraceOffsetTrimSelfLoops(w->trace, &clean)) != ST_OK) break;
    TraceList passes = nullptr;
    // Without a usable radius the cleaned contour itself becomes the pass, and the allowance is
    // not applied.
    if (r > kTiny) {
      status = TraceOffsetTrace(side, r + stockAllowance, tolerance, nullptr, clean, &passes);
      ringFree(&clean);
      for (TraceListNode *n : nodesOf(passes))
        if (status == ST_OK && n->trace) status = tidyPass(1e-6, &n->trace);
      dropEmptyNodes(&passes);
    } else {
      status = traceListAppendTrace(clean, &passes);
    }
    for (TraceListNode *n : nodesOf(passes)) {
      if (status != ST_OK) break;
      // Starting each pass near the contour's start keeps the seam in a comparable place from
      // contour to pass.
      status = traceSetStartNearestTo(w->trace, n->trace);
      traceSetZ(level, n->trace);
    }
    TraceList copies = nullptr;
    // The region keeps copies of the passes as they are before trimming and rounding; the
    // originals go into the sub-tree, where later steps change them.
    if (status == ST_OK && passes) status = traceListCopy(passes, &copies);
    if (status == ST_OK) bslistAppendList(copies, &w->traces);
    else traceFreeList(&copies);
    // Called even after an error, because it empties the list either way and nothing is leaked.
    // The earlier error takes precedence over its own.
    const int moved = moveIntoNest(&passes, &w->subTree);
    if (status == ST_OK) status = moved;
  }
  // Crossings of the first passes of different regions.
  if (status == ST_OK) status = arrayClearElem(intersections);
  for (size_t i = 0; i < nodes.size() && status == ST_OK; ++i)
    for (size_t j = i + 1; j < nodes.size() && status == ST_OK; ++j)
      for (TraceNest *a : bslistRecords<TraceNest>(nodes[i]->subTree))
        for (TraceNest *b : bslistRecords<TraceNest>(nodes[j]->subTree))
          if (status == ST_OK && a->trace && b->trace) status = traceIntersect(a->trace, b->trace, intersections);
  if (status == ST_OK && intersections->count > 0) {
    // Trimmed passes of every region, put in place once all are cut.
    std::vector<TraceList> trimmed(nodes.size(), nullptr);
    for (size_t i = 0; i < nodes.size() && status == ST_OK; ++i) {
      TraceNest *w = nodes[i];
      if (!w->trace) continue;
      double r = 0.0;
      if ((status = radiusAt(tool, w->trace, level, &r)) != ST_OK) break;
      for (TraceNest *pass : bslistRecords<TraceNest>(w->subTree))
        if (status == ST_OK && pass->trace) status = traceSplitAtIntersections(intersections, pass->trace, &trimmed[i]);
      // Splitting only cuts the passes at the crossings; this step decides which pieces survive. A
      // piece running too close to another region's contour is dropped, so a region can end with
      // no passes at all.
      if (status == ST_OK) status = keepClearPieces(tool, level, tolerance, r, regions, w, &trimmed[i]);
      for (TraceListNode *n : nodesOf(trimmed[i])) {
        if (status != ST_OK) break;
        traceSetZ(level, n->trace);
        status = traceSimplify(simplifyTolerance, nullptr, nullptr, n->trace);
      }
      if (status == ST_OK) status = roundList(cornerRadius, tolerance, roundArray, trimmed[i]);
    }
    // Visits all regions even after an error, so that each trimmed list is released. If an earlier
    // step failed, no sub-tree is replaced and the untrimmed passes stay.
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (status == ST_OK) {
        traceFreeTree(&nodes[i]->subTree);
        status = moveIntoNest(&trimmed[i], &nodes[i]->subTree);
      }
      traceFreeList(&trimmed[i]);
    }
  } else if (status == ST_OK) {
    for (TraceNest *w : nodes) {
      if (status != ST_OK) break;
      // Simplifying can be done inside the tree, but rounding works on a trace list, so only the
      // rounding case has to move the passes out and back.
      if (!cornerRadius) {
        for (TraceNest *pass : bslistRecords<TraceNest>(w->subTree))
          if (status == ST_OK && pass->trace)
            status = traceSimplify(simplifyTolerance, nullptr, nullptr, pass->trace);
        continue;
      }
      TraceList passes = nullptr;
      status = moveOutOfNest(&w->subTree, &passes);
      for (TraceListNode *n : nodesOf(passes))
        if (status == ST_OK) status = traceSimplify(simplifyTolerance, nullptr, nullptr, n->trace);
      if (status == ST_OK) status = roundList(cornerRadius, tolerance, roundArray, passes);
      // Simplifying and rounding have edited the points since the start was first placed, so it is
      // placed again.
      for (TraceListNode *n : nodesOf(passes))
        if (status == ST_OK && w->trace) status = traceSetStartNearestTo(w->trace, n->trace);
      const int moved = moveIntoNest(&passes, &w->subTree);
      if (status == ST_OK) status = moved;
    }
  }
  arrayFree(roundArray);
  arrayFree(ownArray);
  return status;
}

// The step is passed by value, so the counters advance along one branch of the tree and sibling
// branches do not affect each other. Each call makes one level below step.node and recurses into
// the nodes it created, until both counters reach their limits or the offset yields nothing more.
int TraceProfileBuildRegionPasses(TraceProfileStep step) {
  TraceNest *n = step.node;
  if (!n) return STATUS_ERR(ST_BAD_ARGS);
  double distance = 0.0;
  // Finish levels come first, and the rough counter is not touched until they are used up.
  // Counters are raised before the test, so a limit of 3 starting from 0 gives two levels: with
  // both limits at 3 there are two finish levels, two rough levels, then the recursion stops.
  if (++step.finishCount < step.finishLimit) {
    distance = step.finishStep;
  } else if (++step.roughCount < step.roughLimit) {
    distance = step.roughStep;
  } else {
    return ST_OK;
  }
  if (!n->trace) return ST_OK;
  Trace *clean = nullptr;
  int status = TraceOffsetTrimSelfLoops(n->trace, &clean);
  if (status != ST_OK) return status;
  TraceList passes = nullptr;
  if (distance > kTiny) {
    status = TraceOffsetTrace(step.side, distance, step.tolerance, step.simplifyLimit, clean, &passes);
    ringFree(&clean);
  } else {
    status = traceListAppendTrace(clean, &passes);
  }
  if (status != ST_OK) {
    traceFreeList(&passes);
    return status;
  }
  if (!passes) {
    // The offset left nothing, so this branch ends here. Whatever the node's trace encloses is
    // checked for rest material with no inner boundary.
    if (step.rest) status = addRestBetween(step, n->trace, nullptr, n);
    return status;
  }
  ElemArray *ownArray = nullptr;
  ElemArray *array = step.intersections;
  // The array is needed only until this level's passes are finished. It is freed before the
  // recursion, so a deeper call makes its own or clears the caller's shared one without harm.
  if (!array) {
    if ((status = arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &ownArray)) != ST_OK) {
      traceFreeList(&passes);
      return status;
    }
    array = ownArray;
  }
  // The new passes are tested against the first passes of all regions, the node's own included.
  status = arrayClearElem(array);
  for (TraceListNode *p : nodesOf(passes))
    for (TraceNest *region : bslistRecords<TraceNest>(step.regions))
      for (TraceNest *first : bslistRecords<TraceNest>(region->subTree))
        if (status == ST_OK && p->trace && first->trace) status = traceIntersect(p->trace, first->trace, array);
  Trace *inner = nullptr;
  // A second cleaned copy is needed because the first was either freed after the offset or became
  // the pass itself. It bounds the rest areas between this level and the new one.
  if (status == ST_OK) status = TraceOffsetTrimSelfLoops(n->trace, &inner);
  TraceList children = nullptr;
  if (status == ST_OK && array->count > 0) {
    for (TraceListNode *p : nodesOf(passes)) {
      if (status != ST_OK) break;
      TraceList pieces = nullptr;
      status = traceSplitAtIntersections(array, p->trace, &pieces);
      // No region is skipped here, so a piece must also clear the contour its own branch started
      // from.
      if (status == ST_OK)
        status = keepClearPieces(&step.tool, step.level, step.tolerance, 0.0, step.regions, nullptr, &pieces);
      if (status == ST_OK && step.rest)
        for (TraceListNode *piece : nodesOf(pieces))
          if (status == ST_OK) status = addRestBetween(step, piece->trace, inner, n);
      bslistAppendList(pieces, &children);
    }
    traceFreeList(&passes);
    // Rounding is handed the same array, so it waits until all passes have been split by the
    // crossings stored there.
    if (status == ST_OK) status = roundList(step.cornerRadius, step.tolerance, array, children);
  } else if (status == ST_OK) {
    status = roundList(step.cornerRadius, step.tolerance, array, passes);
    if (status == ST_OK && step.rest)
      for (TraceListNode *p : nodesOf(passes))
        if (status == ST_OK) status = addRestBetween(step, p->trace, inner, n);
    children = passes;
    passes = nullptr;
  }
  ringFree(&inner);
  traceFreeList(&passes);
  arrayFree(ownArray);
  if (status != ST_OK) {
    traceFreeList(&children);
    return status;
  }
  BsList made = nullptr;
  status = moveIntoNest(&children, &made);
  // The new nodes are noted before they are joined to the children, so the recursion visits only
  // them and not children that were there already. Joining happens even if the move failed
  // part-way, which leaves the tree owning what was made.
  const std::vector<TraceNest *> next = bslistRecords<TraceNest>(made);
  bslistAppendList(made, &n->children);
  for (TraceNest *child : next) {
    if (status != ST_OK) break;
    // Only this call's copy changes; the counters keep this level's values for each child.
    step.node = child;
    status = TraceProfileBuildRegionPasses(step);
  }
  return status;
}

namespace {

// Goes from the top down, so a pass has its final start before its own children are aligned to it.
void reseamChildren(TraceNest *parent) {
  for (TraceNest *child : bslistRecords<TraceNest>(parent->children)) {
    if (parent->trace && child->trace) traceSetStartNearestTo(parent->trace, child->trace);
    reseamChildren(child);
  }
}

// Returns 0 and leaves *end unwritten when there is no group yet, or the last group has no usable
// last trace.
int lastEnd(BsList groups, Point3 *end) {
  if (!groups) return 0;
  auto *group = static_cast<TraceGroup *>(groups)->prev;
  if (!group->traces) return 0;
  auto *node = static_cast<TraceListNode *>(group->traces)->prev;
  if (!node->trace || !node->trace->used) return 0;
  const TracePoint *p = rec(firstNode(node->trace)->prev);
  *end = Point3{p->x, p->y, p->z};
  return 1;
}

int newGroup(BsList *groups) {
  auto *group = static_cast<TraceGroup *>(std::calloc(1, sizeof(TraceGroup)));
  if (!group) return STATUS_ERR(ST_NO_MEMORY);
  return bslistAppend(group, groups);
}

// Head's prev is the tail of the circular list. Requires a non-empty list.
TraceGroup *lastGroup(BsList groups) { return static_cast<TraceGroup *>(groups)->prev; }

// Children before their parent; each pass joins the last group by a link when it starts close
// to where that group ends.
int emitPasses(TraceNest *node, double linkStep, BsList *groups) {
  // The recursion hands over the same group list, so a parent can be linked to the last pass of
  // its deepest descendants.
  for (TraceNest *child : bslistRecords<TraceNest>(node->children)) {
    const int status = emitPasses(child, linkStep, groups);
    if (status != ST_OK) return status;
  }
  if (!node->trace || !node->trace->used) return ST_OK;
  const TracePoint *s = rec(firstNode(node->trace));
  const Point3 start{s->x, s->y, s->z};
  Point3 end{};
  int status = ST_OK;
  // Only the XY gap counts. With a linkStep of 4, a pass starting up to 6 away is linked by a
  // straight line; one further off opens a new group. The very first pass opens a group as well,
  // since lastEnd finds nothing.
  if (lastEnd(*groups, &end) && std::hypot(end.x - start.x, end.y - start.y) <= 1.5 * linkStep) {
    TraceList link = nullptr;
    if ((status = traceListCreateLine(&end, &start, &link, nullptr)) != ST_OK) return status;
    static_cast<TraceListNode *>(link)->motionType = TRACE_PROFILE_LINK;
    bslistAppendList(link, &lastGroup(*groups)->traces);
  } else if ((status = newGroup(groups)) != ST_OK) {
    return status;
  }
  TraceListNode *pass = nullptr;
  if ((status = traceListCreateNode(node->trace, &pass)) != ST_OK) return status;
  if (node->restLoops) {
    // The attachment takes the rest passes over from the node.
    if ((status = TraceUncutAttachRestPasses(node->restLoops, node->trace)) != ST_OK) {
      std::free(pass);
      return status;
    }
    node->restLoops = nullptr;
  }
  pass->motionType = TRACE_PROFILE_PASS;
  bslistAppend(pass, &lastGroup(*groups)->traces);
  // The group's node holds the trace now; leaving the pointer here would make two owners.
  node->trace = nullptr;
  return ST_OK;
}

}  // namespace

// Orientation is settled before the starts are aligned, and both before emission, because linking
// compares the actual start and end points. Afterwards the tree nodes no longer hold the emitted
// traces. A null region is accepted as nothing to do.
int TraceProfileOrientTree(int orientType, double linkStep, TraceNest *region) {
  if (!region) return ST_OK;
  TraceOffsetOrientTree(orientType, 0, region->subTree);
  for (TraceNest *root : bslistRecords<TraceNest>(region->subTree)) reseamChildren(root);
  int status = ST_OK;
  // Each root fills its own group list, so no link is drawn between passes of different roots.
  for (TraceNest *root : bslistRecords<TraceNest>(region->subTree))
    if (status == ST_OK) status = emitPasses(root, linkStep, &root->groups);
  for (TraceNest *root : bslistRecords<TraceNest>(region->subTree)) {
    // Done after a failure too, so the groups already made belong to the region. The root's
    // pointer is cleared because the region's list now holds them.
    bslistAppendList(root->groups, &region->groups);
    root->groups = nullptr;
  }
  return status;
}

// Tests two sample points of a, not its whole length. A missing trace counts as not too close.
int TraceProfileIsTooClose(double distance, const Trace *a, const Trace *b) {
  if (!a || !b || !a->used) return 0;
  Point3 point{}, tangent{};
  // Type 1 is the end of the move. For an entry that is the pass's start, which lies at the limit
  // distance itself; the strict comparison with kZero keeps such a tie from rejecting the move.
  for (const int type : {2, 1}) {
    traceGetEndFrame(type, a, &point, &tangent);
    double d = 1e10;
    traceGetClosestPointXY(&point, b, nullptr, &d, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (d + kZero < distance) return 1;
  }
  return 0;
}

namespace {

// A vector with no XY part comes back unnormalized with length 0, so callers must check the length
// before using the direction.
Point3 flatUnit(Point3 v, double *length) {
  v.z = 0.0;
  *length = std::hypot(v.x, v.y);
  if (*length > 0.0) {
    v.x /= *length;
    v.y /= *length;
  }
  return v;
}

// The XY normal of the tangent turned away from the contour, the axis N x T and the distance
// from the point to the contour (0 without a contour).
void frameAt(const Point3 &p, const Point3 &t, const Trace *contour, Point3 *n, Point3 *axis, double *distance) {
  *n = Point3{-t.y, t.x, 0.0};
  *distance = 0.0;
  if (contour && contour->used) {
    Point3 c{};
    double d = 1e10;
    if (traceGetClosestPointXY(&p, contour, &c, &d, nullptr, nullptr, nullptr, nullptr, nullptr) == ST_OK) {
      *distance = d;
      // The dot product is negative when the normal points towards the contour. For t = (1,0,0)
      // with the contour below, n stays (0,1,0) and the axis is (0,0,-1); with the contour above,
      // both flip. The same positive angle therefore turns a move to the other hand when the
      // contour changes sides.
      if (n->x * (p.x - c.x) + n->y * (p.y - c.y) < 0.0) *n = Point3{-n->x, -n->y, 0.0};
    }
  }
  *axis = Point3{n->y * t.z - n->z * t.y, n->z * t.x - n->x * t.z, n->x * t.y - n->y * t.x};
}

// Angles at or below kTiny, negative ones included, return the vector unchanged.
Point3 turned(const Point3 &v, const Point3 &axis, double degrees) {
  if (!(degrees > kTiny)) return v;
  Point3 out{};
  bsRotatePoint(&v, &axis, degrees * kDegree, &out);
  return out;
}

Point3 along(const Point3 &p, const Point3 &d, double length) {
  return Point3{p.x + length * d.x, p.y + length * d.y, p.z + length * d.z};
}

// The quarter circle of radius r that ends at p, tangent to t there, its centre at p + r n.
int quarterArc(const Point3 &p, const Point3 &t, const Point3 &n, double r, bool reversed, Trace **out) {
  // For p = (0,0), t = (1,0), n = (0,1) and r = 2 the centre is (0,2) and b is (-2,2). The chord's
  // midpoint (-1,1) is pushed out from the centre to radius 2, giving the middle point
  // (-1.41,0.59). The radius must be positive, or the division by l fails.
  const Point3 centre = along(p, n, r);
  const Point3 b = along(centre, t, -r);
  const Point3 half{(p.x + b.x) / 2.0 - centre.x, (p.y + b.y) / 2.0 - centre.y, 0.0};
  const double l = std::hypot(half.x, half.y);
  const Point3 mid{centre.x + r * half.x / l, centre.y + r * half.y / l, p.z};
  // The reversed form runs from p to b, as an exit needs; an entry runs from b to p.
  return reversed ? traceCreateArc3Points(&p, &mid, &b, out) : traceCreateArc3Points(&b, &mid, &p, out);
}

int lineTrace(const Point3 &a, const Point3 &b, Trace **out) {
  TraceList list = nullptr;
  const int status = traceListCreateLine(&a, &b, &list, nullptr);
  if (status != ST_OK) return status;
  auto *node = static_cast<TraceListNode *>(list);
  *out = node->trace;
  // Detached first, so that freeing the temporary list does not free the returned trace.
  node->trace = nullptr;
  traceFreeList(&list);
  return ST_OK;
}

// Puts the move at the head or the tail of the group unless the check finds it too close to
// the contour; the move is taken over either way.
int placeMove(Trace *move, int32_t code, bool atHead, int check, double distance, const Trace *contour,
              TraceGroup *group) {
  // A dropped move still reports ST_OK. The caller then reads the group's head or tail again, so
  // an extension attaches to whatever trace is there.
  if (check && contour && TraceProfileIsTooClose(distance, move, contour)) {
    ringFree(&move);
    return ST_OK;
  }
  TraceListNode *node = nullptr;
  const int status = traceListCreateNode(move, &node);
  if (status != ST_OK) {
    ringFree(&move);
    return status;
  }
  node->motionType = code;
  return atHead ? bslistInsertHead(node, &group->traces) : bslistAppend(node, &group->traces);
}

const Trace *headTrace(const TraceGroup *g) {
  return g->traces ? static_cast<const TraceListNode *>(g->traces)->trace : nullptr;
}

const Trace *tailTrace(const TraceGroup *g) {
  return g->traces ? static_cast<const TraceListNode *>(g->traces)->prev->trace : nullptr;
}

// Returns ST_FAILURE when the group has no first trace or its start has no XY direction; the
// caller takes that as a group to leave alone. Otherwise *groupDistance receives the distance from
// the pass's start to the contour, the limit for the closeness checks of the entry and the exit.
int addEntry(int check, const EntryExit &e, const Trace *contour, TraceGroup *group, double *groupDistance) {
  const Trace *first = headTrace(group);
  if (!first || !first->used) return ST_FAILURE;
  Point3 p{}, tangent{};
  traceGetEndFrame(0, first, &p, &tangent);
  double length = 0.0;
  const Point3 t = flatUnit(tangent, &length);
  if (length < kTiny) return ST_FAILURE;
  Point3 n{}, axis{};
  double d = 0.0;
  frameAt(p, t, contour, &n, &axis, &d);
  *groupDistance = d;
  Trace *move = nullptr;
  int32_t code = 0;
  int status = ST_OK;
  if (e.entryKind == KIND_LINE) {
    if (e.entryLength > kTiny) {
      const Point3 dir = turned(t, axis, e.entryAngle);
      // The line is laid out backwards from the pass's start, so it ends exactly there.
      status = lineTrace(along(p, dir, -e.entryLength), p, &move);
      code = TRACE_PROFILE_LINE_ENTRY;
    }
  } else if (e.entryKind == KIND_ARC) {
    if (e.entryRadius > kTiny) {
      status = quarterArc(p, t, n, e.entryRadius, false, &move);
      if (status == ST_OK) TraceArcFitDrawTraceDefault(move);
      code = TRACE_PROFILE_ARC_ENTRY;
    }
  } else {
    return ST_OK;
  }
  if (status != ST_OK) return status;
  if (move && (status = placeMove(move, code, true, check, d, contour, group)) != ST_OK) return status;
  if (e.extensionKind != EXTENSION_LINES || !(e.entryExtensionLength > kTiny)) return ST_OK;
  // The head is read again because the entry move may now be the first trace. The extension goes
  // in front of it and ends where it starts, so it is cut first.
  Point3 s{}, startTangent{};
  traceGetEndFrame(0, headTrace(group), &s, &startTangent);
  const Point3 dir = turned(flatUnit(startTangent, &length), axis, -e.entryExtensionAngle);
  if (length < kTiny) return ST_OK;
  if ((status = lineTrace(along(s, dir, -e.entryExtensionLength), s, &move)) != ST_OK) return status;
  TraceArcFitDrawTraceDefault(move);
  return placeMove(move, TRACE_PROFILE_ENTRY_EXTENSION, true, check, d, contour, group);
}

// Mirrors addEntry at the tail of the group. The limit d is the one measured at the entry; the
// distance found at the exit point is discarded.
int addExit(int check, const EntryExit &e, const Trace *contour, double d, TraceGroup *group) {
  const Trace *last = tailTrace(group);
  if (!last || !last->used) return ST_OK;
  Point3 p{}, tangent{};
  traceGetEndFrame(1, last, &p, &tangent);
  double length = 0.0;
  // The tangent is negated so that the backward layout used for entries yields a move that leaves
  // the pass forwards: subtracting a length along t goes on in the cutting direction.
  const Point3 t = flatUnit(Point3{-tangent.x, -tangent.y, 0.0}, &length);
  if (length < kTiny) return ST_OK;
  Point3 n{}, axis{};
  double unused = 0.0;
  frameAt(p, t, contour, &n, &axis, &unused);
  Trace *move = nullptr;
  int32_t code = 0;
  int status = ST_OK;
  if (e.exitKind == KIND_LINE) {
    if (e.exitLength > kTiny) {
      const Point3 dir = turned(t, axis, e.exitAngle);
      status = lineTrace(p, along(p, dir, -e.exitLength), &move);
      code = TRACE_PROFILE_LINE_EXIT;
    }
  } else if (e.exitKind == KIND_ARC) {
    if (e.exitRadius > kTiny) {
      status = quarterArc(p, t, n, e.exitRadius, true, &move);
      code = TRACE_PROFILE_ARC_EXIT;
    }
  } else {
    return ST_OK;
  }
  if (status != ST_OK) return status;
  if (move) {
    TraceArcFitDrawTraceDefault(move);
    if ((status = placeMove(move, code, false, check, d, contour, group)) != ST_OK) return status;
  }
  if (e.extensionKind != EXTENSION_LINES || !(e.exitExtensionLength > kTiny)) return ST_OK;
  // Here the tangent is used as it is, because the extension simply carries on from the end of the
  // current last trace.
  Point3 s{}, endTangent{};
  traceGetEndFrame(1, tailTrace(group), &s, &endTangent);
  const Point3 dir = turned(flatUnit(endTangent, &length), axis, -e.exitExtensionAngle);
  if (length < kTiny) return ST_OK;
  if ((status = lineTrace(s, along(s, dir, e.exitExtensionLength), &move)) != ST_OK) return status;
  TraceArcFitDrawTraceDefault(move);
  return placeMove(move, TRACE_PROFILE_EXIT_EXTENSION, false, check, d, contour, group);
}

}  // namespace

// Needs the groups that TraceProfileOrientTree makes; without them it returns ST_OK before looking
// at params. On an error it stops at once, and groups handled earlier keep their new moves.
int TraceProfileAddEntryExit(int check, const MillEngRetParams *params, TraceNest *region) {
  if (!region || !region->groups) return ST_OK;
  if (!params) return STATUS_ERR(ST_BAD_ARGS);
  const EntryExit e = readEntryExit(params);
  for (TraceGroup *group : bslistRecords<TraceGroup>(region->groups)) {
    double d = 0.0;
    int status = addEntry(check, e, region->trace, group, &d);
    // A group without a usable start gets neither an entry nor an exit, and the others are still
    // processed.
    if (status == ST_FAILURE) continue;
    if (status == ST_OK) status = addExit(check, e, region->trace, d, group);
    if (status != ST_OK) return status;
  }
  return ST_OK;
}
