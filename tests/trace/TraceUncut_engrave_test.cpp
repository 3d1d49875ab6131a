#include "trace/TraceUncut_engrave.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/bs.h"
#include "core/status.h"
#include "host/host.h"
#include "machining/MTOOL.h"
#include "milling/TPOS.h"
#include "milling/path.h"
#include "milling/proj.h"
#include "trace/trace_intersect.h"
#include "trace/trace_measure.h"
#include "trace/trace_region.h"
#include "trace/voronoi/VRONIInterface.h"
#include "support/mill_tool.h"
#include "support/proj_part.h"
#include "support/trace_build.h"

namespace {

using testsupport::ballTool;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::rectOf;
using testsupport::tracesOf;

// Counter-clockwise rectangle starting halfway along its bottom edge.
std::vector<P> loopFromBottom(double x0, double y0, double x1, double y1, double z) {
  const double xm = (x0 + x1) / 2.0;
  return {{xm, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {x0, y0, z}, {xm, y0, z}};
}

// A 90-degree engraving cutter: its cutting radius grows by 1 for each unit of height.
MillTool vTool() {
  MillTool tool{};
  tool.kind = MTOOL_TAPER_FLAT;
  tool.radius = 0.0;
  tool.taperAngle = 45.0;
  tool.taperTan = 1.0;
  return tool;
}

// Height where a ball of radius 10 cuts at radius d.
double ballHeight(double d) { return 10.0 - std::sqrt(100.0 - d * d); }

std::vector<EngravePiece *> attachedPieces(const Trace *trace) {
  std::vector<EngravePiece *> out;
  if (!trace->extra) return out;
  auto *first = static_cast<TraceAttachment *>(trace->extra);
  TraceAttachment *a = first;
  do {
    EXPECT_EQ(a->kind, 2);
    out.push_back(static_cast<EngravePiece *>(a->data));
    a = a->next;
  } while (a != first);
  return out;
}

Point3 firstPoint(const Trace *t) {
  const P p = pointsOf(t).front();
  return {p.x, p.y, p.z};
}
Point3 lastPoint(const Trace *t) {
  const P p = pointsOf(t).back();
  return {p.x, p.y, p.z};
}

// The 40 x 20 rectangle engraved with a ball of radius 10: its medial axis (four diagonals into
// the corners and the middle line) cut by offset loops of the rectangle. Owns everything.
struct Engraving {
  MillTool tool = ballTool(10);
  TraceList boundary = testsupport::listOf({rectOf(0, 0, 40, 20)});
  TraceList offsets = nullptr;       // the offsets; their traces are freed with their pieces
  TraceList axis = testsupport::listOf({
      {{0, 0}, {10, 10}},
      {{40, 0}, {30, 10}},
      {{40, 20}, {30, 10}},
      {{0, 20}, {10, 10}},
      {{10, 10}, {30, 10}},
  });
  ElemArray *crossings = nullptr;
  ElemArray *pieces = nullptr;

  Engraving() {
    bsInitTolerances(1);
    EXPECT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &crossings), ST_OK);
    EXPECT_EQ(arrayCreateElem(int(sizeof(EngravePiece)), 10, 10, &pieces), ST_OK);
  }
  ~Engraving() {
    for (Trace *t : tracesOf(offsets)) TraceUncutFreeAttachedPieces(t);
    traceFreeList(&offsets);
    traceFreeList(&boundary);
    traceFreeList(&axis);
    arrayFree(crossings);
    TraceUncutFreePieceArray(&pieces);
  }
  Engraving(const Engraving &) = delete;
  Engraving &operator=(const Engraving &) = delete;

  // The offset at distance d from the rectangle, at the depth where the ball cuts that wide.
  Trace *addOffset(double d) {
    TraceList node = testsupport::listOf({loopFromBottom(d, d, 40 - d, 20 - d, -ballHeight(d))});
    bslistAppendList(node, &offsets);
    return tracesOf(node).front();
  }
  void split() {
    ASSERT_EQ(TraceUncutIntersectLists(offsets, axis, crossings), ST_OK);
    ASSERT_EQ(TraceUncutSplitAxisList(crossings, &axis, pieces), ST_OK);
    EXPECT_EQ(axis, nullptr);
  }
};

TraceNest *newRecord(Trace *trace) {
  auto *r = static_cast<TraceNest *>(std::calloc(1, sizeof(TraceNest)));
  r->next = r->prev = r;
  r->trace = trace;
  return r;
}

// ---------------------------------------------------------------------------------------------
// Cutting the axis

TEST(EngraveSplit, AxisPiecesHangOnTheOffsetAndRunAwayFromIt) {
  Engraving e;
  Trace *o6 = e.addOffset(6);
  e.split();
  // The middle line stays inside the offset: one whole piece in the array.
  ASSERT_EQ(e.pieces->count, 1);
  const auto &whole = static_cast<EngravePiece *>(e.pieces->data)[0];
  EXPECT_EQ(whole.kind, ENGRAVE_PIECE_WHOLE);
  testsupport::expectPoints(whole.trace, {{10, 10}, {30, 10}});

  // Each diagonal: a piece out into the corner and a piece in towards the middle.
  const auto attached = attachedPieces(o6);
  ASSERT_EQ(attached.size(), 8u);
  int corners = 0;
  for (const EngravePiece *p : attached) {
    EXPECT_EQ(p->kind, ENGRAVE_PIECE_FREE_END);
    EXPECT_EQ(p->offset1, o6);
    EXPECT_EQ(p->offset2, nullptr);
    EXPECT_DOUBLE_EQ(p->z1, -2.0);
    EXPECT_EQ(p->param1, 0.0);
    const auto *n1 = static_cast<const TracePoint *>(p->node1->data);
    const Point3 start = firstPoint(p->trace), end = lastPoint(p->trace);
    testsupport::expectXYZ(p->point1, n1->x, n1->y, -2.0);
    EXPECT_NEAR(std::hypot(start.x - n1->x, start.y - n1->y), 0.0, 1e-9);
    const bool toCorner = (end.x == 0 || end.x == 40) && (end.y == 0 || end.y == 20);
    corners += toCorner ? 1 : 0;
    if (!toCorner) {
      EXPECT_EQ(end.y, 10.0);
    }
  }
  EXPECT_EQ(corners, 4);
}

TEST(EngraveSplit, PiecesBetweenLevelsRunUpFromTheLowerOffset) {
  Engraving e;
  Trace *o3 = e.addOffset(3);
  Trace *o6 = e.addOffset(6);
  e.split();
  int between = 0;
  for (const EngravePiece *p : attachedPieces(o6)) {
    if (p->kind != ENGRAVE_PIECE_BETWEEN_LEVELS) continue;
    ++between;
    EXPECT_EQ(p->offset1, o6);
    EXPECT_EQ(p->offset2, o3);
    EXPECT_DOUBLE_EQ(p->z1, -2.0);
    EXPECT_NEAR(p->z2, -ballHeight(3), 1e-12);
    const Point3 s = firstPoint(p->trace), t = lastPoint(p->trace);
    EXPECT_NEAR(std::fabs(s.x - t.x), 3.0, 1e-9);   // (6, 6) out to (3, 3) and the like
    EXPECT_NEAR(p->point2.x, t.x, 1e-9);
    EXPECT_NEAR(p->point2.z, p->z2, 1e-12);
  }
  EXPECT_EQ(between, 4);
  for (const EngravePiece *p : attachedPieces(o3)) EXPECT_EQ(p->kind, ENGRAVE_PIECE_FREE_END);
}

TEST(EngraveSplit, PieceBetweenTwoLoopsOfOneLevelHangsOnTheFirst) {
  bsInitTolerances(1);
  TraceList loops = testsupport::listOf({rectOf(0, 0, 10, 10, -1), rectOf(20, 0, 30, 10, -1)});
  TraceList axis = testsupport::listOf({{{5, 5}, {25, 5}}, {{50, 50}, {50 + 1e-7, 50}}});
  ElemArray *crossings = nullptr, *pieces = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &crossings), ST_OK);
  ASSERT_EQ(arrayCreateElem(int(sizeof(EngravePiece)), 4, 4, &pieces), ST_OK);
  ASSERT_EQ(TraceUncutIntersectLists(loops, axis, crossings), ST_OK);
  ASSERT_EQ(TraceUncutSplitAxisList(crossings, &axis, pieces), ST_OK);
  EXPECT_EQ(pieces->count, 0);   // the short axis trace is dropped
  const auto traces = tracesOf(loops);
  const auto onA = attachedPieces(traces[0]), onB = attachedPieces(traces[1]);
  ASSERT_EQ(onA.size(), 2u);
  ASSERT_EQ(onB.size(), 1u);
  EXPECT_EQ(onA[0]->kind, ENGRAVE_PIECE_FREE_END);
  // Reversed to run away from the loop; the crossing point carries the loop's z.
  testsupport::expectPoints(onA[0]->trace, {{10, 5, -1, TRACE_POINT_PIECE_START}, {5, 5}});
  EXPECT_EQ(onA[1]->kind, ENGRAVE_PIECE_SAME_LEVEL);
  EXPECT_EQ(onA[1]->offset2, traces[1]);
  testsupport::expectXYZ(onA[1]->point2, 20, 5, -1);
  EXPECT_EQ(onB[0]->kind, ENGRAVE_PIECE_FREE_END);
  for (Trace *t : traces) TraceUncutFreeAttachedPieces(t);
  traceFreeList(&loops);
  arrayFree(crossings);
  TraceUncutFreePieceArray(&pieces);
}

TEST(EngraveSplit, ClosedAxisIsCutThroughItsSeam) {
  bsInitTolerances(1);
  TraceList loops = testsupport::listOf({rectOf(5, 2, 15, 8, -1)});
  TraceList axis = testsupport::listOf({rectOf(0, 0, 10, 10)});
  ElemArray *crossings = nullptr, *pieces = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 100, 100, &crossings), ST_OK);
  ASSERT_EQ(arrayCreateElem(int(sizeof(EngravePiece)), 4, 4, &pieces), ST_OK);
  ASSERT_EQ(TraceUncutIntersectLists(loops, axis, crossings), ST_OK);
  ASSERT_EQ(TraceUncutSplitAxisList(crossings, &axis, pieces), ST_OK);
  Trace *loop = tracesOf(loops).front();
  const auto on = attachedPieces(loop);
  ASSERT_EQ(on.size(), 2u);
  double total = 0;
  for (const EngravePiece *p : on) {
    EXPECT_EQ(p->kind, ENGRAVE_PIECE_SAME_LEVEL);
    double length = 0;
    traceGetLength2D(p->trace, &length);
    total += length;
  }
  EXPECT_NEAR(total, 40.0, 1e-9);   // the whole axis, in one piece inside and one round the seam
  TraceUncutFreeAttachedPieces(loop);
  traceFreeList(&loops);
  arrayFree(crossings);
  TraceUncutFreePieceArray(&pieces);
}

TEST(EngraveSplit, NullArguments) {
  ElemArray *pieces = nullptr;
  ASSERT_EQ(arrayCreateElem(int(sizeof(EngravePiece)), 4, 4, &pieces), ST_OK);
  TraceList axis = nullptr;
  EXPECT_EQ(TraceUncutSplitAxisList(nullptr, &axis, pieces), ST_NULL_REF);
  EXPECT_EQ(TraceUncutSplitAxis(pieces, nullptr, pieces), ST_NULL_REF);
  EXPECT_EQ(TraceUncutIntersectLists(nullptr, nullptr, nullptr), ST_BAD_ARGS);
  arrayFree(pieces);
}

// ---------------------------------------------------------------------------------------------
// Carving

TEST(EngraveCarve, DepthFollowsTheWidthOfAVShape) {
  bsInitTolerances(1);
  const MillTool tool = vTool();
  TraceList boundary = testsupport::listOf({{{0, 0}, {60, -20}, {60, 20}, {0, 0}}});
  Trace *bisector = testsupport::traceOf({{0, 0, 5}, {10, 0, 5}, {20, 0, 5}, {30, 0, 5}, {40, 0, 5}});
  Trace *carved = nullptr;
  int notProjected = 1;
  ASSERT_EQ(TraceUncutCarveTrace(&tool, boundary, nullptr, nullptr, bisector, &notProjected, &carved), ST_OK);
  ASSERT_NE(carved, nullptr);
  EXPECT_EQ(notProjected, 1);
  const auto points = pointsOf(carved);
  ASSERT_EQ(points.size(), 5u);
  for (const P &p : points) EXPECT_NEAR(p.z, -p.x / std::sqrt(10.0), 1e-9) << p.x;   // 45 degrees: depth = width
  EXPECT_EQ(pointsOf(bisector)[2].z, points[2].z);   // the source is carved as well
  ringFree(&carved);
  ringFree(&bisector);
  traceFreeList(&boundary);
}

TEST(EngraveCarve, FarPointsGetTheFullDepthOfTheTool) {
  bsInitTolerances(1);
  TraceList boundary = testsupport::listOf({rectOf(0, 0, 100, 100, 3)});
  Trace *line = testsupport::traceOf({{1, 50}, {50, 50}});
  struct Case {
    MillTool tool;
    double nearZ, farZ;
  } cases[] = {
      {ballTool(10), 3 - ballHeight(1), 3 - 10},
      {vTool(), 2, 3 - 50},
  };
  for (const Case &c : cases) {
    Trace *carved = nullptr;
    ASSERT_EQ(TraceUncutCarveTrace(&c.tool, boundary, nullptr, nullptr, line, nullptr, &carved), ST_OK);
    const auto points = pointsOf(carved);
    EXPECT_NEAR(points[0].z, c.nearZ, 1e-9);
    EXPECT_NEAR(points[1].z, c.farZ, 1e-9);
    ringFree(&carved);
  }
  ringFree(&line);
  traceFreeList(&boundary);
}

TEST(EngraveCarve, NoTopMeansNothingToCarve) {
  bsInitTolerances(1);
  const MillTool tool = ballTool(10);
  Trace *empty = nullptr;
  ASSERT_EQ(ringCreate(int(sizeof(TracePoint)), &empty), ST_OK);
  TraceList boundary = testsupport::listOfTraces({empty});
  Trace *line = testsupport::traceOf({{1, 50, 7}, {50, 50, 7}});
  Trace *carved = line;
  ASSERT_EQ(TraceUncutCarveTrace(&tool, boundary, nullptr, nullptr, line, nullptr, &carved), ST_OK);
  EXPECT_EQ(carved, nullptr);
  EXPECT_EQ(pointsOf(line)[0].z, 7.0);   // no plunge to the bottom of the number range
  ASSERT_EQ(TraceUncutCarveTrace(&tool, nullptr, nullptr, nullptr, line, nullptr, &carved), ST_OK);
  EXPECT_EQ(carved, nullptr);
  double top = 0;
  EXPECT_EQ(TraceUncutGetTopZ(empty, &top), ST_OK);
  EXPECT_EQ(top, -DBL_MAX);
  EXPECT_EQ(TraceUncutGetTopZ(line, &top), ST_OK);
  EXPECT_EQ(top, 7.0);
  EXPECT_EQ(TraceUncutGetTopZ(nullptr, &top), ST_NULL_REF);
  ringFree(&line);
  traceFreeList(&boundary);
}

TEST(EngraveCarve, AToolWithoutAnAnswerForTheRadiusFails) {
  bsInitTolerances(1);
  MillTool tool{};
  tool.kind = MTOOL_USER_DEFINED;
  tool.radius = 5;
  TraceList boundary = testsupport::listOf({rectOf(0, 0, 100, 100, 3)});
  Trace *line = testsupport::traceOf({{1, 50, 7}, {50, 50, 7}});
  Trace *carved = nullptr;
  EXPECT_EQ(TraceUncutCarveTrace(&tool, boundary, nullptr, nullptr, line, nullptr, &carved), ST_BAD_ARGS);
  EXPECT_EQ(carved, nullptr);
  EXPECT_EQ(pointsOf(line)[0].z, 7.0);
  ringFree(&line);
  traceFreeList(&boundary);
}

// A plate at z 1 under the engraving, reached through a projection object.
struct Projection {
  testsupport::PartPtr part;
  Proj *proj = nullptr;
  TraceProjector *projector = nullptr;
  Ring *work = nullptr;
  Projection() {
    std::vector<testsupport::Triangle3> plate;
    testsupport::addRectangle(plate, -20, 30, 30, 70, 1.0);
    part = testsupport::meshPart(plate);
    MillTool ball = ballTool(10);
    EXPECT_EQ(projBuild(PROJ_MODE_VERTICAL, 0.01, 0.01, 0.0, &ball, part.get(), &proj), ST_OK);
    EXPECT_EQ(projCreateTraceProjector(proj, nullptr, nullptr, nullptr, nullptr, &projector), ST_OK);
    EXPECT_EQ(ringCreate(int(sizeof(ProjPoint)), &work), ST_OK);
  }
  ~Projection() {
    projFreeTraceProjector(&projector);
    projFree(&proj);
    ringFree(&work);
    EndBusy();
  }
};

TEST(EngraveCarve, APieceReachingTheTopIsProjectedOntoThePart) {
  bsInitTolerances(1);
  const MillTool tool = ballTool(10);
  TraceList boundary = testsupport::listOf({rectOf(0, 0, 100, 100, 3)});
  Projection projection;
  Trace *line = testsupport::traceOf({{0, 50}, {5, 50}});   // starts on the wall: reaches the top
  Trace *carved = nullptr;
  int notProjected = 1;
  ASSERT_EQ(TraceUncutCarveTrace(&tool, boundary, projection.work, projection.projector, line, &notProjected,
                                 &carved),
            ST_OK);
  EXPECT_EQ(notProjected, 0);
  // The ball stands on the plate all along, one step of its radius apart (at most half the line).
  testsupport::expectPoints(carved, {{0, 50, 1}, {2.5, 50, 1}, {5, 50, 1}}, 1e-9);
  ringFree(&carved);

  // Deeper everywhere: copied, not projected.
  Trace *inner = testsupport::traceOf({{5, 50}, {10, 50}});
  notProjected = 1;
  ASSERT_EQ(TraceUncutCarveTrace(&tool, boundary, projection.work, projection.projector, inner, &notProjected,
                                 &carved),
            ST_OK);
  EXPECT_EQ(notProjected, 1);
  EXPECT_NEAR(pointsOf(carved)[1].z, -7.0, 1e-9);
  ringFree(&carved);

  // The projection polls the user's abort.
  BeginBusy();
  SetUserAbort();
  EXPECT_EQ(TraceUncutCarveTrace(&tool, boundary, projection.work, projection.projector, line, nullptr, &carved),
            ST_ABORTED);
  EXPECT_EQ(carved, nullptr);
  ringFree(&inner);
  ringFree(&line);
  traceFreeList(&boundary);
}

// ---------------------------------------------------------------------------------------------
// Loops with excursions, region and level passes

TEST(EngraveLoop, LoopDipsIntoEachCornerAndBack) {
  Engraving e;
  Trace *o6 = e.addOffset(6);
  e.split();
  TraceNest *record = newRecord(o6);
  Trace *loop = nullptr;
  ASSERT_EQ(TraceUncutEngraveLoop(-2, &e.tool, e.boundary, nullptr, nullptr, record, &loop), ST_OK);
  // Back up the piece onto the loop: the piece's own end point, marked where the axis was cut.
  constexpr int X = TRACE_POINT_PIECE_START;
  testsupport::expectPoints(loop,
                            {{20, 6, -2}, {34, 6, -2}, {40, 0, 0}, {34, 6, -2, X}, {34, 14, -2}, {40, 20, 0},
                             {34, 14, -2, X}, {6, 14, -2}, {0, 20, 0}, {6, 14, -2, X}, {6, 6, -2}, {0, 0, 0},
                             {6, 6, -2, X}, {20, 6, -2}},
                            1e-9);
  ringFree(&loop);
  std::free(record);

  // The corner pieces are used; the inner ones become passes of their own, each carved from the
  // loop's level down to the middle line.
  TraceList passes = nullptr;
  ASSERT_EQ(TraceUncutEngraveRegions(0, 0, &e.tool, e.boundary, nullptr, nullptr, e.offsets, &passes), ST_OK);
  const auto carved = tracesOf(passes);
  ASSERT_EQ(carved.size(), 4u);
  for (Trace *t : carved) {
    EXPECT_NEAR(firstPoint(t).z, -2.0, 1e-9);
    EXPECT_NEAR(lastPoint(t).z, -10.0, 1e-9);
    EXPECT_EQ(lastPoint(t).y, 10.0);
  }
  EXPECT_EQ(o6->extra, nullptr);   // every piece was taken off the offset
  traceFreeList(&passes);

  // The middle line lies inside the region: a pass on the side of the regions, above the level.
  TraceList level = nullptr;
  ASSERT_EQ(TraceUncutEngraveLevel(0, -12, 0, 0, &e.tool, e.boundary, nullptr, nullptr, e.pieces, &level), ST_OK);
  EXPECT_EQ(level, nullptr);
  ASSERT_EQ(TraceUncutEngraveLevel(1, -10, 0, 0, &e.tool, e.boundary, nullptr, nullptr, e.pieces, &level), ST_OK);
  EXPECT_EQ(level, nullptr);   // not above a level at its own depth
  static_cast<EngravePiece *>(e.pieces->data)[0].done = 0;
  ASSERT_EQ(TraceUncutEngraveLevel(1, -12, 0, 0, &e.tool, e.boundary, nullptr, nullptr, e.pieces, &level), ST_OK);
  ASSERT_EQ(bslistCount(level), 1);
  testsupport::expectPoints(tracesOf(level)[0], {{10, 10, -10}, {30, 10, -10}}, 1e-9);
  // A used piece is not carved again.
  TraceList again = nullptr;
  ASSERT_EQ(TraceUncutEngraveLevel(1, -12, 0, 0, &e.tool, e.boundary, nullptr, nullptr, e.pieces, &again), ST_OK);
  EXPECT_EQ(again, nullptr);
  traceFreeList(&level);
}

TEST(EngraveLoop, EngraveListReplacesEachLoopAndItsChildren) {
  Engraving e;
  Trace *o3 = e.addOffset(3);
  Trace *o6 = e.addOffset(6);
  e.split();
  // The records take the loops over from the offset list.
  for (TraceListNode *n = static_cast<TraceListNode *>(e.offsets);; n = n->next) {
    n->trace = nullptr;
    if (n->next == e.offsets) break;
  }
  TraceNest *top = newRecord(o3);
  TraceNest *child = newRecord(o6);
  bslistAppend(child, &top->children);
  ASSERT_EQ(TraceUncutEngraveList(-2, &e.tool, e.boundary, nullptr, nullptr, top), ST_OK);
  ASSERT_NE(top->trace, o3);
  ASSERT_NE(child->trace, o6);
  EXPECT_EQ(top->trace->extra, nullptr);
  // The upper loop dips into the corners, the lower one runs up the pieces between the levels
  // (outside it) and back: 4 x 2 points more each. Its inner pieces reach no higher than it.
  EXPECT_EQ(ringCount(top->trace), 6 + 8);
  EXPECT_EQ(ringCount(child->trace), 6 + 8);
  ringFree(&top->trace);
  ringFree(&child->trace);
  std::free(child);
  std::free(top);
}

TEST(EngraveLoop, NeedsTolerancesAndRecords) {
  Engraving e;
  Trace *o6 = e.addOffset(6);
  e.split();
  TraceNest *record = newRecord(o6);
  Trace *loop = nullptr;
  EXPECT_EQ(TraceUncutEngraveLoop(-2, &e.tool, e.boundary, nullptr, nullptr, nullptr, &loop), ST_NULL_REF);
  g_toleranceTable.values[7] = 1e-7;
  EXPECT_EQ(TraceUncutEngraveLoop(-2, &e.tool, e.boundary, nullptr, nullptr, record, &loop), ST_BAD_TOLERANCE);
  TraceList passes = nullptr;
  EXPECT_EQ(TraceUncutEngraveRegions(0, 0, &e.tool, e.boundary, nullptr, nullptr, e.offsets, &passes),
            ST_BAD_TOLERANCE);
  EXPECT_EQ(attachedPieces(o6).size(), 8u);   // nothing was taken off
  bsInitTolerances(1);
  auto *start = static_cast<RingNode *>(o6->used);
  EXPECT_EQ(TraceUncutAddExcursion(1, 0, &e.tool, e.boundary, nullptr, start, nullptr, nullptr, o6, nullptr, o6),
            ST_NULL_REF);
  std::free(record);
}

TEST(EngraveLoop, ExcursionFromTheMiddleOfAnArc) {
  bsInitTolerances(1);
  const MillTool tool = ballTool(10);
  TraceList boundary = testsupport::listOf({rectOf(-50, -50, 50, 50)});
  const double s = std::sqrt(0.5);
  // Half circle of radius 10 from (10, 0) over (0, 10) to (-10, 0), then back along the x axis.
  Trace *offset = testsupport::traceOf({{10, 0}, {0, 10, 0, TRACE_POINT_ARC}, {-10, 0}, {10, 0}});
  RingNode *start = static_cast<RingNode *>(offset->used);
  EngravePiece piece{};
  piece.trace = testsupport::traceOf({{s * 10, s * 10}, {20, 20}});
  piece.node1 = start;
  piece.offset1 = offset;
  piece.param1 = 0.25;   // 45 degrees along the half circle
  piece.kind = ENGRAVE_PIECE_FREE_END;
  Trace *output = testsupport::traceOf({{10, 0}});
  int advanced = 0;
  ASSERT_EQ(TraceUncutAddExcursion(1, 0, &tool, boundary, &piece, start, nullptr, nullptr, offset, &advanced, output),
            ST_OK);
  EXPECT_EQ(advanced, 1);
  EXPECT_EQ(piece.done, 1);
  const auto points = pointsOf(output);
  ASSERT_EQ(points.size(), 8u);
  // Arc to the piece's start, down and back, then the rest of the arc.
  const double c = std::cos(std::acos(-1.0) / 8), n = std::sin(std::acos(-1.0) / 8);
  EXPECT_NEAR(points[1].x, 10 * c, 1e-9);
  EXPECT_NEAR(points[1].y, 10 * n, 1e-9);
  EXPECT_EQ(points[1].flags, TRACE_POINT_ARC);
  EXPECT_NEAR(points[2].x, s * 10, 1e-9);
  EXPECT_EQ(points[2].flags, 0);
  EXPECT_NEAR(points[4].x, 20, 1e-9);
  EXPECT_NEAR(points[4].z, -10.0, 1e-9);   // far from the walls: the full depth of the ball
  EXPECT_NEAR(points[6].x, s * 10, 1e-9);
  EXPECT_NEAR(points[7].x, -10 * n, 1e-9);   // arc point at 112.5 degrees
  EXPECT_NEAR(points[7].y, 10 * c, 1e-9);
  EXPECT_EQ(points[7].flags, TRACE_POINT_ARC);
  ringFree(&piece.trace);
  ringFree(&output);
  ringFree(&offset);
  traceFreeList(&boundary);
}

// ---------------------------------------------------------------------------------------------
// Aligning and linking nested loops

TEST(EngraveNested, LoopStartsMoveOntoTheConnectingPieceAndTheLinkFollowsIt) {
  Engraving e;
  Trace *o3 = e.addOffset(3);
  Trace *o6 = e.addOffset(6);
  e.split();
  TraceNest *top = newRecord(o3);
  TraceNest *child = newRecord(o6);
  bslistAppend(child, &top->children);
  ASSERT_EQ(TraceUncutAlignLoopStarts(top), ST_OK);
  testsupport::expectXYZ(firstPoint(o6), 6, 6, -2);
  testsupport::expectXYZ(firstPoint(o3), 3, 3, -ballHeight(3), 1e-12);
  EXPECT_EQ(traceIsClosed(o6), 1);
  EXPECT_EQ(ringCount(o6), 7);   // the new start and the old one, which stays a corner

  ASSERT_EQ(TraceUncutLinkNestedLoops(&e.tool, e.boundary, top), ST_OK);
  ASSERT_EQ(bslistCount(top->groups), 1);
  const auto *group = static_cast<TraceGroup *>(top->groups);
  ASSERT_EQ(bslistCount(group->traces), 1);
  const auto *link = static_cast<TraceListNode *>(group->traces);
  EXPECT_EQ(link->motionType, ENGRAVE_MOTION_LINK);
  // Down the axis from the upper loop's start to the lower loop's start.
  testsupport::expectPoints(link->trace, {{3, 3, -ballHeight(3), TRACE_POINT_PIECE_START},
                                          {6, 6, -2, TRACE_POINT_PIECE_START}},
                            1e-9);
  int used = 0;
  for (const EngravePiece *p : attachedPieces(o6)) used += p->done;
  EXPECT_EQ(used, 1);
  EXPECT_EQ(child->groups, nullptr);

  // Every piece still sits at a node of its loop with its point on that node's segment.
  for (Trace *t : {o3, o6})
    for (const EngravePiece *p : attachedPieces(t)) {
      TraceSegment seg{};
      RingNode *cursor = p->node1;
      ASSERT_EQ(traceGetSegmentAtNode(&cursor, &seg), ST_OK);
      const double x = seg.p0->x + p->param1 * (seg.p1->x - seg.p0->x);
      const double y = seg.p0->y + p->param1 * (seg.p1->y - seg.p0->y);
      EXPECT_NEAR(x, p->point1.x, 1e-9);
      EXPECT_NEAR(y, p->point1.y, 1e-9);
    }
  traceFreeNestList(&top->groups);
  std::free(child);
  std::free(top);
}

// Hangs a piece from `from` at the parameter on the segment that starts at the node to `to`.
EngravePiece *hang(Trace *from, int nodeIndex, double param, Trace *to, RingNode *toNode) {
  auto *piece = static_cast<EngravePiece *>(std::calloc(1, sizeof(EngravePiece)));
  piece->node1 = testsupport::nodeAt(from, nodeIndex);
  const auto *a = static_cast<const TracePoint *>(piece->node1->data);
  const auto *b = static_cast<const TracePoint *>(piece->node1->next->data);
  piece->point1 = {a->x + param * (b->x - a->x), a->y + param * (b->y - a->y), a->z};
  piece->trace = testsupport::traceOf({{piece->point1.x, piece->point1.y}, {piece->point1.x, piece->point1.y - 1}});
  piece->offset1 = from;
  piece->param1 = param;
  piece->offset2 = to;
  piece->node2 = toNode;
  piece->kind = to ? ENGRAVE_PIECE_BETWEEN_LEVELS : ENGRAVE_PIECE_FREE_END;
  auto *attachment = static_cast<TraceAttachment *>(std::calloc(1, sizeof(TraceAttachment)));
  attachment->next = attachment->prev = attachment;
  attachment->data = piece;
  attachment->kind = 2;
  bslistAppend(attachment, &from->extra);
  return piece;
}

TEST(EngraveNested, PiecesOnTheCutSegmentStayWhereTheyWere) {
  bsInitTolerances(1);
  Trace *outer = testsupport::traceOf(rectOf(-2, -2, 12, 12, 0));
  Trace *inner = testsupport::traceOf(rectOf(0, 0, 10, 10, -2));
  EngravePiece *link = hang(inner, 0, 0.3, outer, testsupport::nodeAt(outer, 0));
  link->point2 = {2, -2, 0};
  link->param2 = 2.0 / 7.0;
  EngravePiece *before = hang(inner, 0, 0.1, nullptr, nullptr);
  EngravePiece *after = hang(inner, 0, 0.7, nullptr, nullptr);
  EngravePiece *elsewhere = hang(inner, 1, 0.5, nullptr, nullptr);
  TraceNest *top = newRecord(outer);
  TraceNest *child = newRecord(inner);
  bslistAppend(child, &top->children);
  ASSERT_EQ(TraceUncutAlignLoopStarts(top), ST_OK);
  testsupport::expectXYZ(firstPoint(inner), 3, 0, -2);
  testsupport::expectXYZ(firstPoint(outer), 2, -2, 0);
  EXPECT_EQ(link->node1, inner->used);
  EXPECT_EQ(link->node2, outer->used);
  EXPECT_EQ(link->param1, 0.0);
  EXPECT_EQ(link->param2, 0.0);
  for (const EngravePiece *p : {before, after, elsewhere}) {
    TraceSegment seg{};
    RingNode *cursor = p->node1;
    ASSERT_EQ(traceGetSegmentAtNode(&cursor, &seg), ST_OK);
    EXPECT_NEAR(seg.p0->x + p->param1 * (seg.p1->x - seg.p0->x), p->point1.x, 1e-12);
    EXPECT_NEAR(seg.p0->y + p->param1 * (seg.p1->y - seg.p0->y), p->point1.y, 1e-12);
  }
  EXPECT_EQ(after->node1, inner->used);   // beyond the new start: on the first segment now
  TraceUncutFreeAttachedPieces(inner);
  ringFree(&inner);
  ringFree(&outer);
  std::free(child);
  std::free(top);
}

struct PlainLoops {
  Trace *upper;
  Trace *lower;
  TraceNest *top;
  TraceNest *child;
  PlainLoops(const std::vector<P> &u, const std::vector<P> &l)
      : upper(testsupport::traceOf(u)), lower(testsupport::traceOf(l)), top(newRecord(upper)), child(newRecord(lower)) {
    bslistAppend(child, &top->children);
  }
  ~PlainLoops() {
    traceFreeNestList(&top->groups);
    ringFree(&upper);
    ringFree(&lower);
    std::free(child);
    std::free(top);
  }
  int links() const {
    return top->groups ? bslistCount(static_cast<TraceGroup *>(top->groups)->traces) : -1;
  }
};

TEST(EngraveNested, StraightLinkOnlyWhenItStaysNearBothLoops) {
  bsInitTolerances(1);
  const MillTool tool = ballTool(10);
  TraceList boundary = testsupport::listOf({rectOf(0, 0, 40, 20)});
  const double z3 = -ballHeight(3);
  {
    // Starts 3 apart in x and y: the move is sqrt(2) x their distance.
    PlainLoops loops({{3, 3, z3}, {37, 3, z3}, {37, 17, z3}, {3, 17, z3}, {3, 3, z3}}, rectOf(6, 6, 34, 14, -2));
    ASSERT_EQ(TraceUncutLinkNestedLoops(&tool, boundary, loops.top), ST_OK);
    ASSERT_EQ(loops.links(), 1);
    const auto *link = static_cast<TraceListNode *>(static_cast<TraceGroup *>(loops.top->groups)->traces);
    EXPECT_EQ(link->motionType, ENGRAVE_MOTION_LINK);
    testsupport::expectPoints(link->trace, {{3, 3, z3}, {6, 6, -2}});
  }
  {
    PlainLoops loops(rectOf(3, 3, 37, 17, z3), loopFromBottom(6, 6, 34, 14, -2));
    ASSERT_EQ(TraceUncutLinkNestedLoops(&tool, boundary, loops.top), ST_OK);
    EXPECT_EQ(loops.links(), 0);   // the group is there, empty
  }
  traceFreeList(&boundary);
}

TEST(EngraveNested, WithoutPiecesTheOuterStartMovesNearTheInnerStart) {
  bsInitTolerances(1);
  PlainLoops loops(rectOf(3, 3, 37, 17, -0.5), loopFromBottom(6, 6, 34, 14, -2));
  ASSERT_EQ(TraceUncutAlignLoopStarts(loops.top), ST_OK);
  testsupport::expectXYZ(firstPoint(loops.upper), 20, 3, -0.5);
  testsupport::expectXYZ(firstPoint(loops.lower), 20, 6, -2);
  EXPECT_EQ(traceIsClosed(loops.upper), 1);
}

// ---------------------------------------------------------------------------------------------
// The whole chain on the Voronoi kit's own medial axis and offset

TEST(EngraveChain, RectangleCarvedAlongItsMedialAxis) {
  Engraving e;
  traceFreeList(&e.axis);
  ASSERT_EQ(VRONIInterfaceComputeVD(e.boundary), ST_OK);
  ASSERT_EQ(VRONIInterfaceGetMedialAxis(0.0, 0.01, &e.axis), ST_OK);
  ASSERT_EQ(VRONIInterfaceComputeOffset(0.01, 1, 6.0, &e.offsets), ST_OK);
  VRONIInterfaceReset();
  ASSERT_EQ(bslistCount(e.offsets), 1);
  traceListSetZ(-2.0, e.offsets);
  e.split();

  TraceNest *record = newRecord(tracesOf(e.offsets)[0]);
  Trace *loop = nullptr;
  ASSERT_EQ(TraceUncutEngraveLoop(-2, &e.tool, e.boundary, nullptr, nullptr, record, &loop), ST_OK);
  std::free(record);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(traceIsClosed(loop), 1);
  // The loop at its level, with one dip up into each corner of the rectangle.
  int corners = 0;
  for (const P &p : pointsOf(loop)) {
    if (p.z == 0.0) {
      ++corners;
      EXPECT_TRUE((p.x == 0 || p.x == 40) && (p.y == 0 || p.y == 20)) << p;
    } else {
      EXPECT_NEAR(p.z, -2.0, 1e-9) << p;
    }
  }
  EXPECT_EQ(corners, 4);
  EXPECT_EQ(ringCount(loop), 5 + 8);
  ringFree(&loop);

  // Down from the loop to the middle line, and the middle line itself at the ball's full depth.
  TraceList passes = nullptr;
  ASSERT_EQ(TraceUncutEngraveRegions(0, 0, &e.tool, e.boundary, nullptr, nullptr, e.offsets, &passes), ST_OK);
  ASSERT_EQ(bslistCount(passes), 4);
  for (Trace *t : tracesOf(passes)) {
    EXPECT_NEAR(firstPoint(t).z, -2.0, 1e-9);
    EXPECT_NEAR(lastPoint(t).z, -10.0, 1e-9);
  }
  ASSERT_EQ(TraceUncutEngraveLevel(1, -12, 0, 0, &e.tool, e.boundary, nullptr, nullptr, e.pieces, &passes), ST_OK);
  ASSERT_EQ(bslistCount(passes), 5);
  for (const P &p : pointsOf(tracesOf(passes)[4])) EXPECT_NEAR(p.z, -10.0, 1e-9);
  traceFreeList(&passes);
}

}  // namespace
