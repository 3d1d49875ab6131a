// Horizontal finishing passes: the level sections of the part chained into trees that run down a
// wall level by level, ordered, linked over the part where passes meet, flat areas cleared, and
// written with leads where the tool arrives and leaves.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/array.h"
#include "core/geom.h"
#include "core/ring.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "machining/cls.h"
#include "machining/mop.h"
#include "milling/SBUFFScan.h"
#include "milling/TAHOffset.h"
#include "milling/TAHScan.h"
#include "milling/path.h"
#include "milling/pathoutput.h"
#include "milling/taftrace.h"
#include "trace/TraceOffset.h"
#include "trace/TraceOffset_passes.h"
#include "trace/TracePocketing.h"
#include "trace/trace.h"
#include "trace/trace_arc.h"
#include "trace/trace_intersect.h"
#include "trace/trace_join.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/trace_transform.h"
#include "trace/tracenest.h"

namespace {

// Heights differing by no more than this count as one level. The limit is so tight that 12.5 and
// 12.500001 are two different levels, so a loop is matched to its level record by practically
// identical numbers.
constexpr double kSameHeight = 1e-14;
// Largest XY gap at which a pass and a loop still count as joined. passEndsAt and passStartsAt use
// it to decide whether a lead can be left out; height plays no part in that test.
constexpr double kMeet = 1e-6;
// Codes stored in a pass's motionType. Code 0 is a plain pass, which writePass handles on its own
// path; these three are turned into a motion type before the trace is written.
constexpr int kCodeLink = 102;
constexpr int kCodeLineLead = 111;
constexpr int kCodeArcLead = 112;

// Reads a value out of the raw block by copying bytes, so the position need not be aligned for T.
// The offset is 8 more than the index into body: offset 32 reads from body + 24.
template <typename T, typename Block>
T field(const Block *block, size_t offset) {
  T value{};
  std::memcpy(&value, block->body + (offset - 8), sizeof(T));
  return value;
}

// A tapered tool counts with its topRadius. The result sets the margin of the section box, the
// step-over on flat areas and, doubled, the longest gap that is linked over the part.
double effectiveRadius(const MillTool *tool) { return tool->taperAngle > 0 ? tool->topRadius : tool->radius; }

Point3 pointOf(const TracePoint *p) { return Point3{p->x, p->y, p->z}; }
double distXY(const Point3 &a, const Point3 &b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Must hold before startOf or endOf is called, as both follow trace->used without testing it.
bool hasPoints(const Trace *trace) { return trace && trace->used; }
Point3 startOf(const Trace *trace) {
  return pointOf(static_cast<const TracePoint *>(static_cast<const RingNode *>(trace->used)->data));
}
// The points form a circular ring, so the node before the first one is the last one and no walk is
// needed.
Point3 endOf(const Trace *trace) {
  return pointOf(static_cast<const TracePoint *>(static_cast<const RingNode *>(trace->used)->prev->data));
}

// The sign is dropped, so loops of either direction compare by size alone. A missing node or trace
// counts as area 0.
double areaOf(const TraceNest *node) {
  double area = 0.0;
  if (node && node->trace) traceGetArea(node->trace, &area);
  return std::fabs(area);
}

// Stores the trace pointer without copying the points, so several nodes can refer to the same
// trace. Returns null when no record can be had.
TraceNest *newNode(Trace *trace) {
  auto *node = bslistNewRecord<TraceNest>();
  if (node) node->trace = trace;
  return node;
}

TraceNest *firstChild(const TraceNest *node) { return static_cast<TraceNest *>(node->children); }

// Null both when the node has no groups and when its first group is empty. The lead decisions
// treat the two cases differently, so they test node->groups separately.
TraceListNode *firstPassOf(const TraceNest *node) {
  auto *group = static_cast<TraceGroup *>(node->groups);
  return group ? static_cast<TraceListNode *>(group->traces) : nullptr;
}
// Group and pass lists are circular as well: prev of the head is the last group, and prev of that
// group's head is its last pass.
TraceListNode *lastPassOf(const TraceNest *node) {
  auto *group = static_cast<TraceGroup *>(node->groups);
  if (!group) return nullptr;
  auto *passes = static_cast<TraceListNode *>(group->prev->traces);
  return passes ? passes->prev : nullptr;
}

// Appends a pass with its code to the group.
int addPass(Trace *trace, int code, TraceGroup *group) {
  TraceListNode *node = nullptr;
  // If this fails the trace has not been taken over, and the caller still has to free it.
  const int status = traceListCreateNode(trace, &node);
  if (status != ST_OK) return STATUS_ERR(ST_NO_MEMORY);
  node->motionType = code;
  bslistAppend(node, &group->traces);
  return ST_OK;
}

// The group is in the list before it is handed out, so it is released together with that list; out
// is merely a reference for filling it.
int newGroup(BsList *groups, TraceGroup **out) {
  auto *group = bslistNewRecord<TraceGroup>();
  if (!group) return STATUS_ERR(ST_NO_MEMORY);
  bslistAppend(group, groups);
  *out = group;
  return ST_OK;
}

int appendPoint(const Point3 &p, Trace *trace) {
  TracePoint point{};
  point.x = p.x;
  point.y = p.y;
  point.z = p.z;
  return ringAppend(trace, &point);
}

// One pass: linked from the list's last position, written with the motion of its code.
int writePass(double clearanceZ, const TraceListNode *pass, ClsList *cl) {
  if (!pass || !hasPoints(pass->trace)) return ST_OK;
  // Plain passes leave both the approach and the motion to pathoutputWritePass. Coded passes get
  // their link move and motion type below.
  if (pass->motionType == 0) return pathoutputWritePass(clearanceZ, pass->trace, cl);
  Point3 last{}, direction{};
  int status = ST_OK;
  // A link move needs a position to come from. With an empty list, or when no end direction can be
  // read, the pass is written without one and this is not treated as an error.
  if (cl->records && clsGetEndDirection(cl, nullptr, &last, &direction) == ST_OK) {
    const Point3 start = startOf(pass->trace);
    status = pathoutputAddLinkMove(&last, &start, clearanceZ, cl);
  }
  // Preset, so that a code which sets no motion is still written as a cut.
  int motion = MOTION_CUT;
  clsMotionTypeFromPointCode(pass->motionType, &motion);
  if (status == ST_OK) status = clsAddMotion(motion, cl);
  if (status == ST_OK) status = pathoutputWriteTrace(pass->trace, nullptr, nullptr, cl);
  return status;
}

int writeGroups(double clearanceZ, const TraceNest *node, ClsList *cl) {
  int status = ST_OK;
  // The list walk is not broken off on failure. The first bad status turns the remaining callbacks
  // into no-ops and is the one returned; the other walks over lists in this code work the same
  // way.
  bslistForEach<TraceGroup>(node->groups, [&](TraceGroup *group) {
    bslistForEach<TraceListNode>(group->traces, [&](TraceListNode *pass) {
      if (status == ST_OK) status = writePass(clearanceZ, pass, cl);
    });
  });
  return status;
}

// The lowest and highest start heights of the tree's loops.
void treeHeights(const TraceNest *node, double *lowest, double *highest) {
  // The start point stands for the whole loop, which is enough for loops that lie on one level.
  // Nodes without points are passed over, but their children still count.
  if (hasPoints(node->trace)) {
    const double z = startOf(node->trace).z;
    *lowest = std::min(*lowest, z);
    *highest = std::max(*highest, z);
  }
  bslistForEach<TraceNest>(node->children, [&](TraceNest *child) { treeHeights(child, lowest, highest); });
}

// Every node of the trees, parents before children.
[[maybe_unused]] void collectNodes(BsList trees, std::vector<TraceNest *> *out) {
  bslistForEach<TraceNest>(trees, [&](TraceNest *node) {
    out->push_back(node);
    collectNodes(node->children, out);
  });
}

}  // namespace

TAHScanFinishSettings TAHScanReadFinishSettings(const MillCutParams *cut, const MillEngRetParams *engRet) {
  // Value-initialised, so a missing block leaves its settings at zero. A zero entry or exit kind
  // then means that writeLead writes no lead.
  TAHScanFinishSettings s{};
  if (cut) {
    s.cutDirection = field<int32_t>(cut, 32);
    s.flatAreas = field<int32_t>(cut, 360);
  }
  if (engRet) {
    s.entryKind = field<int32_t>(engRet, 4);
    s.exitKind = field<int32_t>(engRet, 72);
    // The distance sits at a different place for kind 4, the straight lead, than for the others.
    // It is also read for kinds without a lead, where writeLead ignores it.
    s.leadInDistance = field<double>(engRet, s.entryKind == 4 ? 16 : 32);
    s.leadOutDistance = field<double>(engRet, s.exitKind == 4 ? 88 : 104);
    s.rampKind = field<int32_t>(engRet, 144);
    s.rampDepth = field<double>(engRet, 160);
    s.rampLegLength = field<double>(engRet, 168);
    // Kept in degrees here; TAHScanFinishingPasses converts it to radians when it passes it on.
    s.rampAngle = field<double>(engRet, 176);
    s.rampHelixRadius = field<double>(engRet, 184);
    s.retractEachLevel = field<int32_t>(engRet, 376);
  }
  return s;
}

// Gives 1 for a strictly larger first area and 0 otherwise, so equal areas count as in order
// whichever comes first.
int TAHScanCompareArea(void *a, void *b) {
  return areaOf(static_cast<TraceNest *>(a)) > areaOf(static_cast<TraceNest *>(b)) ? 1 : 0;
}

// Hangs each node of this level under the node of the previous level it continues, as a child.
// Nodes that neither lie inside nor enclose one of the previous nodes stay in thisLevel, and the
// caller turns them into new trees.
int TAHScanRelateLevels(BsList *thisLevel, BsList *previous) {
  if (!thisLevel || !previous) return STATUS_ERR(ST_NULL_REF);
  const auto nodes = bslistRecords<TraceNest>(*thisLevel);
  const auto before = bslistRecords<TraceNest>(*previous);
  std::vector<std::pair<TraceNest *, TraceNest *>> moves;
  for (TraceNest *a : nodes) {
    const double areaA = areaOf(a);
    TraceNest *container = nullptr, *contained = nullptr;
    for (TraceNest *b : before) {
      int inside = 0, holds = 0;
      int status = tracenestCompareNodes(a, b, &inside);
      if (status == ST_OK && inside != 1) status = tracenestCompareNodes(b, a, &holds);
      if (status != ST_OK) return status;
      // Of several enclosing loops the smallest is kept, and of several enclosed loops the
      // largest. Both are the nearest neighbours in a nest, not just any relative.
      if (inside == 1 && (!container || areaOf(b) < areaOf(container))) container = b;
      if (holds == 1 && (!contained || areaOf(b) > areaOf(contained))) contained = b;
    }
    TraceNest *parent = container ? container : contained;
    if (container && contained) {
      // With candidates on both sides the closer area wins. For area 100 with a container of 130
      // and a contained loop of 90 the differences are 30 and 10, so the contained loop becomes
      // the parent. A tie also goes to the contained loop.
      parent = std::fabs(areaOf(container) - areaA) < std::fabs(areaOf(contained) - areaA) ? container : contained;
    }
    if (parent) moves.emplace_back(a, parent);
  }
  // Moves are applied after all comparisons are done, so an error during comparing returns with
  // both levels as they were.
  for (auto &[a, parent] : moves) {
    bslistUnlink(a, thisLevel);
    bslistAppend(a, &parent->children);
  }
  // The first child is taken as the continuation of the wall by linking, comparing and writing.
  // Among several children the one closest in area is therefore moved to the head: under a node of
  // area 100, children of 40 and 95 end up with 95 first.
  for (TraceNest *b : before) {
    if (bslistCount(b->children) < 2) continue;
    const double area = areaOf(b);
    TraceNest *closest = nullptr;
    for (TraceNest *child : bslistRecords<TraceNest>(b->children))
      if (!closest || std::fabs(areaOf(child) - area) < std::fabs(areaOf(closest) - area)) closest = child;
    bslistUnlink(closest, &b->children);
    bslistInsertHead(closest, &b->children);
  }
  return ST_OK;
}

// Walks the levels in list order and ties each one to the level before it. Closed loops go into
// trees, open ones into open. On failure, what is already in the two lists stays there for the
// caller to free.
int TAHScanBuildTrees(BsList levels, BsList *trees, BsList *open) {
  if (!trees || !open) return STATUS_ERR(ST_BAD_ARGS);
  std::vector<TraceNest *> previous;
  bool started = false;
  for (PassRecord *level : bslistRecords<PassRecord>(levels)) {
    BsList current = nullptr;
    std::vector<TraceNest *> made;
    for (TraceListNode *section : bslistRecords<TraceListNode>(level->loops)) {
      if (!hasPoints(section->trace)) continue;
      // The node of a closed loop shares its trace with the level's list, where the section stays.
      // The levels must therefore outlast the trees, and reversing a loop through its node also
      // changes it in the level.
      TraceNest *node = newNode(section->trace);
      if (!node) {
        traceFreeNestTree(&current);
        return STATUS_ERR(ST_NO_MEMORY);
      }
      if (!traceIsClosedXY(section->trace)) {
        // Open sections leave the level; their node owns them.
        bslistUnlink(section, &level->loops);
        bslistAppend(section, &node->traces);
        bslistAppend(node, open);
        continue;
      }
      made.push_back(node);
      bslistAppend(node, &current);
    }
    // A level without closed loops breaks the chain: with previous emptied, the next level that
    // has loops starts new trees instead of being related across the gap.
    if (!current) {
      previous.clear();
      continue;
    }
    if (!started || previous.empty()) {
      started = true;
      previous = made;
      bslistAppendList(current, trees);
      continue;
    }
    // Stand-ins for the previous level's nodes, related to this level's, then dissolved.
    BsList copies = nullptr;
    // The real nodes already hang in the trees, and a record's links serve one list at a time.
    // Copies sharing their traces can be sorted and related without disturbing the trees; the
    // pairs tell which node each copy stands for.
    std::vector<std::pair<TraceNest *, TraceNest *>> standIns;
    for (TraceNest *node : previous) {
      TraceNest *copy = newNode(node->trace);
      if (!copy) {
        traceFreeNestTree(&copies);
        traceFreeNestTree(&current);
        return STATUS_ERR(ST_NO_MEMORY);
      }
      standIns.emplace_back(copy, node);
      bslistAppend(copy, &copies);
    }
    int status = bslistSort(TAHScanCompareArea, &copies);
    if (status == ST_OK) status = bslistSort(TAHScanCompareArea, &current);
    if (status == ST_OK) status = TAHScanRelateLevels(&current, &copies);
    // Runs before the status is checked. Children found by a copy pass to the real node, and the
    // copy's pointer is cleared so that freeing the copies does not free those children.
    for (auto &[copy, node] : standIns) {
      if (copy->children) bslistAppendList(copy->children, &node->children);
      copy->children = nullptr;
    }
    traceFreeNestTree(&copies);
    if (status != ST_OK) {
      traceFreeNestTree(&current);
      return status;
    }
    // What is left found no relative on the previous level and starts trees of its own, for
    // instance where a second peak begins.
    if (current) bslistAppendList(current, trees);
    // Taken from made and not from current, because related nodes have left current by now.
    previous = made;
  }
  return ST_OK;
}

// A tree without any points leaves lowest at DBL_MAX and highest at -DBL_MAX, so callers must not
// take the results for real heights in that case.
int TAHScanTreeHeights(const TraceNest *tree, double *lowest, double *highest) {
  if (!tree || !lowest || !highest) return STATUS_ERR(ST_BAD_ARGS);
  *lowest = DBL_MAX;
  *highest = -DBL_MAX;
  treeHeights(tree, lowest, highest);
  return ST_OK;
}

// Sort rule for trees. Nested trees are ordered by the direction of their loops, others by height.
// It reads the directions the loops have after clean-up, so the sort has to run before
// TraceOffsetOrientTree changes them.
int TAHScanCompareTrees(void *pa, void *pb) {
  struct Ends {
    TraceNest *outer, *inner;
    double highest;
  };
  auto endsOf = [](TraceNest *top) {
    // Follows first children to the far end of the chain. Side branches are not considered.
    TraceNest *deepest = top;
    while (deepest->children && firstChild(deepest)->trace) deepest = firstChild(deepest);
    BBox topBox{}, deepBox{};
    traceGetBBox(top->trace, &topBox);
    traceGetBBox(deepest->trace, &deepBox);
    int inside = 0;
    bsBoxContainsBoxXY(&deepBox, &topBox, &inside);
    // A wall can widen or narrow on its way down, so the box test decides which end of the chain
    // is the outer loop and which the inner one.
    Ends e{inside ? top : deepest, inside ? deepest : top, -DBL_MAX};
    for (TraceNest *n : {e.outer, e.inner})
      if (hasPoints(n->trace)) e.highest = std::max(e.highest, startOf(n->trace).z);
    return e;
  };
  auto clockwise = [](const TraceNest *n) {
    int o = 0;
    traceGetOrientation(n->trace, &o);
    return o == -1;
  };
  const Ends a = endsOf(static_cast<TraceNest *>(pa)), b = endsOf(static_cast<TraceNest *>(pb));
  int relation = 0;
  tracenestCompareNodes(a.outer, b.inner, &relation);
  // Tree a lies within the innermost loop of b. The result is 1 when neither loop is clockwise.
  // With one clockwise loop both this branch and the mirrored one below return 0, so such a pair
  // counts as equal in either order.
  if (relation == 1) return clockwise(a.outer) || clockwise(b.inner) ? 0 : 1;
  relation = 0;
  tracenestCompareNodes(b.outer, a.inner, &relation);
  if (relation == 1) return clockwise(b.outer) && clockwise(a.inner) ? 1 : 0;
  // Trees that are not nested: 1 if b reaches higher than a. Heights of 5 for a and 8 for b give
  // 1, equal heights give 0.
  return b.highest > a.highest ? 1 : 0;
}

int TAHScanOrderTrees(BsList trees) {
  int status = ST_OK;
  bslistForEach<TraceNest>(trees, [&](TraceNest *top) {
    // A single loop has nothing to be ordered against, and both start heights are needed for the
    // direction.
    if (status != ST_OK || !top->children || !hasPoints(firstChild(top)->trace) || !hasPoints(top->trace)) return;
    // The first child decides for the whole tree: a top at 10 with a child at 8 gives 1, while a
    // child at the same height or above gives 0.
    const int descending = startOf(firstChild(top)->trace).z < startOf(top->trace).z ? 1 : 0;
    status = TracePocketingOrderNode(descending, nullptr, top);
  });
  return status;
}

// Moves everything from trees and open into merged, which becomes the writing order. With open
// sections at 9, 7 and 3 and trees reaching 8 and 5, the result is 9, the first tree, 7, the
// second tree, 3.
int TAHScanMergeTrees(BsList *trees, BsList *open, BsList *merged) {
  if (!trees || !open || !merged) return STATUS_ERR(ST_BAD_ARGS);
  // Open sections that start above the height go before it, gathered into one group holder.
  auto groupAbove = [&](double height, bool all) -> int {
    TraceNest *holder = nullptr;
    TraceGroup *group = nullptr;
    while (*open) {
      auto *node = static_cast<TraceNest *>(*open);
      const bool above = hasPoints(node->trace) && startOf(node->trace).z > height;
      // Stops at the first section that is not above the height, even if a later one would be.
      // This relies on the open list running from high to low.
      if (!all && !above) break;
      bslistUnlink(node, open);
      if (!holder) {
        holder = node;
        // The missing trace marks the node as a holder of open sections. TAHScanLinkOpenSections
        // and TAHScanWritePasses recognise it by that; the section itself lives on in the group.
        holder->trace = nullptr;
        const int status = newGroup(&holder->groups, &group);
        if (status != ST_OK) {
          traceFreeNestTree(reinterpret_cast<BsList *>(&holder));
          return status;
        }
        group->traces = holder->traces;
        holder->traces = nullptr;
      } else {
        bslistAppendList(node->traces, &group->traces);
        // The sections now belong to the group, so the node is emptied before it is freed.
        node->traces = nullptr;
        node->trace = nullptr;
        traceFreeNestTree(reinterpret_cast<BsList *>(&node));
      }
    }
    if (holder) bslistAppend(holder, merged);
    return ST_OK;
  };
  while (*trees) {
    if (PollUserAbort()) return STATUS_ERR(ST_ABORTED);
    // The tree stays in its list until the sections before it are placed. If that fails, the
    // caller still finds and frees it there.
    auto *tree = static_cast<TraceNest *>(*trees);
    double lowest = 0.0, highest = 0.0;
    TAHScanTreeHeights(tree, &lowest, &highest);
    const int status = groupAbove(highest, false);
    if (status != ST_OK) return status;
    bslistUnlink(tree, trees);
    bslistAppend(tree, merged);
  }
  // Whatever is left goes to the end; with all set the height is not used.
  return groupAbove(0.0, true);
}

// Builds a path from E to S along the part. A null link with ST_OK means that the gap is wider
// than reach and must not be bridged, which callers have to tell apart from an error. Gaps below g
// become a straight two-point link, since projecting them would gain nothing within tolerance.
int TAHScanLinkSegment(double g, double reach, const Point3 *E, const Point3 *S, ElemArray *positions,
                       SegmentProjector *projector, Trace **link) {
  *link = nullptr;
  const double d = distXY(*E, *S);
  if (d > reach) return ST_OK;
  Trace *trace = nullptr;
  int status = ringCreate(int(sizeof(TracePoint)), &trace);
  if (status == ST_OK) status = appendPoint(*E, trace);
  if (status == ST_OK && d >= g) {
    status = projSetSegment(E, S, projector);
    if (status == ST_OK) status = projProjectSegment(projector);
    const auto *points = static_cast<const ProjPoint *>(projector->output->data);
    const double floorZ = std::min(E->z, S->z);
    Point3 last = *E;
    // Starts at 1 because E already opens the link. Points without contact are left out, so the
    // link runs straight between the contacts on either side.
    for (int i = 1; status == ST_OK && i < projector->output->count; ++i) {
      if (!(points[i].flags & PROJ_POINT_CONTACT)) continue;
      // Keeps the link from dipping below the lower of its two ends: between heights 10 and 8, a
      // contact at 7.5 is raised to 8.
      last = Point3{points[i].tip.x, points[i].tip.y, std::max(points[i].tip.z, floorZ)};
      status = appendPoint(last, trace);
    }
    // S is added when the last contact is more than g away from it; otherwise the link ends at
    // that contact.
    if (status == ST_OK && distXY(last, *S) > g) status = appendPoint(*S, trace);
    (void)positions;
  } else if (status == ST_OK) {
    status = appendPoint(*S, trace);
  }
  // A link always runs from the higher end to the lower. This suits trees whose children lie above
  // their parent, as TAHScanWriteTreeUp writes the child first and then the link.
  if (status == ST_OK && E->z < S->z) status = ringReverse(trace);
  if (status != ST_OK) {
    ringFree(&trace);
    return status;
  }
  *link = trace;
  return ST_OK;
}

// Links each loop to its first child, going down the trees recursively. The tool diameter is the
// longest gap bridged, and gaps below the sum of both tolerances count as closed.
int TAHScanLinkTrees(ElemArray *positions, SegmentProjector *projector, BsList list) {
  if (!projector || !projector->proj || !projector->proj->tool) return STATUS_ERR(ST_BAD_ARGS);
  const double g = projector->proj->intol + projector->proj->outol;
  const double reach = 2 * effectiveRadius(projector->proj->tool);
  int status = ST_OK;
  bslistForEach<TraceNest>(list, [&](TraceNest *node) {
    if (status != ST_OK) return;
    TraceNest *child = node->children ? firstChild(node) : nullptr;
    // A node that already has groups holds flat-area passes and gets no link. Those passes
    // therefore have to be built before this runs.
    if (hasPoints(node->trace) && child && hasPoints(child->trace) && !node->groups) {
      TraceGroup *group = nullptr;
      // The group stays even if no link comes of it. TAHScanWriteTreeDown takes a node with an
      // empty group as not joined to its child and writes leads there; without any group it would
      // leave them out.
      status = newGroup(&node->groups, &group);
      const Point3 E = endOf(node->trace), S = startOf(child->trace);
      Trace *link = nullptr;
      if (status == ST_OK) status = TAHScanLinkSegment(g, reach, &E, &S, positions, projector, &link);
      if (status == ST_OK && link) {
        status = addPass(link, kCodeLink, group);
        if (status != ST_OK) ringFree(&link);
      }
    }
    if (status == ST_OK) status = TAHScanLinkTrees(positions, projector, node->children);
  });
  return status;
}

int TAHScanLinkOpenSections(ElemArray *positions, SegmentProjector *projector, BsList list) {
  if (!projector || !projector->proj || !projector->proj->tool) return STATUS_ERR(ST_BAD_ARGS);
  const double g = projector->proj->intol + projector->proj->outol;
  const double reach = 2 * effectiveRadius(projector->proj->tool);
  int status = ST_OK;
  bslistForEach<TraceNest>(list, [&](TraceNest *node) {
    // Nodes with a trace are loops of trees and were handled by TAHScanLinkTrees.
    if (node->trace) return;
    bslistForEach<TraceGroup>(node->groups, [&](TraceGroup *group) {
      // A snapshot of the sections, so that links inserted during the loop are not themselves
      // taken as sections to be linked.
      const auto passes = bslistRecords<TraceListNode>(group->traces);
      for (size_t k = 0; status == ST_OK && k + 1 < passes.size(); ++k) {
        if (!hasPoints(passes[k]->trace) || !hasPoints(passes[k + 1]->trace)) continue;
        const Point3 E = endOf(passes[k]->trace), S = startOf(passes[k + 1]->trace);
        const double d = distXY(E, S);
        // The gap is within tolerance, so the section is simply extended to the start of the next
        // one and no separate pass is needed.
        if (d < g) {
          status = appendPoint(S, passes[k]->trace);
          continue;
        }
        Trace *link = nullptr;
        status = TAHScanLinkSegment(g, reach, &E, &S, positions, projector, &link);
        if (status != ST_OK || !link) continue;
        status = traceSimplify(0.1 * g, nullptr, nullptr, link);
        TraceListNode *holder = nullptr;
        if (status == ST_OK) status = traceListCreateNode(link, &holder);
        if (status != ST_OK) {
          ringFree(&link);
          continue;
        }
        holder->motionType = kCodeLink;
        // In the ring right after section k.
        TraceListNode *after = passes[k];
        holder->prev = after;
        holder->next = after->next;
        after->next->prev = holder;
        after->next = holder;
      }
    });
  });
  return status;
}

// Receives the points of the trace projector made in TAHScanFlatAreas. The data pointer has to be
// a ring whose elements have the size of ProjPoint.
int TAHScanAppendPoint(void *data, const ProjPoint *point) {
  return ringAppend(static_cast<Ring *>(data), point);
}

int TAHScanLinkFlatPasses(double stepOver, TraceNest *region, TraceNest *node) {
  if (!region || !node) return STATUS_ERR(ST_BAD_ARGS);
  // Shared by all roots of the region, so linking can carry on from one root to the next, while
  // state starts at 1 for each root. The finished passes go to the groups of the level's node, not
  // to the region.
  Point3 position{0.0, 0.0, 0.0};
  int status = ST_OK;
  bslistForEach<TraceNest>(region->subTree, [&](TraceNest *root) {
    int state = 1;
    if (status == ST_OK)
      status = TracePocketingLinkNode(0, root, nullptr, stepOver, &position, &state, &node->groups);
  });
  return status;
}

// Fills the flat ground around one loop: finds the loops nearby that bound it, offsets between
// them, fills the resulting regions with pocketing passes and lays these onto the part. The
// results end up in node->groups, where writing and ramping pick them up.
int TAHScanFlatAreaPasses(double tolerance, double stepOver, BsList levels, TraceProjector *projector, Ring *points,
                          TraceNest *node) {
  if (!node || !hasPoints(node->trace)) return ST_OK;
  const double z = startOf(node->trace).z;
  const auto records = bslistRecords<PassRecord>(levels);
  // The count serves as the mark for "not found". A node whose height matches no level is left
  // without passes, and that is not an error.
  size_t at = records.size();
  for (size_t i = 0; i < records.size(); ++i)
    if (std::fabs(records[i]->z - z) <= kSameHeight) at = i;
  if (at == records.size()) return ST_OK;
  // The loops of this level and its neighbours that lie inside the node bound its flat area.
  TraceList inside = nullptr;
  int status = ST_OK;
  // One level to each side, cut off at the ends of the list: of three levels, the first looks at
  // records 0 and 1, the middle one at 0 to 2.
  for (size_t i = at == 0 ? 0 : at - 1; status == ST_OK && i <= std::min(at + 1, records.size() - 1); ++i) {
    bslistForEach<TraceListNode>(records[i]->loops, [&](TraceListNode *loop) {
      if (status != ST_OK || loop->trace == node->trace || !hasPoints(loop->trace)) return;
      if (!traceIsClosedXY(loop->trace)) return;
      int relation = 0;
      status = tracenestCompareTraces(loop->trace, node->trace, &relation);
      TraceListNode *holder = nullptr;
      // The holder borrows the level's trace, which is why its pointer is cleared before the list
      // is freed further down.
      if (status == ST_OK && relation == 1) status = traceListCreateNode(loop->trace, &holder);
      if (holder) bslistAppend(holder, &inside);
    });
  }
  BsList islands = nullptr;
  if (status == ST_OK) status = tracenestCreateNodes(&inside, &islands);
  if (status == ST_OK) status = tracenestBuild(&islands);
  // Just the outermost loops act as islands. Loops nested in them lie within ground that is
  // already excluded.
  bslistForEach<TraceNest>(islands, [](TraceNest *island) { traceFreeNestTree(&island->children); });
  TraceList passes = nullptr;
  if (status == ST_OK) status = TraceOffsetLevelPasses(tolerance, stepOver, node, islands, &passes);
  traceFreeNestTree(&islands);
  // Level traces are borrowed: drop the holders without their traces.
  bslistForEach<TraceListNode>(inside, [](TraceListNode *holder) { holder->trace = nullptr; });
  traceFreeList(&inside);

  // The offset loops nested into regions, each filled with pocketing passes.
  BsList regions = nullptr;
  if (status == ST_OK && passes) status = tracenestCreateNodes(&passes, &regions);
  // The traces are used by the region nodes from here on; cleared holders can be freed without
  // taking them along.
  bslistForEach<TraceListNode>(passes, [](TraceListNode *holder) { holder->trace = nullptr; });
  traceFreeList(&passes);
  if (status == ST_OK && regions) status = tracenestBuild(&regions);
  // Hung onto the node as working storage; it is freed from there at the end, once the passes have
  // been linked and projected.
  node->subTree = regions;
  bslistForEach<TraceNest>(regions, [&](TraceNest *region) {
    if (status != ST_OK) return;
    status = TracePocketingBuildPasses(0, 0, 0.0, 1, 0, stepOver, tolerance, nullptr, nullptr, region,
                                       region->children, &region->subTree);
    if (status != ST_OK) return;
    // Direction is settled before ordering and linking, because links depend on where a pass
    // starts and ends.
    TraceOffsetOrientTreeByDepth(0, 0, region->subTree);
    status = TracePocketingOrderRegion(1, region);
    if (status == ST_OK) status = TAHScanLinkFlatPasses(stepOver, region, node);
  });
  // Every flat pass onto the part.
  bslistForEach<TraceGroup>(node->groups, [&](TraceGroup *group) {
    bslistForEach<TraceListNode>(group->traces, [&](TraceListNode *pass) {
      if (status != ST_OK || !hasPoints(pass->trace)) return;
      Trace *projected = nullptr;
      status = pathProjectTraces(pass->trace, projector, points, &projected);
      if (status == ST_OK && projected) status = traceSimplify(tolerance / 4, nullptr, nullptr, projected);
      // A projection that yields no points leaves the unprojected pass in place.
      if (status == ST_OK && hasPoints(projected)) {
        ringFree(&pass->trace);
        pass->trace = projected;
        // The pass owns the trace now; clearing the pointer keeps the ringFree below from
        // releasing it.
        projected = nullptr;
      }
      ringFree(&projected);
    });
  });
  traceFreeTree(&node->subTree);
  return status;
}

int TAHScanFlatAreas(double tolerance, double stepOver, BsList levels, Proj *projection, BsList trees) {
  if (!projection) return STATUS_ERR(ST_NULL_REF);
  Ring *points = nullptr;
  TraceProjector *projector = nullptr;
  int status = ringCreatePrealloc(int(sizeof(ProjPoint)), 500, &points);
  // The projector delivers its points into this ring through TAHScanAppendPoint, so the ring is
  // created first and freed last.
  if (status == ST_OK)
    status = projCreateTraceProjector(projection, nullptr, nullptr, points, TAHScanAppendPoint, &projector);
  std::vector<TraceNest *> nodes;
  // Gathered up front into a flat list, so the loop can stop at once on an error or an abort.
  collectNodes(trees, &nodes);
  for (size_t i = 0; status == ST_OK && i < nodes.size(); ++i) {
    status = TAHScanFlatAreaPasses(tolerance, stepOver, levels, projector, points, nodes[i]);
    if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  }
  projFreeTraceProjector(&projector);
  ringFree(&points);
  return status;
}

void TAHScanOrientOpen(int cutDirection, BsList open) {
  // Depth k(i) of open node i: the change of height between nodes i - 1 and i counts from i + 1.
  const auto nodes = bslistRecords<TraceNest>(open);
  int depth = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Example with open nodes at 10, 8, 6 and 4: the depths are 0, 0, 1 and 2. With cutDirection 2
    // the third node is reversed; with 1 all four are, and with other values none.
    if (i >= 2 && hasPoints(nodes[i - 2]->trace) && hasPoints(nodes[i - 1]->trace) &&
        std::fabs(startOf(nodes[i - 2]->trace).z - startOf(nodes[i - 1]->trace).z) > kSameHeight)
      ++depth;
    if (nodes[i]->trace && (cutDirection == 1 || (cutDirection == 2 && depth % 2 != 0))) ringReverse(nodes[i]->trace);
  }
}

int TAHScanWriteOpenGroup(const TraceNest *node, double topZ, ClsList *cl) {
  if (!node || !cl) return STATUS_ERR(ST_BAD_ARGS);
  auto *group = static_cast<TraceGroup *>(node->groups);
  // Returns before the motion is added, so an empty holder leaves no stray motion in the list.
  if (!group || !group->traces) return ST_OK;
  int status = clsAddMotion(MOTION_ZLEVEL, cl);
  if (status == ST_OK) status = writeGroups(topZ, node, cl);
  return status;
}

namespace {

// A lead at P on the free side of travel direction T: the circle of radius D beside P, the point
// A' at 45 degrees on it, and B a quarter turn back. in: A' -> P (line) or B -> A' -> P (arc);
// out: P -> A' or P -> A' -> B.
int buildLead(bool in, int kind, double D, const Point3 &P, const Point3 &T, SegmentProjector *projector,
              Trace **lead) {
  *lead = nullptr;
  const double len = std::hypot(T.x, T.y);
  // No distance, or a direction without a horizontal part, gives no circle to build. The lead
  // stays null with ST_OK, and the loop is then written without it.
  if (!(D > 1e-14) || !(len > 1e-14)) return ST_OK;
  const Point3 t{T.x / len, T.y / len, 0.0};
  Point3 n{-t.y, t.x, 0.0};
  int side = 0;
  int status = pathoutputChooseLeadSide(&P, &t, projector, nullptr, &side);
  if (status != ST_OK) return status;
  // The left normal is the default; side 1 mirrors the whole lead to the right of T.
  if (side == 1) n = Point3{-n.x, -n.y, 0.0};
  const Point3 A{P.x + D * n.x, P.y + D * n.y, P.z};
  const Point3 B{A.x - D * t.x, A.y - D * t.y, P.z};
  const Point3 M{(B.x + P.x) / 2, (B.y + P.y) / 2, P.z};
  const double m = std::hypot(M.x - A.x, M.y - A.y);
  if (!(m > 1e-14)) return ST_OK;
  // A2 is where the line from A through the middle of B and P meets the circle. For P (0, 0), T
  // (1, 0), D 10 and the left side: A (0, 10), B (-10, 10), M (-5, 5), so A2 is about (-7.07,
  // 2.93).
  const Point3 A2{A.x + D * (M.x - A.x) / m, A.y + D * (M.y - A.y) / m, P.z};
  // The arc is a quarter circle that touches T at P, so the tool joins the loop without a corner.
  // The straight lead below uses just the chord between A2 and P.
  if (kind == 5) return in ? traceCreateArc3Points(&B, &A2, &P, lead) : traceCreateArc3Points(&P, &A2, &B, lead);
  status = ringCreate(int(sizeof(TracePoint)), lead);
  if (status == ST_OK) status = appendPoint(in ? A2 : P, *lead);
  if (status == ST_OK) status = appendPoint(in ? P : A2, *lead);
  if (status != ST_OK) ringFree(lead);
  return status;
}

int writeLead(bool in, const TAHScanFinishSettings *s, double topZ, SegmentProjector *projector, const Trace *loop,
              ClsList *cl) {
  const int kind = in ? s->entryKind : s->exitKind;
  // Other kinds mean that the loop starts or ends without a lead.
  if (kind != 4 && kind != 5) return ST_OK;
  Point3 P{}, T{};
  traceGetEndFrame(in ? 0 : 1, loop, &P, &T);
  // Reversing the direction puts B ahead of P instead of behind it, so one construction serves
  // both arriving and leaving.
  if (!in) T = Point3{-T.x, -T.y, -T.z};
  Trace *lead = nullptr;
  int status = buildLead(in, kind, in ? s->leadInDistance : s->leadOutDistance, P, T, projector, &lead);
  if (status != ST_OK || !lead) return status;
  int gouges = 0;   // without a projector no gouge test is made
  if (projector) status = pathoutputTraceGougesAway(in ? 0 : 1, lead, projector, &gouges);
  // A lead that would cut into the part is dropped and the loop is written without it; this is not
  // an error.
  if (status == ST_OK && !gouges) {
    TraceListNode pass{};
    // A temporary pass on the stack, so that the lead gets its link move and motion through
    // writePass. The trace remains ours and is freed below.
    pass.trace = lead;
    pass.motionType = kind == 4 ? kCodeLineLead : kCodeArcLead;
    status = writePass(topZ, &pass, cl);
  }
  ringFree(&lead);
  return status;
}

bool passEndsAt(const TraceListNode *pass, const Point3 &at) {
  return pass && hasPoints(pass->trace) && distXY(endOf(pass->trace), at) <= kMeet;
}
bool passStartsAt(const TraceListNode *pass, const Point3 &at) {
  return pass && hasPoints(pass->trace) && distXY(startOf(pass->trace), at) <= kMeet;
}

}  // namespace

// Bit 1 of leadFlags asks for the entry lead, bit 2 for the exit lead. The order of the calls is
// the order of motion in the list: entry, loop, exit.
int TAHScanWriteLoop(int leadFlags, const TAHScanFinishSettings *settings, double topZ, SegmentProjector *projector,
                     ElemArray * /*positions*/, const TraceNest *node, ClsList *cl) {
  if (!settings || !node || !cl) return STATUS_ERR(ST_BAD_ARGS);
  if (!hasPoints(node->trace)) return ST_OK;
  int status = clsAddMotion(MOTION_ZLEVEL, cl);
  if (status == ST_OK && (leadFlags & 1)) status = writeLead(true, settings, topZ, projector, node->trace, cl);
  if (status == ST_OK) status = pathoutputWritePass(topZ, node->trace, cl);
  if (status == ST_OK && (leadFlags & 2)) status = writeLead(false, settings, topZ, projector, node->trace, cl);
  return status;
}

// Writes a loop, then its groups, then its children, so the link to the first child falls between
// the two loops it joins.
int TAHScanWriteTreeDown(const TAHScanFinishSettings *settings, double topZ, SegmentProjector *projector,
                         ElemArray *positions, const TraceNest *parent, const TraceNest *node, ClsList *cl) {
  if (!settings || !node || !cl) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  if (hasPoints(node->trace)) {
    int flags = 3;
    if (!settings->retractEachLevel) {
      flags = 0;
      // An entry lead is needed at the top of a tree and where the parent's last pass ends
      // elsewhere. A second child usually falls under the latter, since the link leads to the
      // first one. A parent without groups calls for no lead.
      if (!parent || (parent->groups && !passEndsAt(lastPassOf(parent), startOf(node->trace)))) flags |= 1;
      // The mirror of the entry test: the tool leaves at the lowest loop, or when the first pass
      // of the groups does not pick up where the loop ends.
      if (!node->children || (node->groups && !passStartsAt(firstPassOf(node), endOf(node->trace)))) flags |= 2;
    }
    status = TAHScanWriteLoop(flags, settings, topZ, projector, positions, node, cl);
  }
  if (status == ST_OK) status = writeGroups(topZ, node, cl);
  bslistForEach<TraceNest>(node->children, [&](TraceNest *child) {
    if (status == ST_OK) status = TAHScanWriteTreeDown(settings, topZ, projector, positions, node, child, cl);
  });
  return status;
}

// The reverse of TAHScanWriteTreeDown, for trees whose children lie above their parent: children,
// groups, then the loop itself, so cutting still proceeds from high to low.
int TAHScanWriteTreeUp(const TAHScanFinishSettings *settings, double topZ, SegmentProjector *projector,
                       ElemArray *positions, const TraceNest *parent, const TraceNest *node, ClsList *cl) {
  if (!settings || !node || !cl) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  bslistForEach<TraceNest>(node->children, [&](TraceNest *child) {
    if (status == ST_OK) status = TAHScanWriteTreeUp(settings, topZ, projector, positions, node, child, cl);
  });
  if (status == ST_OK) status = writeGroups(topZ, node, cl);
  if (status == ST_OK && hasPoints(node->trace)) {
    int flags = 3;
    if (!settings->retractEachLevel) {
      flags = 0;
      // Unlike on the way down, a node without groups also gets an entry lead here, as there is no
      // pass that could end at its start.
      if (!node->children || !passEndsAt(lastPassOf(node), startOf(node->trace))) flags |= 1;
      if (!parent || (parent->trace && !passStartsAt(firstPassOf(parent), endOf(node->trace)))) flags |= 2;
    }
    status = TAHScanWriteLoop(flags, settings, topZ, projector, positions, node, cl);
  }
  return status;
}

int TAHScanWritePasses(const TAHScanFinishSettings *settings, double topZ, SegmentProjector *projector,
                       ElemArray *positions, BsList merged, ClsList *cl) {
  if (!settings || !cl) return STATUS_ERR(ST_BAD_ARGS);
  int status = ST_OK;
  bslistForEach<TraceNest>(merged, [&](TraceNest *node) {
    if (status != ST_OK) return;
    if (!node->trace) {
      status = TAHScanWriteOpenGroup(node, topZ, cl);
      return;
    }
    TraceNest *child = node->children ? firstChild(node) : nullptr;
    // The first child decides the direction for the whole tree. A child at the same height as its
    // parent counts as down.
    const bool up = child && hasPoints(child->trace) && hasPoints(node->trace) &&
                    startOf(child->trace).z > startOf(node->trace).z;
    status = up ? TAHScanWriteTreeUp(settings, topZ, projector, positions, nullptr, node, cl)
                : TAHScanWriteTreeDown(settings, topZ, projector, positions, nullptr, node, cl);
  });
  return status;
}

int TAHScanCleanLevels(double radius, double tolerance, double step, ElemArray *crossings, const TraceNest *region,
                       ElemArray *positions, SegmentProjector *projector, BsList levels) {
  // Every level on its own: a level left without sections does not end the clean-up.
  for (PassRecord *level : bslistRecords<PassRecord>(levels)) {
    TraceList loops = level->loops;
    // The list is detached while the steps rework it and may replace its head. It is put back
    // below even after an error, so the sections remain with the level.
    level->loops = nullptr;
    // Both limits scale with the job: a radius of 5 and a step of 0.5 give 0.5 and 0.25. Any step
    // can empty the list, hence the test of loops before each following one.
    int status = traceListRemoveSmall(0.1 * radius, step * step, &loops);
    if (status == ST_OK && loops) status = traceListSimplify(0.1 * tolerance, nullptr, nullptr, &loops);
    if (status == ST_OK && loops) status = TAHScanOrientLoops(0, tolerance, positions, projector, loops);
    if (status == ST_OK && loops) status = TAHScanRestoreCorners(step, positions, projector, loops);
    // The chaining distance is the diagonal of a square with the step as its side: a step of 0.5
    // gives about 0.707, which spans section ends in diagonally adjacent cells.
    if (status == ST_OK && loops) status = SBUFFScanChainTraces(std::sqrt(2.0) * step, &loops);
    if (status == ST_OK && loops && region) status = traceListClipByNest(crossings, region, &loops);
    // Last in line, so that zero-length segments left by chaining or clipping are caught too.
    if (status == ST_OK && loops) status = traceListRemoveZeroSegments(&loops);
    level->loops = loops;
    if (status != ST_OK) return status;
  }
  return ST_OK;
}

int TAHScanAddRampsTree(double topZ, double spacing, int rampKind, double legLength, double angle, double depth,
                        double helixRadius, BsList trees) {
  int status = ST_OK;
  bslistForEach<TraceNest>(trees, [&](TraceNest *node) {
    // At this point groups hold flat-area passes alone. The ramps have to be added before
    // TAHScanLinkTrees, which gives groups to nodes without flat areas as well.
    if (status == ST_OK && node->groups)
      status = TAHOffsetAddRampEntries(topZ, spacing / 2, rampKind, legLength, angle, depth, helixRadius, node);
    if (status == ST_OK) status = TAHScanAddRampsTree(topZ, spacing, rampKind, legLength, angle, depth, helixRadius,
                                                      node->children);
  });
  return status;
}

int TAHScanFinishingPasses(int /*unused*/, const MillCutParams *cut, const MillEngRetParams *engRet,
                           double clearanceZ, double spacing, Proj *projection, double step, SBuff *buffer,
                           TraceNest *region, BsList levels, ClsList *cl) {
  // The checks come first, so nothing has been allocated when they fail.
  if (!projection || !projection->tool || !projection->part || !buffer) return STATUS_ERR(ST_NULL_REF);
  if (!levels) return STATUS_ERR(ST_BAD_ARGS);
  if (!cut || !engRet || !cl) return STATUS_ERR(ST_BAD_ARGS);
  const TAHScanFinishSettings settings = TAHScanReadFinishSettings(cut, engRet);
  const double r = effectiveRadius(projection->tool);

  BBox partBox{};
  int status = geomGetBox(projection->part, &partBox);
  if (status != ST_OK) return status;
  BBox box = partBox;
  if (region) {
    status = region->trace ? traceGetBBox(region->trace, &box) : STATUS_ERR(ST_NULL_REF);
    if (status != ST_OK) return status;
  }
  // The margin lets sections run past the edge before clipping: a step of 0.5 and a radius of 5
  // widen the box by 1 + 7.61757 = 8.61757.
  bsExpandBoxBy(&box, 2 * step + 1.523514 * r);
  // The heights come from the part in any case; the region and the margin affect the plan extent
  // alone.
  box.minZ = partBox.minZ;
  box.maxZ = partBox.maxZ;

  ElemArray *crossings = nullptr, *positions = nullptr;
  SegmentProjector *projector = nullptr;
  BsList trees = nullptr, open = nullptr, merged = nullptr;
  // Common way out once allocation begins. Trees and open nodes move between the three lists
  // rather than being copied, so each is freed once wherever the run stopped. The projector goes
  // before the positions array it writes to. The levels are left to the caller.
  auto finish = [&](int result) {
    projFreeSegmentProjector(&projector);
    if (positions) arrayFree(positions);
    if (crossings) arrayFree(crossings);
    traceFreeNestTree(&trees);
    traceFreeNestTree(&open);
    traceFreeNestTree(&merged);
    return result;
  };
  // Needed just for clipping against the region, so it stays null without one.
  if (region) {
    status = arrayCreateElem(int(sizeof(TraceIntersection)), 50, 25, &crossings);
    if (status != ST_OK) return finish(status);
  }
  LevelScanData data{1, levels};
  status = TAHScanLevelSections(step, 1.0, &box, projection, buffer, &data, levels);
  if (status != ST_OK) return finish(status);

  // The mean of the two tolerances, so 0.02 and 0.03 give 0.025. Linking works with their full sum
  // instead.
  const double t = (projection->intol + projection->outol) / 2;
  const double s = (buffer->stepX + buffer->stepY) / 2;
  status = arrayCreateElem(int(sizeof(ProjPoint)), 100, 100, &positions);
  if (status == ST_OK) status = projCreateSegmentProjector(projection, positions, projAppendPoint, nullptr, &projector);
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  if (status != ST_OK) return finish(status);

  status = TAHScanCleanLevels(r, t, s, crossings, region, positions, projector, levels);
  if (status != ST_OK) return finish(status);
  if (PollUserAbort()) return finish(STATUS_ERR(ST_ABORTED));

  status = TAHScanBuildTrees(levels, &trees, &open);
  // The sequence matters: the sort reads the loop directions from clean-up, orienting then sets
  // them for cutting, and ordering follows on the oriented trees.
  if (status == ST_OK && trees) status = bslistSort(TAHScanCompareTrees, &trees);
  if (status != ST_OK) return finish(status);
  TraceOffsetOrientTree(settings.cutDirection, 0, trees);
  TAHScanOrientOpen(settings.cutDirection, open);
  status = TAHScanOrderTrees(trees);
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  if (status == ST_OK && settings.flatAreas) {
    // The effective radius serves as the step-over, so neighbouring passes on flat ground overlap
    // by about half the tool's width.
    status = TAHScanFlatAreas(t, r, levels, projection, trees);
    const int kind = settings.rampKind;
    // Ramp entries are made for these kinds alone, and just when flat areas are cleared. The
    // factor turns degrees into radians: 3 degrees become about 0.05236.
    if (status == ST_OK && (kind == 2 || kind == 7 || kind == 8))
      status = TAHScanAddRampsTree(clearanceZ, spacing, kind, settings.rampLegLength,
                                   settings.rampAngle * 0.017453292519943295, settings.rampDepth,
                                   settings.rampHelixRadius, trees);
  }
  if (status == ST_OK) status = TAHScanMergeTrees(&trees, &open, &merged);
  // When the tool retracts at every level, no links are built and TAHScanWriteLoop is asked for
  // both leads on each loop.
  if (status == ST_OK && !settings.retractEachLevel && merged) {
    status = TAHScanLinkTrees(positions, projector, merged);
    if (status == ST_OK) status = TAHScanLinkOpenSections(positions, projector, merged);
  }
  if (status == ST_OK && PollUserAbort()) status = STATUS_ERR(ST_ABORTED);
  if (status == ST_OK) status = TAHScanWritePasses(&settings, clearanceZ, projector, positions, merged, cl);
  return finish(status);
}
