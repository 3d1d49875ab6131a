/*
 * Tests the questions a model database answers about its curves and surfaces: hits, filters,
 * crossings, snap points and the sets passed to the geometry code. Results that the model keeps or
 * narrows down are compared with a plain scan over the curves, so a shortcut that loses something
 * shows as a difference. Several tests then move, trash, hide or edit a curve and ask again,
 * because kept results must follow such changes. Random layouts use fixed seeds, which keeps a
 * failure repeatable. The last test builds the same layout in two documents to compare two ways of
 * updating the crossings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

#include "core/TRI.h"
#include "core/cvgeom.h"
#include "core/geom.h"
#include "fake_view.h"
#include "model/CLayer.h"
#include "model/MDataBase.h"
#include "model_fakes.h"
#include "trace/trace_intersect.h"

namespace {
using namespace modeltest;

// The destructor takes the view away from the display first, because the view member is destroyed
// before the Document base that holds the database. Without this the database would be torn down
// with a pointer to a dead view.
struct ViewDocument : Document {
  FakeView view;
  ViewDocument() { db.GetDisplay()->SetView(&view); }
  ~ViewDocument() { db.GetDisplay()->SetView(nullptr); }
};

// The two lists are needed for the call, but what it puts in them is not used by these tests.
void trash(MDataBase &db, MObject *object) {
  ObjectList curves;
  ObjectList surfaces;
  db.TrashObjects({object}, true, &curves, &surfaces);
}

// Independent check: the intersection points of every pair of live curves by brute force.
std::multiset<std::pair<long, long>> allCrossings(const MDataBase &db) {
  // A multiset keeps repeats, so two pairs that cross at one point count twice. Coordinates are
  // rounded to a millionth, which lets values with tiny differences in their last digits compare
  // equal: 31.0 becomes 31000000.
  std::multiset<std::pair<long, long>> out;
  const ObjectList curves = db.m_curves.Objects();
  for (size_t i = 0; i < curves.size(); ++i) {
    // Starting at i + 1 takes each pair once and never pairs a curve with itself.
    for (size_t j = i + 1; j < curves.size(); ++j) {
      if (curves[i]->m_listState == MODEL_LIST_TRASH || curves[j]->m_listState == MODEL_LIST_TRASH) continue;
      // Each pair gets a new array, so the records read below belong to this pair alone; it is
      // freed before the next one.
      ElemArray *records = nullptr;
      EXPECT_EQ(arrayCreateElem(int(sizeof(TraceIntersection)), 5, 10, &records), 0);
      traceIntersect(static_cast<MCurve *>(curves[i])->GetTrace(), static_cast<MCurve *>(curves[j])->GetTrace(),
                     records);
      const auto *r = static_cast<const TraceIntersection *>(records->data);
      for (int k = 0; k < records->count; ++k) {
        out.insert({std::lround(r[k].first.point.x * 1e6), std::lround(r[k].first.point.y * 1e6)});
      }
      arrayFree(records);
    }
  }
  return out;
}

// Uses the same rounding as allCrossings, as the two results are compared for equality.
std::multiset<std::pair<long, long>> keptCrossings(const MDataBase &db) {
  std::multiset<std::pair<long, long>> out;
  for (const IntersectionPair *pair : db.Intersections()) {
    out.insert({std::lround(pair->point.x * 1e6), std::lround(pair->point.y * 1e6)});
  }
  return out;
}

TEST(ModelQueries, HitTestListPutsTheNearestFirst) {
  ViewDocument doc;
  // Pick at pixel (400,300); the lines lie 4, 2 and 3 pixels away, a fourth one 30.
  MCurve *four = doc.addLine(-5, -0.4, 5, -0.4);
  MCurve *two = doc.addLine(-5, 0.2, 5, 0.2);
  MCurve *three = doc.addLine(-5, 0.3, 5, 0.3);
  doc.addLine(-5, 3, 5, 3);
  EXPECT_EQ(doc.db.HitCurves({400, 300}, MODEL_TYPE_CURVE), (ObjectList{two, four, three}));
  doc.db.SelectCurveList({four, three});
  EXPECT_EQ(doc.db.HitSelectedCurves({400, 300}, MODEL_TYPE_CURVE), (ObjectList{three, four}));
  // Selecting a curve changes its list state, so the plain query no longer sees the two selected
  // lines.
  EXPECT_EQ(doc.db.HitCurves({400, 300}, MODEL_TYPE_CURVE), (ObjectList{two})) << "the model list's own state only";
  EXPECT_TRUE(doc.db.HitCurves({400, 300}, MODEL_TYPE_ARC).empty()) << "type mask";
  trash(doc.db, two);
  EXPECT_TRUE(doc.db.HitCurves({400, 300}, MODEL_TYPE_CURVE).empty()) << "trash is skipped";
  doc.db.DeselectAllCurves();
  EXPECT_EQ(doc.db.HitCurves({400, 300}, MODEL_TYPE_CURVE), (ObjectList{three, four}));
}

TEST(ModelQueries, FilterRadiusAndPlaneQueries) {
  Document doc;
  MCurve *line = doc.addLine(0, 0, 1, 0);
  // The radii probe the tolerance at the ends of the range: 10 + 5e-7 still counts as 10, while 10
  // + 3e-6 does not. The search from 9 to 10 adds 9.99 but still leaves the last one out.
  MCurve *r10 = doc.addCurve(circleTrace(0, 0, 10));
  MCurve *r10near = doc.addCurve(circleTrace(0, 0, 10 + 5e-7));
  MCurve *r10far = doc.addCurve(circleTrace(0, 0, 10 + 3e-6));
  MCurve *r9 = doc.addCurve(circleTrace(0, 0, 9.99));
  // A circle standing in the XZ plane.
  MCurve *upright = doc.addCurve(testsupport::traceOf({{5, 0, 0}, {0, 0, 5, A}, {-5, 0, 0, A}, {5, 0, 0}}));
  EXPECT_EQ(MDataBase::FindCurvesByRadius(10, 10, doc.db.m_curves.Objects()), (ObjectList{r10, r10near}));
  EXPECT_EQ(MDataBase::FindCurvesByRadius(9, 10, doc.db.m_curves.Objects()), (ObjectList{r10, r10near, r9}));
  const PlaneFrame xy{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The frame is origin, two axes and normal; the normal (0,-1,0) is the cross product of (1,0,0)
  // and (0,0,1).
  const PlaneFrame xz{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  EXPECT_EQ(MDataBase::FindCurvesParallelToPlane(&xy, doc.db.m_curves.Objects()),
            (ObjectList{r10, r10near, r10far, r9})) << "a line fixes no plane";
  EXPECT_EQ(MDataBase::FindCurvesParallelToPlane(&xz, doc.db.m_curves.Objects()), (ObjectList{upright}));
  EXPECT_EQ(doc.db.CurvesMatchingFilter(MODEL_TYPE_LINE), (ObjectList{line}));
  EXPECT_EQ(doc.db.CurvesMatchingFilter(MODEL_TYPE_CIRCLE).size(), 5u);
  // The line has index 0 and the circles follow, so this one is 3. Once the circle before it at
  // index 1 is trashed, it moves down to 2.
  EXPECT_EQ(doc.db.IndexOfCurve(r10far->GetTrace()), 3);
  trash(doc.db, r10);
  EXPECT_EQ(doc.db.IndexOfCurve(r10far->GetTrace()), 2) << "counted among curves not in the trash";
  EXPECT_EQ(doc.db.IndexOfCurve(r10->GetTrace()), -1);
  EXPECT_EQ(doc.db.FindCurveOfTrace(r10->GetTrace()), nullptr);
  EXPECT_EQ(doc.db.FindCurveOfTrace(r9->GetTrace()), r9);
  EXPECT_EQ(doc.db.CurvesMatchingFilter(MODEL_TYPE_CIRCLE).size(), 4u);
  doc.layers.SetVisible(0, false);
  EXPECT_TRUE(doc.db.CurvesMatchingFilter(MODEL_TYPE_CURVE).empty()) << "hidden layer";
}

TEST(ModelQueries, IntersectionsMatchAllPairsAndFollowTheCurves) {
  ViewDocument doc;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(0, 20);
  for (int i = 0; i < 60; ++i) {
    doc.addLine(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
  }
  doc.addCurve(circleTrace(10, 10, 4));
  // Touching only at the corner their boxes share.
  doc.addLine(30, 0, 31, 1);
  MCurve *touching = doc.addLine(31, 1, 32, 0);
  doc.db.ComputeIntersections();
  // Guards the comparison below, which would also pass if both sides found nothing.
  EXPECT_GT(doc.db.GetIntersectionCount(), 100);
  EXPECT_EQ(keptCrossings(doc.db), allCrossings(doc.db));
  EXPECT_EQ(keptCrossings(doc.db).count({31000000, 1000000}), 1u) << "closed box intervals";

  // Moving a curve drops its old pairs and finds the new ones.
  MCurve *moved = static_cast<MCurve *>(doc.db.m_curves.Objects()[3]);
  // The shift puts the curve between 100 and 120 on both axes, far from the other curves, so it
  // must lose its crossings.
  const Point3 far{100, 100, 0};
  moved->Translate(&far);
  doc.db.RemoveIntersections(moved);
  EXPECT_EQ(keptCrossings(doc.db), allCrossings(doc.db));
  const Point3 back{-100, -100, 0};
  moved->Translate(&back);
  // Moving the curve and making this call is enough to bring its crossings up to date: they are
  // back without another ComputeIntersections.
  doc.db.RemoveIntersections(moved);
  EXPECT_EQ(keptCrossings(doc.db), allCrossings(doc.db));

  // Destroying a curve takes its pairs with it.
  const int before = doc.db.GetIntersectionCount();
  trash(doc.db, touching);
  doc.db.DestroyObjects(MODEL_LIST_TRASH, doc.db.m_curves, true);
  // The removed line met just one other curve, at the corner (31,1), since the random lines stay
  // between 0 and 20.
  EXPECT_EQ(doc.db.GetIntersectionCount(), before - 1);
  EXPECT_EQ(keptCrossings(doc.db), allCrossings(doc.db));
}

// Curves stacked along one axis, each as long as the drawing is wide, with a few crossing them:
// the sweep runs along the thinly covered axis and still finds every pair, in both layouts.
TEST(ModelQueries, IntersectionsOfStackedCurvesMatchAllPairs) {
  for (const bool stackedAlongY : {true, false}) {
    SCOPED_TRACE(stackedAlongY ? "horizontal lines" : "vertical lines");
    ViewDocument doc;
    // The first value of each point runs along the stacked lines and the second across the stack.
    // Swapping x and y gives the same layout turned on its side, so the expected count holds for
    // both.
    const auto line = [&](double a0, double b0, double a1, double b1) {
      return stackedAlongY ? doc.addLine(a0, b0, a1, b1) : doc.addLine(b0, a0, b1, a1);
    };
    for (int i = 0; i < 40; ++i) line(0, i * 0.5, 20, i * 0.5);
    line(3, -1, 4, 25);
    line(15, 25, 12, -1);
    line(8, 2.25, 9, 2.25);   // between two stacked lines: crosses none
    doc.db.ComputeIntersections();
    // The two slanted lines each cross the 40 stacked ones, at 0 to 19.5, which makes 80. They do
    // not meet each other, as one stays between 3 and 4 and the other between 12 and 15.
    EXPECT_EQ(doc.db.GetIntersectionCount(), 80);
    EXPECT_EQ(keptCrossings(doc.db), allCrossings(doc.db));
  }
}

TEST(ModelQueries, SnapPickOrderAndIntersections) {
  ViewDocument doc;
  MCurve *a = doc.addLine(0, -5, 0, 5);
  MCurve *b = doc.addLine(-5, 2, 5, 2);
  doc.db.ComputeIntersections();
  ASSERT_EQ(doc.db.GetIntersectionCount(), 1);
  PickResult result{};
  // Mode 0x10 alone offers only the crossing at (0,2), pixel (400,320).
  ASSERT_TRUE(doc.db.PickNearest(0x10, {403, 316}, &result));
  EXPECT_EQ(result.kind, MODEL_SNAP_INTERSECTION);
  EXPECT_EQ(result.point.x, 0);
  EXPECT_EQ(result.point.y, 2);
  // The pick is 3 pixels across and 4 pixels down from the crossing at (400,320), so the distance
  // is 5.
  EXPECT_EQ(result.distance, 5);
  // With end and mid points the crossing still wins when nearest; a tie goes to the curves.
  ASSERT_TRUE(doc.db.PickNearest(0x13, {400, 300}, &result));
  EXPECT_EQ(result.kind, MODEL_SNAP_MID) << "a's mid point (0,0)";
  // The mid point bit is left out of this mode, so the nearest rivals are end points 50 pixels or
  // so away and the crossing 1 pixel off wins.
  ASSERT_TRUE(doc.db.PickNearest(0x11, {400, 319}, &result));
  EXPECT_EQ(result.kind, MODEL_SNAP_INTERSECTION);
  ASSERT_TRUE(doc.db.PickNearest(0x13, {400, 320}, &result));
  EXPECT_EQ(result.kind, MODEL_SNAP_MID) << "b's mid point is the crossing: curves come first";
  // A trashed curve or a hidden layer removes the crossing.
  trash(doc.db, b);
  // A value no pick would set shows that a failed pick leaves the caller's result alone.
  result.kind = 99;
  EXPECT_FALSE(doc.db.PickNearest(0x10, {400, 320}, &result));
  EXPECT_EQ(result.kind, 99) << "untouched";
  doc.db.RestoreObjects({b});
  // The crossing is offered again as soon as the curve is restored, without computing the
  // intersections anew.
  EXPECT_TRUE(doc.db.PickNearest(0x10, {400, 320}, &result));
  const uint8_t green[3] = {0, 200, 0};
  ASSERT_TRUE(doc.layers.Add("Hidden", false, false, green, 0, true, false));
  // Only one of the two curves goes to the hidden layer, and that is enough to withdraw their
  // crossing.
  a->m_pLayer = doc.layers.GetAt(1);
  EXPECT_FALSE(doc.db.PickNearest(0x10, {400, 320}, &result));
}

TEST(ModelQueries, SnapPickPrefersEarlierObjectsOnTies) {
  ViewDocument doc;
  MCurve *first = doc.addLine(0, 0, 10, 0);
  doc.addLine(10, 0, 20, 0);
  doc.addTriangle(10, 0, 0);
  PickResult result{};
  // The end of the first line, the start of the second and a triangle vertex share (10,0), pixel
  // (500,300). Each is 5 pixels from the pick, so just the order of asking decides.
  ASSERT_TRUE(doc.db.PickNearest(1, {500, 305}, &result));
  EXPECT_EQ(result.kind, MODEL_SNAP_END);
  EXPECT_EQ(result.objectType, 0) << "a curve won, not the mesh vertex";
  ASSERT_TRUE(first->PickNearest(1, {500, 305}, &result));
  EXPECT_EQ(result.distance, 5);
}

TEST(ModelQueries, SnapPickAgreesWithAskingEveryCurve) {
  // Independent check: the strict-improvement scan over every curve without any culling.
  ViewDocument doc;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> coordinate(-30, 30);
  for (int i = 0; i < 80; ++i) {
    const double x = coordinate(random);
    const double y = coordinate(random);
    doc.addCurve(i % 4 == 0 ? circleTrace(x, y, 1 + i % 3)
                            : testsupport::traceOf({{x, y}, {x + 2, y + 1}, {x + 3, y - 1}}));
  }
  std::uniform_int_distribution<int> pixel(50, 750);
  // Single snap bits and combinations are both tried, since a cull that suits one kind of point
  // could drop another.
  for (int mode : {1, 2, 3, 0x20, 0x23, 5}) {
    for (int k = 0; k < 40; ++k) {
      // The remainder folds y into the 600 pixel height: 650 becomes 50, while x may go up to 750.
      const PickPoint pick{pixel(random), pixel(random) % 600};
      PickResult expected{};
      // The largest double means nothing found yet, so the first candidate wins, and it later
      // tells whether the database pick should succeed.
      expected.distance = DBL_MAX;
      for (MObject *curve : doc.db.m_curves.Items()) {
        PickResult candidate{};
        // Strictly less keeps the earlier curve when two are equally near, the same tie rule the
        // database follows.
        if (static_cast<MCurve *>(curve)->PickNearest(mode, pick, &candidate) &&
            candidate.distance < expected.distance) {
          expected = candidate;
        }
      }
      PickResult result{};
      ASSERT_EQ(doc.db.PickNearest(mode, pick, &result), expected.distance != DBL_MAX);
      // The values are compared exactly: leaving curves out early may save work but must not
      // change the answer.
      EXPECT_EQ(result.distance, expected.distance);
      EXPECT_EQ(result.kind, expected.kind);
      EXPECT_EQ(result.point.x, expected.point.x);
      EXPECT_EQ(result.point.y, expected.point.y);
    }
  }
}

TEST(ModelQueries, SnapPickFollowsCurvesThatChange) {
  // The far curve's candidates are remembered by the first pick; each change below must bring it
  // back into the race.
  ViewDocument doc;
  doc.addLine(0, 0, 10, 0);
  MCurve *far = doc.addLine(100, 100, 110, 100);
  const PickPoint pick = doc.view.pickAt(0, 20);
  PickResult result{};
  ASSERT_TRUE(doc.db.PickNearest(1, pick, &result));
  EXPECT_NEAR(result.point.x, 0.0, 1e-12);

  const Point3 move{-100, -80, 0};
  // The move takes the far line's start from (100,100) to (0,20), right under the pick, so
  // candidates remembered from the old place would give the wrong answer.
  far->Translate(&move);
  ASSERT_TRUE(doc.db.PickNearest(1, pick, &result));
  EXPECT_NEAR(result.point.y, 20.0, 1e-12) << "moved curve";

  // Edited in place and restamped, as a committed change is.
  const Point3 back{100, 80, 0};
  far->Translate(&back);
  ASSERT_TRUE(doc.db.PickNearest(1, pick, &result));
  EXPECT_NEAR(result.point.y, 0.0, 1e-12);
  // The point is changed inside the trace, without going through the curve. The start moves from
  // (100,100) to (0,19), 1 unit from the pick against 20 for the other line.
  auto *first = static_cast<RingNode *>(far->GetTrace()->used);
  auto *p = static_cast<TracePoint *>(first->data);
  p->x = 0.0;
  p->y = 19.0;
  // The direct write does not announce itself, so the new stamp is what marks the remembered
  // candidates as out of date.
  far->SetStamp(TRINextStamp());
  ASSERT_TRUE(doc.db.PickNearest(1, pick, &result));
  EXPECT_NEAR(result.point.y, 19.0, 1e-12) << "edited curve";
}

TEST(ModelQueries, EngineSetsReuseNodesAndFollowTheStamp) {
  Document doc;
  MCurve *a = doc.addLine(0, 0, 1, 0);
  MCurve *b = doc.addLine(0, 1, 1, 1);
  MCurve *c = doc.addLine(0, 2, 1, 2);
  MSurface *s = doc.addTriangle(0, 0, 0);
  MSurface *t = doc.addTriangle(5, 5, 1);
  // The model stamp is set by hand so that the test decides when the sets see a new one.
  doc.db.m_stamp = 7;
  CurveSet *all = doc.db.GetAllCurveSet();
  ASSERT_NE(all, nullptr);
  const auto traces = [](TraceList list) {
    std::vector<Trace *> out;
    for (auto *node : bslistRecords<TraceListNode>(list)) out.push_back(node->trace);
    return out;
  };
  // Gathers node addresses rather than traces, so a later list can be checked for using the same
  // memory.
  const auto nodes = [](TraceList list) {
    std::set<void *> out;
    for (auto *node : bslistRecords<TraceListNode>(list)) out.insert(node);
    return out;
  };
  EXPECT_EQ(traces(all->traces), (std::vector<Trace *>{a->GetTrace(), b->GetTrace(), c->GetTrace()}));
  EXPECT_EQ(all->stamp, 7);
  // The highest line lies at y 2, so the box has to take in the last curve as well.
  EXPECT_EQ(all->box.maxY, 2);
  const std::set<void *> first = nodes(all->traces);
  trash(doc.db, b);
  all = doc.db.GetAllCurveSet();
  EXPECT_EQ(traces(all->traces), (std::vector<Trace *>{a->GetTrace(), c->GetTrace()}));
  // Two curves are left and three nodes existed, so rebuilding the list needs no new node; an
  // address not seen before means one was allocated.
  for (void *node : nodes(all->traces)) EXPECT_EQ(first.count(node), 1u) << "a node was not reused";
  doc.db.SelectCurveList({c});
  EXPECT_EQ(traces(doc.db.GetSelectedCurveSet()), (std::vector<Trace *>{c->GetTrace()}));
  doc.layers.SetVisible(0, false);
  EXPECT_TRUE(traces(doc.db.GetShownCurveSet()).empty());

  GeomSet *part = doc.db.GetPartGeomSet();
  ASSERT_NE(part, nullptr);
  std::vector<Mesh *> meshes;
  // A ring node's data holds a pointer to a mesh, not the mesh itself, hence the double pointer.
  for (auto *node : bslistRecords<RingNode>(part->meshes->used)) meshes.push_back(*static_cast<Mesh **>(node->data));
  EXPECT_EQ(meshes, (std::vector<Mesh *>{s->GetMesh(), t->GetMesh()}));
  EXPECT_EQ(part->box.maxZ, 1);
  // Asking again with the same stamp must keep these flags. When the stamp goes to 8, the two low
  // bits are cleared and 0x7 becomes 0x4.
  part->flags = 0x7;
  EXPECT_EQ(doc.db.GetPartGeomSet()->flags, 0x7) << "same stamp: flags kept";
  doc.db.m_stamp = 8;
  EXPECT_EQ(doc.db.GetPartGeomSet()->flags, 0x4) << "new stamp: bits 1 and 2 cleared";
  EXPECT_EQ(doc.db.GetPartGeomSet()->flags, 0x4);
  EXPECT_EQ(ringCount(doc.db.GetSelectedMeshes()), 0);
}

}  // namespace

namespace {

// The links of the model as (model index of a, model index of b, point) in list order.
std::vector<std::tuple<int, int, long, long>> linkSequence(const MDataBase &db) {
  // Curves of two documents have different addresses, so a link is written with the positions of
  // its curves in the model. A vector keeps the order of the links, which the comparison is meant
  // to cover.
  const ObjectList curves = db.m_curves.Objects();
  const auto indexOf = [&](const MCurve *curve) {
    return int(std::find(curves.begin(), curves.end(), curve) - curves.begin());
  };
  std::vector<std::tuple<int, int, long, long>> out;
  for (const IntersectionPair *pair : db.Intersections()) {
    out.emplace_back(indexOf(pair->a), indexOf(pair->b), std::lround(pair->point.x * 1e6),
                     std::lround(pair->point.y * 1e6));
  }
  return out;
}

}  // namespace

// Links for a list of added curves (as a commit makes them) are those of each curve in turn, in
// the same order, whatever the layout: random lines and circles, long stacked lines, points on
// lines (points cross nothing), a flat extent, clusters far apart, a trashed and a null entry.
TEST(ModelQueries, LinksOfAListAreThoseOfEachCurveInTurn) {
  using Build = std::function<ObjectList(ViewDocument &)>;
  // A layout is built twice, once per document, and must come out the same both times. That is why
  // the random ones create their generator inside the build function.
  const struct {
    const char *name;
    // Checked against the real count, so that two empty lists cannot pass as agreement where
    // crossings are expected.
    bool links;   // whether the layout has crossings at all
    Build build;
  } layouts[] = {
      {"random lines and circles", true,
       [](ViewDocument &doc) {
         std::mt19937 random(11);
         std::uniform_real_distribution<double> c(0, 20);
         for (int i = 0; i < 40; ++i) doc.addLine(c(random), c(random), c(random), c(random));
         ObjectList added;
         for (int i = 0; i < 25; ++i) added.push_back(doc.addLine(c(random), c(random), c(random), c(random)));
         for (int i = 0; i < 5; ++i) added.push_back(doc.addCurve(circleTrace(c(random), c(random), 3)));
         return added;
       }},
      {"long stacked lines and short crossings", true,
       [](ViewDocument &doc) {
         for (int i = 0; i < 30; ++i) doc.addLine(0, i * 0.5, 200, i * 0.5);
         // These 200 short pieces lie at y 20 to 21, above the added lines, which end at 16. They
         // widen the spread of sizes without adding a crossing.
         for (int i = 0; i < 200; ++i) doc.addLine(i + 0.25, 20, i + 0.5, 21);
         ObjectList added;
         for (int i = 0; i < 20; ++i) added.push_back(doc.addLine(i * 7.0, -1, i * 7.0 + 1, 16));
         // Runs between the stacked lines at 3.0 and 3.5, so it crosses none of those but meets
         // the 20 steep lines added before it.
         added.push_back(doc.addLine(-5, 3.25, 300, 3.25));
         return added;
       }},
      {"points on lines", false,
       [](ViewDocument &doc) {
         for (int i = 0; i < 10; ++i) doc.addLine(0, i, 10, i);
         ObjectList added;
         for (int i = 0; i < 10; ++i) {
           // Points with an even i lie right on a line, for example (3, 1) on the line at y 1, and
           // must still give no link.
           for (int j = 0; j < 10; ++j) added.push_back(doc.addCurve(pointTrace(j * 1.0, i * 0.5)));
         }
         return added;
       }},
      {"flat extent", true,
       [](ViewDocument &doc) {
         for (int i = 0; i < 20; ++i) doc.addLine(5, i, 5, i + 1.5);
         ObjectList added;
         for (int i = 0; i < 5; ++i) added.push_back(doc.addLine(5, i * 3.0 + 0.5, 5, i * 3.0 + 2));
         // The lines before this one stand at x 5, so their common box has no width. This one
         // crosses the stack at y 7.5, for example the piece from 7 to 8.5.
         added.push_back(doc.addLine(0, 7.5, 10, 7.5));
         return added;
       }},
      {"clusters far apart", true,
       [](ViewDocument &doc) {
         std::mt19937 random(5);
         std::uniform_real_distribution<double> c(0, 4);
         for (const double at : {0.0, 1e5, 1e6}) {
           for (int i = 0; i < 15; ++i) doc.addLine(at + c(random), c(random), at + c(random), c(random));
         }
         ObjectList added;
         // No added curve is local to the middle cluster at 1e5; just the long line at y 2, which
         // starts at -1 and ends past 1e6, reaches across it.
         for (const double at : {0.0, 1e6}) {
           for (int i = 0; i < 5; ++i) added.push_back(doc.addLine(at + c(random), c(random), at + c(random), c(random)));
         }
         added.push_back(doc.addLine(-1, 2, 1e6 + 5, 2));
         return added;
       }},
      {"trashed and null entries", true,
       [](ViewDocument &doc) {
         for (int i = 0; i < 5; ++i) doc.addLine(0, i, 10, i);
         MCurve *gone = doc.addLine(1, -1, 1, 10);
         trash(doc.db, gone);
         // The two live lines can meet the five horizontal ones at ten points. The trashed curve
         // and the null entry sit between them, so stopping at either would lose the links of the
         // last line.
         ObjectList added{doc.addLine(2, -1, 2, 10), gone, nullptr, doc.addLine(3, -1, 3, 10)};
         return added;
       }},
  };
  for (const auto &layout : layouts) {
    SCOPED_TRACE(layout.name);
    ViewDocument eachDoc, listDoc;
    const ObjectList eachAdded = layout.build(eachDoc);
    const ObjectList listAdded = layout.build(listDoc);
    // The null entry stays null through the cast, so the call for a single curve has to accept
    // null as well.
    for (MObject *object : eachAdded) eachDoc.db.UpdateIntersections(static_cast<MCurve *>(object));
    listDoc.db.UpdateIntersections(listAdded);
    EXPECT_EQ(eachDoc.db.GetIntersectionCount() > 0, layout.links);
    // Equal sequences mean the same pairs, with the same curve first in each pair and in the same
    // order, not merely the same set of points.
    EXPECT_EQ(linkSequence(listDoc.db), linkSequence(eachDoc.db));
  }
}
