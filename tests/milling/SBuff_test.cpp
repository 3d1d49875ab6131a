/*
 * Checks the grid buffer that holds crossing points in one ring per grid column and row, and the
 * scanners and tracers that turn those rings into contours. A test sizes a buffer with SBuffReset,
 * fills rings by hand with points that carry their edge indices, runs one function and compares
 * the result. The reset has to come first, since it makes the rings that the other calls index.
 * Tracing takes points out of the rings, so a second trace needs a refill. The last tests leave
 * the buffer out and work on lists of finished traces: chaining, measuring and closing them.
 */
#include "milling/SBuff.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/geom.h"
#include "core/status.h"
#include "machining/MTOOL.h"
#include "milling/SBUFFScan.h"
#include "milling/SBUFFTrace.h"
#include "milling/TAHScan.h"
#include "milling/proj.h"
#include "support/mill_tool.h"
#include "support/trace_build.h"

namespace {

using testsupport::OwnedList;
using testsupport::P;
using testsupport::pointsOf;
using testsupport::tracesOf;

// A buffer as its owner keeps it: zero-filled, freed at the end.
struct Buffer {
  // The zero fill matters: the first reset must find null ring arrays, and the refusal test relies
  // on columnRings still being null afterwards.
  SBuff *b = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  ~Buffer() {
    // SBuffFree answers a pointer to null with ST_BAD_ARGS, hence the guard.
    if (b) SBuffFree(&b);
  }
};

// The least a reset reads of a projection object: a part, a tool and the tolerances.
struct FakeProj {
  MillTool tool = testsupport::ballTool(1.0);
  GeomSet *part = nullptr;
  Proj proj{};
  FakeProj() {
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_EQ(geomCreate(1, GEOM_KIND_OTHER, &part), ST_OK);
    proj.part = part;
    // proj points into this same object, and the destructor frees part. Copying a FakeProj would
    // leave the copy pointing at the first one's tool and free the part twice, so keep it as a
    // local.
    proj.tool = &tool;
    proj.intol = proj.outol = 0.01;
  }
  ~FakeProj() { geomFree(&part); }
};

BBox boxOf(double x0, double y0, double x1, double y1) { return BBox{x0, y0, 0.0, x1, y1, 0.0}; }

// No range check: i must be below rings->count, which can be larger than the grid's current
// columns or rows after a smaller reset.
Ring *ringOf(PtrArray *rings, int i) { return static_cast<Ring *>(rings->data[i]); }

// A boundary point with its edge indices and its contact point.
TracePoint boundary(double x, double y, double z, int column, int row, Point3 contact = {}) {
  TracePoint p{};
  p.x = x;
  p.y = y;
  p.z = z;
  p.contact1 = contact;
  // The indices must agree with the ring the point is put in: a point on a vertical grid line goes
  // to columnRings[column], one on a horizontal line to rowRings[row].
  SBuffSetPointIndices(&p, column, row);
  return p;
}

// A null list counts as zero nodes, so the sums of spares hold even when the buffer or a ring has
// none left.
int countNodes(BsList list) { return list ? bslistCount(list) : 0; }

TEST(SBuffReset, SizesTheGridAndKeepsRingsAcrossLargerAndSmallerGrids) {
  FakeProj fake;
  Buffer buf;
  // Grid lines are counted, not cells: 10 by 4 at step 1 gives 10 + 1 = 11 columns and 4 + 1 = 5
  // rows.
  BBox box = boxOf(0, 0, 10, 4);
  ASSERT_EQ(SBuffReset(SBUFF_CROSSING_RINGS, &fake.proj, 1.0, &box, buf.b), ST_OK);
  EXPECT_EQ(buf.b->columns, 11);
  EXPECT_EQ(buf.b->rows, 5);
  EXPECT_DOUBLE_EQ(buf.b->tolerance, 0.01);
  EXPECT_EQ(buf.b->columnRings->count, 11);
  EXPECT_EQ(buf.b->rowCrossRings->count, 5);
  // Points in some rings go back to the shared spare list on the next reset.
  for (int i = 0; i < 11; ++i) {
    TracePoint p = boundary(i, 0, 0, i, 0);
    // Lending comes before the append so that the ring can take a spare node instead of allocating
    // one. In this loop there are no spares yet, so the appends create 11 * 2 = 22 nodes, the
    // number the later counts rest on.
    SBuffLendSpares(buf.b, ringOf(buf.b->columnRings, i));
    ASSERT_EQ(ringAppend(ringOf(buf.b->columnRings, i), &p), ST_OK);
    ASSERT_EQ(ringAppend(ringOf(buf.b->columnRings, i), &p), ST_OK);
  }
  box = boxOf(0, 0, 20, 30);   // larger: rings added
  ASSERT_EQ(SBuffReset(SBUFF_CROSSING_RINGS, &fake.proj, 1.0, &box, buf.b), ST_OK);
  EXPECT_EQ(buf.b->columns, 21);
  EXPECT_EQ(buf.b->rows, 31);
  EXPECT_EQ(buf.b->columnRings->count, 21);
  EXPECT_EQ(buf.b->rowRings->count, 31);
  // The 22 nodes have left their rings but were not freed.
  EXPECT_EQ(countNodes(buf.b->spare), 22);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(ringCount(ringOf(buf.b->columnRings, i)), 0);
  // The spare nodes are used again before anything is allocated.
  SBuffLendSpares(buf.b, ringOf(buf.b->rowRings, 3));
  TracePoint p = boundary(1, 3, 0, 1, 3);
  ASSERT_EQ(ringAppend(ringOf(buf.b->rowRings, 3), &p), ST_OK);
  // One of the 22 nodes now holds the appended point. The rest may sit with the buffer or with the
  // ring that borrowed them, so both places are added up: 22 - 1 = 21.
  EXPECT_EQ(countNodes(buf.b->spare) + countNodes(ringOf(buf.b->rowRings, 3)->spare), 21);

  // A height of 0.4 is less than one step, which leaves a single row. From here on the array
  // counts (21 and 31) exceed the grid (3 and 1), so code that walks the grid must be bounded by
  // columns and rows, not by the array counts.
  box = boxOf(0, 0, 2, 0.4);   // smaller: the arrays keep their rings, all empty
  ASSERT_EQ(SBuffReset(0, &fake.proj, 1.0, &box, buf.b), ST_OK);
  EXPECT_EQ(buf.b->columns, 3);
  EXPECT_EQ(buf.b->rows, 1);
  EXPECT_EQ(buf.b->columnRings->count, 21);
  EXPECT_EQ(buf.b->rowRings->count, 31);
  for (int j = 0; j < 31; ++j) EXPECT_EQ(ringCount(ringOf(buf.b->rowRings, j)), 0);
  // The node lent to row ring 3 is back too, which makes 22 again.
  EXPECT_EQ(countNodes(buf.b->spare), 22);
}

TEST(SBuffReset, RefusesStepsAndGridsThatCannotBeScanned) {
  FakeProj fake;
  Buffer buf;
  const BBox box = boxOf(0, 0, 10, 10);
  const struct {
    const char *name;
    double step;
    BBox box;
  } cases[] = {
      {"zero step", 0.0, box},
      {"negative step", -1.0, box},
      {"not a number", std::nan(""), box},
      {"infinite step", INFINITY, box},
      {"inverted box", 1.0, boxOf(10, 0, 0, 10)},
      // Node counts beyond an int: must be refused before anything is allocated.
      {"huge box at a fine step", 1e-9, boxOf(-1e6, -1e6, 1e6, 1e6)},
      {"just past the tile limit", 0.01, boxOf(0, 0, 10.01, 1)},
  };
  // The cases share one buffer, so a null columnRings shows that neither this case nor an earlier
  // one allocated anything. The huge box asks for 2e6 / 1e-9 = 2e15 cells a side, far beyond an
  // int.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SBuffReset(0, &fake.proj, c.step, &c.box, buf.b), ST_BAD_ARGS);
    EXPECT_EQ(buf.b->columnRings, nullptr);
  }
  const BBox limit = boxOf(0, 0, 10, 10);   // exactly 1000 cells a side
  EXPECT_EQ(SBuffReset(0, &fake.proj, 0.01, &limit, buf.b), ST_OK);
  // 1000 cells need 1001 grid lines, so the limit counts nodes and is itself still allowed.
  EXPECT_EQ(buf.b->columns, SBUFF_MAX_NODES);

  // A plain copy that shares the part with fake; only fake's destructor frees it.
  Proj noTool = fake.proj;
  noTool.tool = nullptr;
  EXPECT_EQ(SBuffReset(0, &noTool, 1.0, &box, buf.b), ST_BAD_ARGS);
  EXPECT_EQ(SBuffReset(0, nullptr, 1.0, &box, buf.b), ST_BAD_ARGS);
  EXPECT_EQ(SBuffReset(0, &fake.proj, 1.0, &box, nullptr), ST_BAD_ARGS);
  SBuff *none = nullptr;
  EXPECT_EQ(SBuffFree(&none), ST_BAD_ARGS);
  EXPECT_EQ(SBuffFree(nullptr), ST_BAD_ARGS);
}

TEST(SBuffFree, FreesAllRingsWhateverTheirCounts) {
  FakeProj fake;
  // A bare pointer instead of Buffer, because the test itself frees the buffer and then looks at
  // the pointer.
  SBuff *b = static_cast<SBuff *>(std::calloc(1, sizeof(SBuff)));
  // 3 columns against 41 rows: a free that ran over the rows with the column count would leave 38
  // row rings behind.
  const BBox tall = boxOf(0, 0, 2, 40);   // more rows than columns
  ASSERT_EQ(SBuffReset(SBUFF_CROSSING_RINGS, &fake.proj, 1.0, &tall, b), ST_OK);
  // Row 39 lies past the column count, so this node is reached only if the crossing rings are
  // freed by their own count.
  TracePoint p = boundary(0, 39, 0, 0, 39);
  ASSERT_EQ(ringAppend(ringOf(b->rowCrossRings, 39), &p), ST_OK);
  ASSERT_EQ(SBuffFree(&b), ST_OK);   // the sanitizer reports anything left behind
  EXPECT_EQ(b, nullptr);
}

TEST(TAHScanLevelCrossings, InterpolatesCrossingsAndKeepsOnePerPlace) {
  FakeProj fake;
  Buffer buf;
  const BBox box = boxOf(0, 0, 4, 4);
  ASSERT_EQ(SBuffReset(SBUFF_CROSSING_RINGS, &fake.proj, 1.0, &box, buf.b), ST_OK);
  // Heights along this column are 0, 4, 2, 4, 4 against the level 2. From 0 to 4 the level is met
  // halfway, at y 0.5. Both 4 to 2 and 2 to 4 meet it at y 2.0, and that place must be listed
  // once.
  Ring *column = ringOf(buf.b->columnRings, 1);
  // Up through the level, down onto it exactly and up again (two crossings at one Y), then down.
  const TracePoint points[] = {boundary(1, 0.0, 0, 1, 0, {1, 0, -1}), boundary(1, 1.0, 4, 1, 0, {1, 1, 3}),
                               boundary(1, 2.0, 2, 1, 1, {1, 2, 1}), boundary(1, 2.5, 4, 1, 2, {1, 2.5, 3}),
                               boundary(1, 3.0, 4, 1, 2, {1, 3, 3})};
  for (const TracePoint &p : points) ASSERT_EQ(ringAppend(column, &p), ST_OK);
  Ring *row = ringOf(buf.b->rowRings, 2);
  const TracePoint rowPoints[] = {boundary(0.0, 2, 3, 0, 2), boundary(0.5, 2, 1, 0, 2)};
  for (const TracePoint &p : rowPoints) ASSERT_EQ(ringAppend(row, &p), ST_OK);

  // Reads the column and row rings and writes the crossing rings. The source rings keep their
  // points, which is why a second level can be scanned below without a refill.
  ASSERT_EQ(TAHScanLevelCrossings(2.0, buf.b), ST_OK);
  const std::vector<P> got = pointsOf(ringOf(buf.b->columnCrossRings, 1));
  const std::vector<P> want = {{1, 0.5, 2}, {1, 2.0, 2}};
  EXPECT_EQ(got, want);
  const auto records = testsupport::recordsOf(ringOf(buf.b->columnCrossRings, 1));
  ASSERT_EQ(records.size(), 2u);
  int c = 0, r = 0;
  SBuffGetPointIndices(&records[0], &c, &r);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 0);
  EXPECT_DOUBLE_EQ(records[0].contact1.y, 0.5);   // interpolated like the point
  // Halfway between the contact heights -1 and 3.
  EXPECT_DOUBLE_EQ(records[0].contact1.z, 1.0);
  SBuffGetPointIndices(&records[1], &c, &r);
  // The crossing carries row 2, although the point lying exactly on the level was stored with row
  // 1.
  EXPECT_EQ(r, 2);
  const std::vector<P> rowGot = pointsOf(ringOf(buf.b->rowCrossRings, 2));
  ASSERT_EQ(rowGot.size(), 1u);
  // The height falls from 3 to 1 between x 0 and 0.5, so the level 2 is met halfway.
  EXPECT_DOUBLE_EQ(rowGot[0].x, 0.25);

  // A second level empties the crossing rings first.
  ASSERT_EQ(TAHScanLevelCrossings(10.0, buf.b), ST_OK);
  EXPECT_EQ(ringCount(ringOf(buf.b->columnCrossRings, 1)), 0);
  Buffer noCrossings;
  ASSERT_EQ(SBuffReset(0, &fake.proj, 1.0, &box, noCrossings.b), ST_OK);
  // Without SBUFF_CROSSING_RINGS at the reset there is nowhere to put the crossings, and the scan
  // refuses.
  EXPECT_EQ(TAHScanLevelCrossings(1.0, noCrossings.b), ST_BAD_ARGS);
}

// Four crossings in one cell from two contours that come close there: the tracer must keep each
// contour on the side of its contact, where the nearest point would cross over.
TEST(SBUFFTraceContours, TwoContoursMeetingInASaddleCellStayApart) {
  FakeProj fake;
  Buffer buf;
  const BBox box = boxOf(0, 0, 3, 3);
  ASSERT_EQ(SBuffReset(0, &fake.proj, 1.0, &box, buf.b), ST_OK);
  // The ASSERT leaves only the lambda, not the test: after a failed append the test runs on.
  auto add = [&](PtrArray *rings, int line, TracePoint p) { ASSERT_EQ(ringAppend(ringOf(rings, line), &p), ST_OK); };
  // Contour A (material to the lower left) and contour B (to the upper right).
  auto a = [](double x, double y, int c, int r) { return boundary(x, y, 0, c, r, {x - 1, y - 1, 0}); };
  // The contact lies one unit up and right of the point, for the other contour one unit down and
  // left. This is what tells the two apart inside the shared cell.
  auto b = [](double x, double y, int c, int r) { return boundary(x, y, 0, c, r, {x + 1, y + 1, 0}); };
  // Row rings are indexed by y and column rings by x. In cell (1, 1), contour A has the bottom and
  // left crossings, B the top and right. From the left one at (1, 1.7) the nearest is B's top at
  // (1.3, 2), 0.42 away, while A's own bottom at (1.3, 1) is 0.76 away.
  add(buf.b->rowRings, 0, a(1.4, 0, 1, 0));
  add(buf.b->rowRings, 1, a(1.3, 1, 1, 1));
  add(buf.b->columnRings, 1, a(1.0, 1.7, 1, 1));
  add(buf.b->columnRings, 0, a(0.0, 1.8, 0, 1));
  add(buf.b->rowRings, 2, b(1.3, 2, 1, 2));
  add(buf.b->rowRings, 3, b(1.2, 3, 1, 3));
  add(buf.b->columnRings, 2, b(2.0, 1.3, 2, 1));
  add(buf.b->columnRings, 3, b(3.0, 1.2, 3, 1));

  OwnedList out;
  ASSERT_EQ(SBUFFTraceContours(1, buf.b, buf.b->columnRings, buf.b->rowRings, nullptr, nullptr, nullptr, &out.list),
            ST_OK);
  const auto traces = tracesOf(out.list);
  ASSERT_EQ(traces.size(), 2u);
  for (Trace *t : traces) {
    const std::vector<P> pts = pointsOf(t);
    EXPECT_EQ(pts.size(), 4u);
    // The line x + y = 3 separates the contours: A's sums are at most 2.7 and B's at least 3.3.
    // The first point fixes the side, so the order of the traces does not matter.
    const bool lowerLeft = pts.front().x + pts.front().y < 3.0;
    for (const P &p : pts) EXPECT_EQ(p.x + p.y < 3.0, lowerLeft) << p;
  }
  for (int i = 0; i < 4; ++i) {   // every point went into a contour
    EXPECT_EQ(ringCount(ringOf(buf.b->rowRings, i)), 0);
    EXPECT_EQ(ringCount(ringOf(buf.b->columnRings, i)), 0);
  }
}

TEST(SBUFFTraceContours, ClosesContoursThatComeBackAndLeavesOthersOpen) {
  FakeProj fake;
  const BBox box = boxOf(0, 0, 4, 4);
  // A diamond round node (2, 2) and a line that crosses the grid.
  const struct {
    const char *name;
    std::vector<std::pair<bool, TracePoint>> points;   // (row ring?, point)
    size_t count;
    bool closed;
  } cases[] = {
      {"loop round a node",
       {{true, boundary(1.5, 2, 0, 1, 2)},
        {true, boundary(2.5, 2, 0, 2, 2)},
        {false, boundary(2, 1.4, 0, 2, 1)},
        {false, boundary(2, 2.5, 0, 2, 2)}},
       5, true},
      {"line across the grid",
       {{false, boundary(0, 0.5, 0, 0, 0)},
        {false, boundary(1, 0.5, 0, 1, 0)},
        {false, boundary(2, 0.5, 0, 2, 0)},
        {false, boundary(3, 0.5, 0, 3, 0)},
        {false, boundary(4, 0.5, 0, 4, 0)}},
       5, false},
      {"single point", {{true, boundary(1.5, 2, 0, 1, 2)}}, 1, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buf;
    ASSERT_EQ(SBuffReset(0, &fake.proj, 1.0, &box, buf.b), ST_OK);
    for (const auto &[row, p] : c.points) {
      int col = 0, r = 0;
      SBuffGetPointIndices(&p, &col, &r);
      // The point's own indices choose the ring, so the table need not name it twice.
      ASSERT_EQ(ringAppend(row ? ringOf(buf.b->rowRings, r) : ringOf(buf.b->columnRings, col), &p), ST_OK);
    }
    for (int flag : {0, 1}) {
      if (flag == 1) {   // refill for the tangent rule
        // The run with flag 0 took the points out of the rings.
        ASSERT_EQ(SBuffReset(0, &fake.proj, 1.0, &box, buf.b), ST_OK);
        for (const auto &[row, p] : c.points) {
          int col = 0, r = 0;
          SBuffGetPointIndices(&p, &col, &r);
          ASSERT_EQ(ringAppend(row ? ringOf(buf.b->rowRings, r) : ringOf(buf.b->columnRings, col), &p), ST_OK);
        }
      }
      OwnedList out;
      ASSERT_EQ(SBUFFTraceContours(flag, buf.b, buf.b->columnRings, buf.b->rowRings, nullptr, nullptr, nullptr,
                                   &out.list),
                ST_OK);
      ASSERT_EQ(bslistCount(out.list), 1);
      const std::vector<P> pts = pointsOf(out.trace());
      EXPECT_EQ(pts.size(), c.count);
      // The size test is needed for the single point, where front and back are the same point. The
      // loop's fifth point is its start repeated; the open line has five points as well, so the
      // count alone would not tell them apart.
      EXPECT_EQ(pts.front() == pts.back() && pts.size() > 2, c.closed);
    }
  }
}

TEST(SBUFFTraceNextCrossing, TakesTheNearerOfTwoAndTheFirstInEdgeOrderOnTies) {
  FakeProj fake;
  Buffer buf;
  const BBox box = boxOf(0, 0, 3, 3);
  ASSERT_EQ(SBuffReset(0, &fake.proj, 1.0, &box, buf.b), ST_OK);
  int column = 0, row = 0, edge = 0, columnScan = 0, rowScan = 0;
  Ring *ring = nullptr;
  RingNode *point = nullptr;
  // With no points in the rings there is nothing to start from, and the search returns 0.
  EXPECT_EQ(SBUFFTraceFindStart(buf.b, buf.b->columnRings, buf.b->rowRings, &columnScan, &rowScan, &column, &row,
                                &edge, &ring, &point),
            0);
  // These lie on the top and right edges of cell (1, 1), so they belong to row ring 2 and column
  // ring 2. The search does not remove what it finds, so one filling serves all three cases.
  const TracePoint top = boundary(1.5, 2, 0, 1, 2), right = boundary(2, 1.5, 0, 2, 1);
  ASSERT_EQ(ringAppend(ringOf(buf.b->rowRings, 2), &top), ST_OK);
  ASSERT_EQ(ringAppend(ringOf(buf.b->columnRings, 2), &right), ST_OK);
  const struct {
    const char *name;
    double x, y;
    int edge;
  } cases[] = {{"right nearer", 1.9, 1.2, 2}, {"top nearer", 1.2, 1.9, 3}, {"equal: right first", 1.5, 1.5, 2}};
  // Edge 2 is the right side and 3 the top. From (1.9, 1.2) the right crossing is 0.32 away and
  // the top one 0.89; from (1.5, 1.5) both are 0.5 away and the lower edge number wins.
  for (const auto &c : cases) {
    Trace *current = nullptr;
    ASSERT_EQ(ringCreate(sizeof(TracePoint), &current), ST_OK);
    const TracePoint here = boundary(c.x, c.y, 0, 1, 1);
    ASSERT_EQ(ringAppend(current, &here), ST_OK);
    point = static_cast<RingNode *>(current->used);
    ASSERT_EQ(SBUFFTraceNextCrossing(buf.b, current, buf.b->columnRings, buf.b->rowRings, 1, 1, &edge, &ring, &point),
              1);
    EXPECT_EQ(edge, c.edge) << c.name;
    EXPECT_EQ(ring, edge == 2 ? ringOf(buf.b->columnRings, 2) : ringOf(buf.b->rowRings, 2));
    // The previous call received point by address, so it is set back to the trace's point before
    // the next search.
    point = static_cast<RingNode *>(current->used);
    // Three cells a side are numbered 0 to 2, so column 3 has a grid line but no cell.
    EXPECT_EQ(SBUFFTraceNextCrossing(buf.b, current, buf.b->columnRings, buf.b->rowRings, 3, 0, &edge, &ring, &point),
              0) << "cell outside the grid";
    ringFree(&current);
  }
}

// Distance call-back of the tests: plain XY distance.
int xyDistance(void *, const TracePoint *a, const TracePoint *b, double *d) {
  *d = std::hypot(a->x - b->x, a->y - b->y);
  return ST_OK;
}

TEST(SBUFFTraceContoursByDistance, EndsWhereTheRemainingCrossingsBelongToEachOther) {
  FakeProj fake;
  Buffer buf;
  const BBox box = boxOf(0, 0, 3, 3);
  ASSERT_EQ(SBuffReset(0, &fake.proj, 1.0, &box, buf.b), ST_OK);
  // In cell (1, 1): entered from the bottom at (1.5, 1); the top and right crossings lie close
  // together and far from it.
  const TracePoint bottom0 = boundary(1.5, 0, 0, 1, 0), bottom = boundary(1.5, 1, 0, 1, 1);
  // From the bottom crossing, right is 1.03 away and top 1.08, but those two are only 0.14 apart.
  // Taking merely the nearest would pull right into this contour.
  const TracePoint top = boundary(1.9, 2, 0, 1, 2), right = boundary(2, 1.9, 0, 2, 1);
  ASSERT_EQ(ringAppend(ringOf(buf.b->rowRings, 0), &bottom0), ST_OK);
  ASSERT_EQ(ringAppend(ringOf(buf.b->rowRings, 1), &bottom), ST_OK);
  ASSERT_EQ(ringAppend(ringOf(buf.b->rowRings, 2), &top), ST_OK);
  ASSERT_EQ(ringAppend(ringOf(buf.b->columnRings, 2), &right), ST_OK);
  OwnedList out;
  ASSERT_EQ(SBUFFTraceContoursByDistance(buf.b, buf.b->columnRings, buf.b->rowRings, nullptr, xyDistance, nullptr,
                                         nullptr, nullptr, &out.list),
            ST_OK);
  const auto traces = tracesOf(out.list);
  // Only a lower bound: how the top and right crossings are divided among the remaining traces is
  // left open.
  ASSERT_GE(traces.size(), 2u);
  EXPECT_EQ(pointsOf(traces[0]), (std::vector<P>{{1.5, 0}, {1.5, 1}}));
}

TEST(SBUFFScanChainTraces, JoinsByTheNearestEndsAndClosesLoops) {
  const struct {
    const char *name;
    std::vector<std::vector<P>> in;
    std::vector<std::vector<P>> out;
  } cases[] = {
      {"end to start", {{{0, 0}, {1, 0}}, {{1.1, 0}, {2, 0}}}, {{{0, 0}, {1, 0}, {1.1, 0}, {2, 0}}}},
      {"end to end", {{{0, 0}, {1, 0}}, {{2, 0}, {1.1, 0}}}, {{{0, 0}, {1, 0}, {1.1, 0}, {2, 0}}}},
      {"start to start", {{{1, 0}, {2, 0}}, {{0.9, 0}, {0, 0}}}, {{{0, 0}, {0.9, 0}, {1, 0}, {2, 0}}}},
      {"start to end", {{{1, 0}, {2, 0}}, {{0, 0}, {0.9, 0}}}, {{{0, 0}, {0.9, 0}, {1, 0}, {2, 0}}}},
      {"too far apart", {{{0, 0}, {1, 0}}, {{1.5, 0}, {2, 0}}}, {{{0, 0}, {1, 0}}, {{1.5, 0}, {2, 0}}}},
      {"pieces of a square close",
       {{{0, 0}, {2, 0}, {2, 2}}, {{2, 2.1}, {0, 2}, {0, 0.2}}},
       {{{0, 0}, {2, 0}, {2, 2}, {2, 2.1}, {0, 2}, {0, 0.2}, {0, 0}}}},
      // Ties within 1e-6: the candidate with fewer points is joined first.
      {"tie joins the shorter piece",
       {{{0, 0}, {1, 0}}, {{1, 0.2}, {1, 0.5}, {1, 1}}, {{1, -0.2}, {1, -1}}},
       {{{0, 0}, {1, 0}, {1, -0.2}, {1, -1}}, {{1, 0.2}, {1, 0.5}, {1, 1}}}},
      {"closed trace kept", {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 0}}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OwnedList list(c.in);
    // The tolerance 0.3 joins the gaps of 0.1 and 0.2 in the table and leaves the gap of 0.5. The
    // first piece keeps its direction; the other is turned round when two like ends meet, and both
    // end points of a gap stay in the result.
    ASSERT_EQ(SBUFFScanChainTraces(0.3, &list.list), ST_OK);
    std::vector<std::vector<P>> got;
    for (Trace *t : tracesOf(list.list)) got.push_back(pointsOf(t));
    EXPECT_EQ(got, c.out);
  }
  EXPECT_EQ(SBUFFScanChainTraces(0.3, nullptr), ST_BAD_ARGS);
  TraceList empty = nullptr;
  // An empty list is a null list and is fine; only a missing address of the list is an error.
  EXPECT_EQ(SBUFFScanChainTraces(0.3, &empty), ST_OK);
}

TEST(SBUFFScanIsClosedWithin, NeedsMoreThanTwoPointsAndALengthBeyondTheTolerance) {
  const struct {
    std::vector<P> points;
    double tol;
    int closed;
  } cases[] = {
      {{{0, 0}, {1, 0}, {0, 0.05}}, 0.1, 1},
      {{{0, 0}, {0, 0.05}}, 0.1, 0},                    // two points: never closed
      {{{0, 0}, {0.02, 0}, {0, 0.01}}, 0.1, 0},         // no longer than the tolerance
      {{{0, 0}, {1, 0}, {0, 0.2}}, 0.1, 0},
  };
  for (const auto &c : cases) {
    testsupport::OwnedTrace t(c.points);
    // In the third case the ends are 0.01 apart, but the whole trace is only about 0.042 long,
    // below the tolerance of 0.1, so it does not count as a loop.
    EXPECT_EQ(SBUFFScanIsClosedWithin(c.tol, t.t), c.closed);
  }
  double d = 0;
  int kind = 0;
  // The four end pairs are 3, 2, 1.12 and 0.5 apart; the last, from a's start to b's end, is the
  // distance returned.
  testsupport::OwnedTrace a({{0, 0}, {1, 0}}), b({{3, 0}, {0, 0.5}});
  ASSERT_EQ(SBUFFScanEndDistance(a.t, b.t, &d, &kind), ST_OK);
  EXPECT_DOUBLE_EQ(d, 0.5);
  // Several bits can be set at once, so kind must be tested by bits and not compared with a single
  // value.
  EXPECT_EQ(kind, 1 | 2 | 8);   // every pair nearer than those before it; first to last nearest
}

TEST(SBUFFScanCloseNearLoops, ClosesWhenTheEndComesBackWithinThreeCells) {
  auto make = [](std::vector<std::array<double, 2>> xy, double step) {
    std::vector<Trace *> traces;
    Trace *t = nullptr;
    // EXPECT again, since this lambda returns a list and a fatal assertion needs a void function.
    EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &t), ST_OK);
    for (auto [x, y] : xy) {
      // The closing call gets neither the step nor a buffer, so the grid scale has to come with
      // the points. Indices are rounded to the nearest node: (1.5, 0.5) becomes column 2, row 1.
      TracePoint p = boundary(x, y, 0, int(std::lround(x / step)), int(std::lround(y / step)));
      EXPECT_EQ(ringAppend(t, &p), ST_OK);
    }
    return testsupport::listOfTraces({t});
  };
  const struct {
    const char *name;
    std::vector<std::array<double, 2>> xy;
    bool closes;
  } cases[] = {
      {"end behind the start", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {-1, 1}}, true},
      {"ends far apart", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, false},
      {"end ahead of the start", {{0, 0}, {10, 0}, {10, 10}, {1.5, 0.5}}, false},
      {"ends met", {{0, 0}, {10, 0}, {10, 10}, {0, 1e-7}}, true},
      {"two points", {{0, 0}, {0.5, 0}}, false},
  };
  // The start heads towards +x. An end at (-1, 1) lies behind it and closes; one at (1.5, 0.5) is
  // about as near but already ahead of the start, so closing would turn back on the path. An end
  // five cells away is too far.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TraceList list = make(c.xy, 1.0);
    ASSERT_EQ(SBUFFScanCloseNearLoops(list), ST_OK);
    const std::vector<P> pts = pointsOf(tracesOf(list)[0]);
    // Closing adds one point, even where the ends already met within 1e-7.
    EXPECT_EQ(pts.size(), c.xy.size() + (c.closes ? 1 : 0));
    traceFreeList(&list);
  }
  // Unlike SBUFFScanChainTraces, this function takes the list itself, so an empty (null) list is
  // refused.
  EXPECT_EQ(SBUFFScanCloseNearLoops(nullptr), ST_BAD_ARGS);
}

}  // namespace
