/*
 * Checks how cut lines are clipped to a region with optional islands, how the boundary is split
 * where they cross it, and how the pieces are linked into groups of passes. A case builds a
 * Region, lets CutSet::build fill the cut and boundary arrays, and then runs one linker on them.
 * The linkers move points and attachments out of the pieces they emit, so anything wanted from the
 * arrays has to be noted beforehand. CutSet owns the arrays and groups and lets go of rest passes
 * before the traces that carry them. Expected passes are compared by motion type and end points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/status.h"
#include "support/trace_build.h"
#include "trace/TraceUncut_rest.h"
#include "trace/trace_intersect.h"
#include "trace/tracegraph.h"

using testsupport::P;
using testsupport::pointsOf;
using testsupport::traceOf;

namespace {

// A region of a boundary and islands; the fixture owns the loops.
using Region = testsupport::OwnedRegion;

template <typename F>
void forEachTrace(TraceList list, F f) {
  for (Trace *t : testsupport::tracesOf(list)) f(t);
}

// Rest lists ride on traces as attachments that own them; they are released before the traces.
void freeArray(PtrArray **array) {
  // An array stays null when no build has succeeded, and cleanup must cope with that.
  if (!*array) return;
  for (int i = 0; i < (*array)->count; ++i) {
    // A local copy of the list pointer is freed; its slot in the array is not cleared, since the
    // array itself goes right after the loop.
    TraceList list = (*array)->data[i];
    forEachTrace(list, TraceUncutReleaseRestPasses);
    traceFreeList(&list);
  }
  arrayFree(*array);
  *array = nullptr;
}

// Owns everything one cut-set run makes.
struct CutSet {
  ElemArray *intersections = nullptr;
  PtrArray *boundary = nullptr;
  PtrArray *cuts = nullptr;
  BsList groups = nullptr;
  // A constructor cannot use ASSERT, because that macro returns from the function, so a failure
  // here is merely recorded.
  CutSet() { EXPECT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 50, 25, &intersections), ST_OK); }
  ~CutSet() {
    freeArray(&boundary);
    freeArray(&cuts);
    if (groups) {
      auto *head = static_cast<TraceGroup *>(groups);
      TraceGroup *g = head;
      // The groups form a ring without a null end, so the walk stops on coming back to the head.
      // The check above is needed because the body runs once before any comparison.
      do {
        forEachTrace(g->traces, TraceUncutReleaseRestPasses);
        g = g->next;
      } while (g != head);
    }
    traceFreeNestList(&groups);
    arrayFree(intersections);
  }
  // A copy would hold the same pointers and free them a second time.
  CutSet(const CutSet &) = delete;
  CutSet &operator=(const CutSet &) = delete;
  int build(Region &region, const std::vector<std::vector<P>> &lines) {
    TraceList list = testsupport::listOf(lines);
    // The builder gets the address of the list variable so that it can take the traces and set the
    // variable to null.
    TraceList *address = &list;
    const int status = tracegraphBuildCutSet(&region.node, intersections, &address, &boundary, &cuts);
    EXPECT_EQ(list, nullptr);  // consumed
    // Does its work when the list was not consumed; the expectation above does not stop the
    // function, so nothing leaks in that case.
    traceFreeList(&list);
    return status;
  }
};

struct Pass {
  // In the expectations below, 101 belongs to a pass along a cut and 103 to a link along the
  // boundary.
  int32_t motion;
  std::vector<P> points;
};

std::vector<std::vector<Pass>> passesOf(BsList groups) {
  std::vector<std::vector<Pass>> out;
  if (!groups) return out;
  auto *first = static_cast<TraceGroup *>(groups);
  TraceGroup *g = first;
  do {
    std::vector<Pass> passes;
    auto *head = static_cast<TraceListNode *>(g->traces);
    // Assumes that a group holds at least one node, as the body reads the head before testing
    // anything.
    TraceListNode *n = head;
    do {
      passes.push_back({n->motionType, pointsOf(n->trace)});
      n = n->next;
    } while (n != head);
    out.push_back(passes);
    g = g->next;
  } while (g != first);
  return out;
}

std::vector<std::vector<int>> motionsOf(const std::vector<std::vector<Pass>> &groups) {
  std::vector<std::vector<int>> out;
  for (const auto &g : groups) {
    std::vector<int> m;
    for (const Pass &p : g) m.push_back(p.motion);
    out.push_back(m);
  }
  return out;
}

void expectEnds(const Pass &pass, P start, P end) {
  // Guards front() and back() against an empty vector. It leaves just this helper, so the calling
  // case carries on.
  ASSERT_GE(pass.points.size(), 2u);
  EXPECT_NEAR(pass.points.front().x, start.x, 1e-9);
  EXPECT_NEAR(pass.points.front().y, start.y, 1e-9);
  EXPECT_NEAR(pass.points.back().x, end.x, 1e-9);
  EXPECT_NEAR(pass.points.back().y, end.y, 1e-9);
}

std::vector<std::vector<P>> horizontalCuts(const std::vector<double> &ys) {
  // Lines start at x = -1 and end at x = 11, one unit beyond both sides of the regions, so that
  // each is clipped twice and keeps its left-to-right direction.
  std::vector<std::vector<P>> lines;
  for (double y : ys) lines.push_back({{-1, y}, {11, y}});
  return lines;
}

// Boundaries run counter-clockwise and the island clockwise. The island spans y from 4 to 6, so of
// the cuts at 1, 3, 5, 7 and 9 it meets the one at 5 alone.
const std::vector<P> kRect = {{0, 0}, {10, 0}, {10, 6}, {0, 6}, {0, 0}};
const std::vector<P> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
const std::vector<P> kIsland = {{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}};  // clockwise
// Cuts at 45 degrees: y = x + c for c = -6, -2, 2, 6.
const std::vector<std::vector<P>> kDiagonals = {
    {{-14, -20}, {26, 20}}, {{-18, -20}, {22, 20}}, {{-22, -20}, {18, 20}}, {{-26, -20}, {14, 20}}};

}  // namespace

TEST(tracegraphBuildCutSet, ClipsCutsAndSplitsTheBoundary) {
  Region region(kRect);
  CutSet set;
  ASSERT_EQ(set.build(region, horizontalCuts({1, 2, 3, 4, 5})), ST_OK);
  ASSERT_EQ(set.cuts->count, 5);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(bslistCount(set.cuts->data[i]), 1);
    const auto pts = pointsOf(static_cast<TraceListNode *>(set.cuts->data[i])->trace);
    EXPECT_NEAR(pts.front().x, 0.0, 1e-12);
    EXPECT_NEAR(pts.back().x, 10.0, 1e-12);
  }
  ASSERT_EQ(set.boundary->count, 1);
  // Five cuts cross the loop twice each, and ten crossings on a closed loop leave ten pieces. The
  // loop's own start at (0, 0) is no crossing, so the stretches on either side of it must count as
  // one piece; otherwise there would be eleven.
  EXPECT_EQ(bslistCount(set.boundary->data[0]), 10);
}

TEST(tracegraphBuildCutSet, CutsInsideOutsideAndTooShort) {
  double saved = 0.0;
  bsGetTolerance(7, &saved);
  // The tolerance is shared state, so the old value is put back at the end. 0.001 lies between the
  // remaining lengths of 0.0005 and 0.01 tried below.
  bsSetTolerance(7, 0.001);
  {
    // A cut wholly inside counts whether or not an earlier cut has crossed the boundary.
    for (bool insideFirst : {true, false}) {
      SCOPED_TRACE(insideFirst);
      Region region(kSquare);
      CutSet set;
      std::vector<std::vector<P>> lines = {{{-1, 2}, {11, 2}}};
      const std::vector<P> inside = {{2, 5}, {8, 5}};
      lines.insert(insideFirst ? lines.begin() : lines.end(), inside);
      ASSERT_EQ(set.build(region, lines), ST_OK);
      ASSERT_EQ(set.cuts->count, 2);
      // The cut array keeps the order of the input lines, so the inside cut is found where it was
      // inserted.
      const int at = insideFirst ? 0 : 1;
      testsupport::expectPoints(static_cast<TraceListNode *>(set.cuts->data[at])->trace, {{2, 5}, {8, 5}});
    }
  }
  {
    Region region(kSquare);
    CutSet set;
    ASSERT_EQ(set.build(region, {{{20, 0}, {30, 0}}, {{-1, 3}, {0.0005, 3}}, {{-1, 4}, {0.01, 4}}}), ST_OK);
    ASSERT_EQ(set.cuts->count, 1);  // outside: nothing; 0.0005 inside: dropped
    // Clipping moved the start from x = -1 to the boundary at x = 0, and that point is expected
    // with the piece-start flag. The end lay inside and keeps its plain record.
    testsupport::expectPoints(static_cast<TraceListNode *>(set.cuts->data[0])->trace, {{0, 4, 0, TRACE_POINT_PIECE_START}, {0.01, 4}});
  }
  bsSetTolerance(7, saved);
}

TEST(tracegraphBuildCutSet, MissingArgumentsAreRefused) {
  Region region(kSquare);
  CutSet set;
  // A valid address of an empty list is refused just like a null address.
  TraceList empty = nullptr;
  TraceList *address = &empty;
  EXPECT_EQ(tracegraphBuildCutSet(&region.node, set.intersections, &address, &set.boundary, &set.cuts), ST_BAD_ARGS);
  EXPECT_EQ(tracegraphBuildCutSet(&region.node, set.intersections, nullptr, &set.boundary, &set.cuts), ST_BAD_ARGS);
  // With a real list in place, the next two calls lack one argument each, so the refusal can be
  // put down to that argument.
  TraceList list = testsupport::listOf({{{-1, 2}, {11, 2}}});
  address = &list;
  EXPECT_EQ(tracegraphBuildCutSet(nullptr, set.intersections, &address, &set.boundary, &set.cuts), ST_BAD_ARGS);
  EXPECT_EQ(tracegraphBuildCutSet(&region.node, nullptr, &address, &set.boundary, &set.cuts), ST_BAD_ARGS);
  traceFreeList(&list);
  EXPECT_EQ(tracegraphConnectArrays(nullptr, nullptr, &set.groups), ST_BAD_ARGS);
  EXPECT_EQ(tracegraphReverseAndConnect(0, nullptr, nullptr, &set.groups), ST_BAD_ARGS);
}

TEST(tracegraphConnectArrays, ZigzagOverARectangle) {
  Region region(kRect);
  CutSet set;
  ASSERT_EQ(set.build(region, horizontalCuts({1, 2, 3, 4, 5})), ST_OK);
  ASSERT_EQ(tracegraphConnectArrays(set.cuts, set.boundary, &set.groups), ST_OK);
  const auto groups = passesOf(set.groups);
  ASSERT_EQ(motionsOf(groups), (std::vector<std::vector<int>>{{101, 103, 101, 103, 101, 103, 101, 103, 101}}));
  // Cut i is pass 2i and the link after it is pass 2i + 1. Even cuts run left to right and odd
  // ones back. For i = 1 the cut goes from (10, 2) to (0, 2), and its link climbs the left side
  // from (0, 2) to (0, 3).
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const double y = 1 + i;
    if (i % 2 == 0)
      expectEnds(groups[0][2 * i], {0, y}, {10, y});
    else
      expectEnds(groups[0][2 * i], {10, y}, {0, y});
    if (i < 4) expectEnds(groups[0][2 * i + 1], {i % 2 ? 0.0 : 10.0, y}, {i % 2 ? 0.0 : 10.0, y + 1});
  }
  // The emitted traces were moved out of the arrays.
  EXPECT_EQ(static_cast<TraceListNode *>(set.cuts->data[0])->trace->used, nullptr);
}

TEST(tracegraphConnectArrays, IslandBreaksTheZigzagWhereCutsAreNotInOneBand) {
  Region region(kSquare, {kIsland});
  CutSet set;
  ASSERT_EQ(set.build(region, horizontalCuts({1, 3, 5, 7, 9})), ST_OK);
  ASSERT_EQ(set.cuts->count, 5);
  // The island splits the cut at y = 5 into a left and a right piece, and that cut splits the
  // island's loop in two.
  EXPECT_EQ(bslistCount(set.cuts->data[2]), 2);
  ASSERT_EQ(set.boundary->count, 2);
  EXPECT_EQ(bslistCount(set.boundary->data[1]), 2);
  ASSERT_EQ(tracegraphConnectArrays(set.cuts, set.boundary, &set.groups), ST_OK);
  const auto groups = passesOf(set.groups);
  ASSERT_EQ(motionsOf(groups),
            (std::vector<std::vector<int>>{{101, 103, 101, 103}, {101, 103, 101, 103}, {101, 103, 101}}));
  // First band ends with the link that led up to the cut beside the island.
  expectEnds(groups[0][3], {0, 3}, {0, 5});
  // The cut left of the island goes over the island's top to the cut right of it.
  expectEnds(groups[1][0], {0, 5}, {4, 5});
  // The link follows the island through (4, 5), (4, 6), (6, 6) and (6, 5), so it brings along two
  // corners between its ends.
  EXPECT_EQ(groups[1][1].points.size(), 4u);
  expectEnds(groups[1][1], {4, 5}, {6, 5});
  EXPECT_NEAR(groups[1][1].points[1].y, 6.0, 1e-12);
  expectEnds(groups[1][2], {6, 5}, {10, 5});
  // The right piece at y = 5 ended at x = 10, so the next band starts on that side and its first
  // cut runs right to left.
  expectEnds(groups[2][0], {10, 7}, {0, 7});
  expectEnds(groups[2][2], {0, 9}, {10, 9});
}

TEST(tracegraphConnectArrays, ZigzagAt45Degrees) {
  Region region(kSquare);
  CutSet set;
  ASSERT_EQ(set.build(region, kDiagonals), ST_OK);
  ASSERT_EQ(tracegraphConnectArrays(set.cuts, set.boundary, &set.groups), ST_OK);
  const auto groups = passesOf(set.groups);
  ASSERT_EQ(motionsOf(groups), (std::vector<std::vector<int>>{{101, 103, 101, 103, 101, 103, 101}}));
  // The cut y = x - 6 enters the square at (6, 0) and leaves it at (10, 4). The next one, y = x -
  // 2, is drawn from (2, 0) to (10, 8) but is walked in reverse because the link arrives at its
  // far end.
  expectEnds(groups[0][0], {6, 0}, {10, 4});
  expectEnds(groups[0][2], {10, 8}, {2, 0});
  expectEnds(groups[0][3], {2, 0}, {0, 2});  // walked back over the corner
  // The three points are (2, 0), the corner (0, 0) and (0, 2).
  EXPECT_EQ(groups[0][3].points.size(), 3u);
  expectEnds(groups[0][4], {0, 2}, {8, 10});
  expectEnds(groups[0][6], {4, 10}, {0, 6});
}

TEST(tracegraphReverseAndConnect, OneWayPasses) {
  {
    Region region(kRect);
    CutSet set;
    ASSERT_EQ(set.build(region, horizontalCuts({1, 2, 3, 4, 5})), ST_OK);
    ASSERT_EQ(tracegraphReverseAndConnect(0, set.cuts, set.boundary, &set.groups), ST_OK);
    const auto groups = passesOf(set.groups);
    // The cuts still form one group although the links between them are left out, so grouping
    // depends on whether a link exists and not on whether it is emitted.
    ASSERT_EQ(motionsOf(groups), (std::vector<std::vector<int>>{{101, 101, 101, 101, 101}}));
    for (int i = 0; i < 5; ++i) expectEnds(groups[0][i], {0, 1.0 + i}, {10, 1.0 + i});
    // Links are not emitted and keep their points.
    EXPECT_NE(static_cast<TraceListNode *>(set.boundary->data[0])->trace->used, nullptr);
  }
  {
    Region region(kSquare, {kIsland});
    CutSet set;
    ASSERT_EQ(set.build(region, horizontalCuts({1, 3, 5, 7, 9})), ST_OK);
    ASSERT_EQ(tracegraphReverseAndConnect(0, set.cuts, set.boundary, &set.groups), ST_OK);
    // The bands are the cuts at 1 and 3, the left and right pieces at 5 on their own, and the cuts
    // at 7 and 9. Without emitted links the island's two sides do not share a group.
    EXPECT_EQ(motionsOf(passesOf(set.groups)),
              (std::vector<std::vector<int>>{{101, 101}, {101}, {101}, {101, 101}}));
  }
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    Region region(kSquare);
    CutSet set;
    ASSERT_EQ(set.build(region, kDiagonals), ST_OK);
    ASSERT_EQ(tracegraphReverseAndConnect(flag, set.cuts, set.boundary, &set.groups), ST_OK);
    const auto groups = passesOf(set.groups);
    ASSERT_EQ(motionsOf(groups), (std::vector<std::vector<int>>{{101, 101, 101, 101}}));
    for (const Pass &p : groups[0]) {
      // The diagonals are drawn with growing x. Flag 0 keeps that direction and flag 1 turns each
      // pass round.
      const double dx = p.points.back().x - p.points.front().x;
      EXPECT_EQ(dx > 0, flag == 0);
    }
  }
}

// Rest passes hang on pieces as attachments; the linked traces must carry them on.
TEST(tracegraphLinkers, LinkedTracesCarryTheAttachmentsOfTheirPieces) {
  // A one-point rest pass at (5, y) names the piece it was hung on.
  auto attachMarker = [](Trace *trace, double y) {
    // Attaching hands the rest list to the trace, which is why it is not freed here.
    TraceList rest = testsupport::listOf({{{5, y}}});
    ASSERT_EQ(TraceUncutAttachRestPasses(rest, trace), ST_OK);
  };
  auto markerOf = [](const Trace *trace) {
    TraceList rest = TraceUncutGetRestPasses(trace);
    // Cuts use markers 1 to 5 and boundary pieces 100 upwards, so -1 can stand for a trace with no
    // rest pass.
    return rest ? pointsOf(static_cast<TraceListNode *>(rest)->trace).at(0).y : -1.0;
  };
  enum Linker { kZigzag, kOneWay, kOneWayReversed };
  for (Linker linker : {kZigzag, kOneWay, kOneWayReversed}) {
    SCOPED_TRACE(linker);
    Region region(kRect);
    CutSet set;
    ASSERT_EQ(set.build(region, horizontalCuts({1, 2, 3, 4, 5})), ST_OK);
    // Pointers to the pieces are noted before linking so that afterwards each one can be checked
    // for what was left on it.
    std::vector<Trace *> cutTraces, boundaryTraces;
    for (int i = 0; i < set.cuts->count; ++i) {
      Trace *cut = static_cast<TraceListNode *>(set.cuts->data[i])->trace;
      attachMarker(cut, 1.0 + i);
      cutTraces.push_back(cut);
    }
    forEachTrace(set.boundary->data[0], [&](Trace *t) {
      // The size is read before the piece is added, so the markers run from 100 to 109.
      attachMarker(t, 100.0 + double(boundaryTraces.size()));
      boundaryTraces.push_back(t);
    });
    const int status = linker == kZigzag ? tracegraphConnectArrays(set.cuts, set.boundary, &set.groups)
                                         : tracegraphReverseAndConnect(linker == kOneWay ? 0 : 1, set.cuts,
                                                                       set.boundary, &set.groups);
    ASSERT_EQ(status, ST_OK);
    ASSERT_NE(set.groups, nullptr);
    int cuts = 0, links = 0;
    auto *head = static_cast<TraceGroup *>(set.groups);
    TraceGroup *g = head;
    do {
      forEachTrace(g->traces, [&](Trace *t) {
        const auto points = pointsOf(t);
        // A cut here is horizontal and has equal end heights, whereas a link climbs from one cut
        // to the next, so comparing the two heights tells them apart.
        const double y = points.front().y;
        if (y == points.back().y) {
          ++cuts;
          EXPECT_EQ(markerOf(t), y);  // the cut at height y carries the rest passes of its piece
        } else {
          ++links;
          EXPECT_GE(markerOf(t), 100.0);  // a walked link carries those of its boundary piece
        }
      });
      g = g->next;
    } while (g != head);
    EXPECT_EQ(cuts, 5);
    EXPECT_EQ(links, linker == kZigzag ? 4 : 0);
    // Emptied pieces keep nothing; pieces never walked keep their own.
    for (Trace *t : cutTraces) EXPECT_EQ(t->extra, nullptr);
    int kept = 0;
    for (Trace *t : boundaryTraces) {
      if (t->used) {
        EXPECT_GE(markerOf(t), 100.0);
        ++kept;
      } else {
        EXPECT_EQ(t->extra, nullptr);
      }
    }
    // A zigzag over five cuts walks four of the ten boundary pieces and leaves six. The one-way
    // linkers emit no links, so all ten keep their points and markers.
    EXPECT_EQ(kept, linker == kZigzag ? 6 : 10);
  }
}
