/*
 * Runs the selection, isolation, extension, Z-move, curve and nearest-move functions on small
 * toolpaths whose results can be worked out by hand. A toolpath is built in an OwnedCls and a
 * selection in an OwnedRing; the function under test reads or changes them, and the test then
 * compares snapshots of the ring or the points left in the list. Selection entries work in pairs,
 * entry 0 with 1 and 2 with 3, so their order matters as much as their content. An entry points at
 * a record inside a list, so that list has to outlive the use of the ring.
 */
#include "machining/cls_select.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/ring.h"
#include "core/status.h"
#include "machining/cls.h"
#include "support/cls_build.h"
#include "support/recording_host.h"
#include "trace/trace.h"
#include "trace/trace_transform.h"

namespace {

using testsupport::clsIsPoint;
using testsupport::clsPos;
using testsupport::clsRecords;
using testsupport::clsText;
using testsupport::OwnedCls;

// Origin, then the X, Y and Z axes. These are the world's own, so going into this frame leaves
// coordinates unchanged.
const PlaneFrame kTopView{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Owns a ring sized for ClsSelection entries and frees it at the end of the scope, also when an
// ASSERT returns early. The constructor checks with EXPECT because the ASSERT macros return from
// the function and cannot be used in a constructor.
struct OwnedRing {
  Ring *ring = nullptr;
  OwnedRing() { EXPECT_EQ(ringCreate(int(sizeof(ClsSelection)), &ring), ST_OK); }
  ~OwnedRing() { ringFree(&ring); }
  // Copies the entries out by value, so a snapshot keeps the old contents after a later call has
  // changed or emptied the ring. The record pointers in it still lead into the list.
  std::vector<ClsSelection> entries() const {
    std::vector<ClsSelection> out;
    for (RingNode *n : bslistRecords<RingNode>(ring->used)) out.push_back(*static_cast<ClsSelection *>(n->data));
    return out;
  }
  // Selects a point at its own position, as opposed to a spot along a move. A failing ASSERT
  // returns from this helper and not from the calling test.
  void add(ClsRecord *r) {
    const Point3 p = clsPos(r);
    ASSERT_EQ(clsAddSelection(r, &p, ring), ST_OK);
  }
};

// Repeats the first corner at the end, so four corners give five trace points. The corners must
// not be empty, since front() is taken from them. The caller frees the trace with ringFree.
Trace *closedOutline(std::vector<Point3> corners) {
  Trace *t = nullptr;
  EXPECT_EQ(ringCreate(int(sizeof(TracePoint)), &t), ST_OK);
  corners.push_back(corners.front());
  for (const Point3 &c : corners) {
    TracePoint p{};
    p.x = c.x, p.y = c.y, p.z = c.z;
    EXPECT_EQ(ringAppend(t, &p), ST_OK);
  }
  return t;
}

std::vector<Point3> outlinePoints(const Trace *t) {
  std::vector<Point3> out;
  for (RingNode *n : bslistRecords<RingNode>(t->used)) {
    const auto *p = static_cast<const TracePoint *>(n->data);
    out.push_back({p->x, p->y, p->z});
  }
  return out;
}

// Compares coordinate by coordinate with an inclusive tolerance, so 0 asks for equal values. A NaN
// coordinate makes the result false.
bool same(const Point3 &a, const Point3 &b, double tol = 1e-12) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

std::vector<Point3> pointsOf(const ClsList *list) {
  std::vector<Point3> out;
  for (const ClsRecord *r : clsRecords(list))
    if (clsIsPoint(r)) out.push_back(clsPos(r));
  return out;
}

// An L-shaped flat toolpath: (0,0) -> (10,0) -> (10,10).
void buildL(OwnedCls &c) { c.start().move(FEED_CUT, 0, 0, 0).at(10, 0, 0).at(10, 10, 0); }

TEST(ClsSelect, RectangleCrossingAMoveTwiceBecomesTwoPointsInOrder) {
  OwnedCls c;
  buildL(c);
  OwnedRing sel;
  // Drawn right to left: the crossings still come in order along the move.
  Trace *outline = closedOutline({{4, -1, 0}, {2, -1, 0}, {2, 1, 0}, {4, 1, 0}});
  // Taken before the call: the selection works in the view's frame, but the caller's outline must
  // come out with its own coordinates.
  const std::vector<Point3> before = outlinePoints(outline);
  const PlaneFrame shifted{{1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // local x = world x - 1
  int firstIndex = 0;
  ASSERT_EQ(clsSelectMoves(&shifted, outline, c.get(), sel.ring, &firstIndex), ST_OK);
  const std::vector<Point3> after = outlinePoints(outline);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(same(before[i], after[i]));
  ringFree(&outline);

  const std::vector<ClsSelection> e = sel.entries();
  ASSERT_EQ(e.size(), 2u);
  ClsRecord *p0 = clsFindFirstPoint(c.get());
  // Both crossings lie on the move from (0,0) to (10,0). An entry names the point its move starts
  // from, so the two share one record and differ in position.
  EXPECT_EQ(e[0].record, p0);
  EXPECT_EQ(e[1].record, p0);
  // Outline and positions both go into the view's frame, so the crossings are where they are
  // in the world; a side left out of the frame would shift them by one.
  EXPECT_TRUE(same(e[0].position, {2, 0, 0}));
  EXPECT_TRUE(same(e[1].position, {4, 0, 0}));
  EXPECT_EQ(firstIndex, 2);  // MOTION/START, MOTION, first point

  // Applying turns the positions into real points of the path: 3 points become 5, namely (0,0),
  // (2,0), (4,0), (10,0) and (10,10). The ring is updated too, so its entries then name the
  // inserted records instead of the start of the move.
  ASSERT_EQ(clsApplyEditedPoints(sel.ring, c.get()), ST_OK);
  const std::vector<Point3> pts = pointsOf(c.get());
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_TRUE(same(pts[1], {2, 0, 0}));
  EXPECT_TRUE(same(pts[2], {4, 0, 0}));
  for (const ClsSelection &s : sel.entries()) {
    EXPECT_TRUE(same(clsPos(s.record), s.position));
    EXPECT_EQ(s.record->mark & CLS_MARK_INSERTED, CLS_MARK_INSERTED);
  }
}

TEST(ClsSelect, OutlineAroundEverythingSelectsTheEndsAndIsolateEmptiesIt) {
  OwnedCls c;
  buildL(c);
  OwnedRing sel;
  Trace *outline = closedOutline({{-5, -5, 0}, {15, -5, 0}, {15, 15, 0}, {-5, 15, 0}});
  ASSERT_EQ(clsSelectMoves(&kTopView, outline, c.get(), sel.ring, nullptr), ST_OK);
  ringFree(&outline);
  // No edge of the outline meets the path, so there is no crossing to report. The path lies inside
  // as a whole, and its first and last points bound the selection.
  const std::vector<ClsSelection> e = sel.entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].record, clsFindFirstPoint(c.get()));
  EXPECT_EQ(e[1].record, clsFindLastPoint(c.get()));
  // With the whole path selected nothing lies outside, so the ring ends empty. The second call
  // starts from that empty ring and is refused, while selecting with neither outline nor list
  // counts as success.
  ASSERT_EQ(clsIsolateSelection(c.get(), sel.ring), ST_OK);
  EXPECT_TRUE(sel.entries().empty());
  EXPECT_EQ(clsIsolateSelection(c.get(), sel.ring), ST_NULL_REF);
  EXPECT_EQ(clsSelectMoves(&kTopView, nullptr, nullptr, sel.ring, nullptr), ST_OK);
}

TEST(ClsSelect, IsolateAMiddleStretchSelectsBothEnds) {
  OwnedCls c;
  c.start().move(FEED_CUT, 0, 0, 0).at(1, 0, 0).at(2, 0, 0).at(3, 0, 0);
  const std::vector<ClsRecord *> pts = [&] {
    std::vector<ClsRecord *> out;
    for (ClsRecord *r : clsRecords(c.get()))
      if (clsIsPoint(r)) out.push_back(r);
    return out;
  }();
  OwnedRing sel;
  sel.add(pts[1]);
  sel.add(pts[2]);
  // Isolating inverts the selection: keeping points 1 to 2 out of 0 to 3 selects what lies outside
  // them, as the pairs (0,1) and (2,3).
  ASSERT_EQ(clsIsolateSelection(c.get(), sel.ring), ST_OK);
  const std::vector<ClsSelection> e = sel.entries();
  ASSERT_EQ(e.size(), 4u);
  const ClsRecord *expected[] = {pts[0], pts[1], pts[2], pts[3]};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(e[i].record, expected[i]);

  // Pairs: two complete ones, then none; an odd entry bounds nothing.
  int index = 0;
  ClsRecord *a = nullptr, *b = nullptr;
  // The index is the cursor. It goes up by two per pair and stands at 4 after the second call; the
  // fifth entry added afterwards has no partner, so the call returns 0.
  EXPECT_EQ(clsNextSelectionPair(sel.ring, c.get(), nullptr, nullptr, &a, &b, &index), 1);
  EXPECT_EQ(clsNextSelectionPair(sel.ring, c.get(), nullptr, nullptr, &a, &b, &index), 1);
  EXPECT_EQ(a, pts[2]);
  EXPECT_EQ(index, 4);
  sel.add(pts[3]);
  EXPECT_EQ(clsNextSelectionPair(sel.ring, c.get(), nullptr, nullptr, &a, &b, &index), 0);
}

TEST(ClsSelect, ExtendSelectionForwardBackwardOrNot) {
  OwnedCls c;
  c.start().move(FEED_CUT, 0, 0, 0).at(1, 0, 0).at(2, 0, 0).at(3, 0, 0);
  std::vector<ClsRecord *> pts;
  for (ClsRecord *r : clsRecords(c.get()))
    if (clsIsPoint(r)) pts.push_back(r);
  // Picks and segment ends are point indexes. Forward, the stretch 1-2 with segment 2-3 becomes
  // 1-3. Backward, the stretch 2-3 with segment 0-1 becomes 0-3, so the gap between 1 and 2 is
  // taken in as well.
  struct Case {
    const char *name;
    int pickA, pickB, segStart, segEnd;   // indexes into pts
    int status, selA, selB;
  };
  const Case cases[] = {
      {"forward", 1, 2, 2, 3, ST_OK, 1, 3},
      {"backward", 2, 3, 0, 1, ST_OK, 0, 3},
  };
  for (const Case &tc : cases) {
    SCOPED_TRACE(tc.name);
    OwnedRing sel;
    sel.add(pts[size_t(tc.pickA)]);
    sel.add(pts[size_t(tc.pickB)]);
    ASSERT_EQ(clsExtendSelection(c.get(), sel.ring, pts[size_t(tc.segStart)], pts[size_t(tc.segEnd)]), tc.status);
    const std::vector<ClsSelection> e = sel.entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].record, pts[size_t(tc.selA)]);
    EXPECT_EQ(e[1].record, pts[size_t(tc.selB)]);
    // The position has to follow the record, otherwise the entry would name the new end and still
    // mark the old spot.
    EXPECT_TRUE(same(e[1].position, clsPos(pts[size_t(tc.selB)])));
  }
  OwnedRing empty;
  EXPECT_EQ(clsExtendSelection(c.get(), empty.ring, pts[0], pts[1]), ST_BAD_ARGS);
  OwnedCls other;
  other.at(9, 9, 9);
  OwnedRing lost;
  lost.add(pts[1]);
  // These segment ends belong to another list, so a walk through this one cannot reach them. The
  // refusal has an effect all the same: the entry that was in the ring is gone afterwards.
  ClsRecord *foreign = clsFindFirstPoint(other.get());
  EXPECT_EQ(clsExtendSelection(c.get(), lost.ring, foreign, foreign), ST_BAD_ARGS);
  EXPECT_TRUE(lost.entries().empty());
}

// Moves a stretch given by two point indexes and returns the z of every point afterwards.
struct MoveCase {
  const char *name;
  int from, to;
  int absolute;
  std::vector<double> zs;
};

// Offset 5 and height -3 are both passed, and the absolute flag picks one. Where the stretch
// borders on the rest of the path its end point is doubled, one copy at the old height and one at
// the new, which gives a vertical step: raising points 1 to 2 of four gives 0,0,5,5,0,0. At the
// first or last point of the path no step is needed, so five points result.
TEST(ClsSelect, MoveSelectionZ) {
  const MoveCase cases[] = {
      {"middle stretch up", 1, 2, 0, {0, 0, 5, 5, 0, 0}},
      {"from the first point", 0, 1, 0, {5, 5, 0, 0, 0}},
      {"to the last point", 2, 3, 0, {0, 0, 0, 5, 5}},
      {"absolute", 1, 2, 1, {0, 0, -3, -3, 0, 0}},
  };
  for (const MoveCase &tc : cases) {
    SCOPED_TRACE(tc.name);
    OwnedCls c;
    c.start().move(FEED_CUT, 0, 0, 0).at(1, 0, 0).at(2, 0, 0).at(3, 0, 0);
    std::vector<ClsRecord *> pts;
    for (ClsRecord *r : clsRecords(c.get()))
      if (clsIsPoint(r)) pts.push_back(r);
    // Marks the first point of the stretch, so that the last loop can show that no other record, a
    // doubled point included, ends up with the mark.
    pts[size_t(tc.from)]->mark = CLS_MARK_PICKED;
    OwnedRing sel;
    sel.add(pts[size_t(tc.from)]);
    sel.add(pts[size_t(tc.to)]);
    int changed = 0;
    ASSERT_EQ(clsMoveSelectionZ(tc.absolute, sel.ring, c.get(), 5, -3, &changed), ST_OK);
    EXPECT_EQ(changed, 1);
    std::vector<double> zs;
    for (const Point3 &p : pointsOf(c.get())) zs.push_back(p.z);
    EXPECT_EQ(zs, tc.zs);
    for (const ClsRecord *r : clsRecords(c.get()))
      if (r != pts[size_t(tc.from)]) {
        EXPECT_EQ(r->mark & CLS_MARK_PICKED, 0);
      }
  }
  // The nonzero start shows that the call writes the count itself. An empty selection succeeds,
  // changes nothing and needs no list.
  int changed = 7;
  OwnedRing sel;
  EXPECT_EQ(clsMoveSelectionZ(0, sel.ring, nullptr, 1, 0, &changed), ST_OK);
  EXPECT_EQ(changed, 0);
}

double distanceTo(const Point3 &p, const double (&c)[3]) { return std::hypot(p.x - c[0], p.y - c[1], p.z - c[2]); }

// Moving a stretch that holds arcs in Z keeps every arc on its own ends.
TEST(ClsSelect, ArcsMoveWithTheirEndsInZ) {
  for (int absolute : {0, 1}) {
    SCOPED_TRACE(absolute);
    OwnedCls c;
    c.start().move(FEED_CUT, 0, 0, 0).at(10, 0, 0).arc({10, 5, 0}, {0, 0, 1}, 5).at(10, 10, 0);
    c.arc({10, 15, 0}, {0, 0, -1}, 5).at(10, 20, 0).at(0, 20, 0);
    std::vector<ClsRecord *> pts;
    for (ClsRecord *r : clsRecords(c.get()))
      if (clsIsPoint(r)) pts.push_back(r);
    OwnedRing sel;
    sel.add(pts[1]);
    sel.add(pts[3]);
    ASSERT_EQ(clsMoveSelectionZ(absolute, sel.ring, c.get(), -2, 7, nullptr), ST_OK);
    int arcs = 0;
    for (const ClsRecord *r : clsRecords(c.get())) {
      if (r->type != CLS_CIRCLE) continue;
      ++arcs;
      const auto *arc = static_cast<const ClsCircle *>(r->payload);
      // An arc takes its start and end from the records directly beside it, so a doubled point
      // must not come between them.
      ASSERT_TRUE(clsIsPoint(r->prev) && clsIsPoint(r->next));
      const Point3 s = clsPos(r->prev), e = clsPos(r->next);
      // The centre has to shift with the ends. Left at z 0 with the ends at -2, it would be
      // sqrt(25 + 4) = 5.39 away from them while the radius is 5.
      EXPECT_NEAR(distanceTo(s, arc->centre), arc->radius, 1e-12);
      EXPECT_NEAR(distanceTo(e, arc->centre), arc->radius, 1e-12);
      EXPECT_EQ(s.z, absolute ? 7 : -2);
    }
    EXPECT_EQ(arcs, 2);
  }
}

TEST(ClsSelect, SelectionToCurvesGivesArcMiddles) {
  OwnedCls c;
  c.start().move(FEED_CUT, 0, 0, 0).at(10, 0, 0).arc({10, 5, 0}, {0, 0, 1}, 5).at(10, 10, 0).at(0, 10, 0);
  std::vector<ClsRecord *> pts;
  for (ClsRecord *r : clsRecords(c.get()))
    if (clsIsPoint(r)) pts.push_back(r);
  OwnedRing sel;
  const Point3 a{5, 0, 0}, b{5, 10, 0};
  // The first pair runs from the middle of the first move, across the arc, to the middle of the
  // last. Its curve starts and ends at the entry positions and takes the path's own points in
  // between.
  ASSERT_EQ(clsAddSelection(pts[0], &a, sel.ring), ST_OK);
  ASSERT_EQ(clsAddSelection(pts[2], &b, sel.ring), ST_OK);
  const Point3 q{2, 10, 0};
  ASSERT_EQ(clsAddSelection(pts[3], &q, sel.ring), ST_OK);   // one move: a line
  const Point3 r{1, 10, 0};
  ASSERT_EQ(clsAddSelection(pts[3], &r, sel.ring), ST_OK);
  TraceList curves = nullptr;
  ASSERT_EQ(clsSelectionToCurves(sel.ring, &curves), ST_OK);
  const std::vector<TraceListNode *> nodes = bslistRecords<TraceListNode>(curves);
  ASSERT_EQ(nodes.size(), 2u);
  std::vector<std::pair<Point3, int>> got;
  for (RingNode *n : bslistRecords<RingNode>(nodes[0]->trace->used)) {
    const auto *p = static_cast<const TracePoint *>(n->data);
    got.push_back({{p->x, p->y, p->z}, p->flags});
  }
  // The arc runs counterclockwise about (10,5) from (10,0) to (10,10), so its middle is (15,5).
  // That point carries the arc flag, and its two neighbours are the ends of the arc.
  const std::vector<std::pair<Point3, int>> want = {
      {{5, 0, 0}, 0}, {{10, 0, 0}, 0}, {{15, 5, 0}, TRACE_POINT_ARC}, {{10, 10, 0}, 0}, {{5, 10, 0}, 0}};
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(same(got[i].first, want[i].first, 1e-9)) << i;
    EXPECT_EQ(got[i].second, want[i].second) << i;
  }
  EXPECT_EQ(bslistCount(nodes[1]->trace->used), 2);
  traceFreeList(&curves);

  Point3 middle{};
  const ClsCircle *arc = static_cast<const ClsCircle *>(pts[1]->next->payload);
  const Point3 atCentre{10, 5, 0}, end{10, 10, 0};
  // With the start on the centre there is no direction to measure the arc from.
  EXPECT_EQ(clsArcMidPoint(&atCentre, &end, arc, &middle), ST_BAD_ARGS);
}

TEST(ClsNearestMove, EmptyListAndFarPointsGiveNoCandidate) {
  // A recognisable position that must survive the calls. A miss still returns ST_OK, so a caller
  // tells it by the distance DBL_MAX.
  Point3 position{7, 7, 7};
  double distance = 0;
  EXPECT_EQ(clsFindNearestMove(nullptr, 0, 0, &position, &distance), ST_OK);
  EXPECT_EQ(distance, DBL_MAX);
  OwnedCls far;
  far.at(300000, 0, 0);
  EXPECT_EQ(clsFindNearestMove(far.get(), 0, 0, &position, &distance), ST_OK);
  EXPECT_EQ(distance, DBL_MAX);
  EXPECT_TRUE(same(position, {7, 7, 7}));
  ClsMoveIndex *index = nullptr;
  ASSERT_EQ(clsMoveIndexCreate(far.get(), &index), ST_OK);
  EXPECT_EQ(clsMoveIndexFindNearest(index, 0, 0, &position, &distance), ST_OK);
  EXPECT_EQ(distance, DBL_MAX);
  EXPECT_TRUE(same(position, {7, 7, 7}));
  clsMoveIndexFree(&index);
  EXPECT_EQ(index, nullptr);
}

// The index gives the answers of the plain search, ties included, through the view's projection.
TEST(ClsNearestMove, IndexAgreesWithThePlainSearch) {
  testsupport::RecordingHost host;
  host.project = [](const Point3 &p, int *x, int *y) {  // a view scaled by 2 and turned
    *x = int(std::lround(2 * p.y + 400));
    *y = int(std::lround(-2 * p.x + 300));
  };
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE(trial);
    OwnedCls c;
    c.start();
    const int n = trial == 0 ? 1 : 50 << trial;
    std::uniform_int_distribution<int> coord(-200, 200);   // integer positions: many ties
    for (int i = 0; i < n; ++i) c.at(coord(rng), coord(rng), 0);
    ClsMoveIndex *index = nullptr;
    ASSERT_EQ(clsMoveIndexCreate(c.get(), &index), ST_OK);
    // The points project to x from 0 to 800 and y from -100 to 700, so this range puts many
    // queries well outside the path too.
    std::uniform_int_distribution<int> query(-1000, 1500);
    for (int q = 0; q < 300; ++q) {
      const int x = query(rng), y = query(rng);
      Point3 pa{1e9, 0, 0}, pb{1e9, 0, 0};
      double da = 0, db = 0;
      clsFindNearestMove(c.get(), x, y, &pa, &da);
      clsMoveIndexFindNearest(index, x, y, &pb, &db);
      // Compared exactly: of several equally near places the index must pick the one the plain
      // search picks, not merely one as close.
      ASSERT_EQ(da, db) << x << "," << y;
      ASSERT_TRUE(same(pa, pb, 0)) << x << "," << y;
    }
    clsMoveIndexFree(&index);
  }
}

}  // namespace
